#!/usr/bin/env python3
"""The generator of the message names: the header it writes from named sources compiles and holds
each name once with its number; each way a name can be wrong stops it with the file and line and
leaves the header as it was; a header whose names did not change is not rewritten.

    test_message_names.py REPOSITORY
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2]).absolute()
GENERATOR = TOP / "tools" / "message_names.py"

PROGRAM_EN = ("# Program messages.\n"
              "# 2 follows the model name.\n"
              "#= INVALID_FILE\n"
              "2,,,Invalid file or wrong relay model\n"
              "#= FORM_KEYS\n"
              "500,23,2,F10 accepts\n"
              "501,3,5,Not named\n")
PROGRAM_ES = "2,,,Fichero no valido\n500,23,2,F10 acepta\n501,3,5,Sin nombre\n"
DEVICE_EN = "#= NOT_SET\n1,,,(not set)\n#= INVALID_FILE\n20,,,General settings\n"
DEVICE_ES = "1,,,(sin valor)\n20,,,Ajustes generales\n"


class Generator(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())
        self.sources = {"pe": PROGRAM_EN, "ps": PROGRAM_ES, "de": DEVICE_EN, "ds": DEVICE_ES}

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_generator(self, **changed):
        for key, text in {**self.sources, **changed}.items():
            (self.dir / f"{key}.txt").write_text(text, encoding="utf-8")
        return subprocess.run([sys.executable, str(GENERATOR), str(self.dir / "names.h"),
                               "--program", str(self.dir / "pe.txt"), str(self.dir / "ps.txt"),
                               "--device", str(self.dir / "de.txt"), str(self.dir / "ds.txt"),
                               "--stamp", str(self.dir / "names.stamp")],
                              capture_output=True, text=True)

    def test_the_header_names_each_message_once_in_its_catalogue_and_compiles(self):
        result = self.run_generator()
        self.assertEqual(result.returncode, 0, result.stderr)
        header = (self.dir / "names.h").read_text()
        self.assertIn("inline constexpr uint16_t INVALID_FILE = 2;", header)
        self.assertIn("inline constexpr uint16_t FORM_KEYS = 500;", header)
        self.assertIn("inline constexpr uint16_t NOT_SET = 1;", header)
        self.assertNotIn("= 501;", header)
        self.assertTrue((self.dir / "names.stamp").exists())
        program = self.dir / "use.cpp"
        program.write_text('#include "names.h"\n'
                           "static_assert(msg::INVALID_FILE == 2 && msg::FORM_KEYS == 500);\n"
                           "static_assert(device_msg::NOT_SET == 1 && device_msg::INVALID_FILE == 20);\n"
                           "int main() { return 0; }\n")
        compiler = os.environ.get("CXX", "c++")
        built = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-Wall", "-Werror", str(program)],
                               capture_output=True, text=True, cwd=self.dir)
        self.assertEqual(built.returncode, 0, built.stderr)

    def test_a_header_whose_names_did_not_change_is_not_rewritten(self):
        self.assertEqual(self.run_generator().returncode, 0)
        header = self.dir / "names.h"
        os.utime(header, (1, 1))
        changed_text = PROGRAM_EN.replace("Invalid file or wrong relay model", "Another text")
        self.assertEqual(self.run_generator(pe=changed_text).returncode, 0)
        self.assertEqual(header.stat().st_mtime, 1)
        self.assertEqual(self.run_generator(pe=PROGRAM_EN.replace("FORM_KEYS", "KEYS")).returncode, 0)
        self.assertNotEqual(header.stat().st_mtime, 1)

    def test_each_wrong_name_stops_the_build_with_its_place_and_keeps_the_header(self):
        cases = [
            ("a name used twice", {"pe": PROGRAM_EN.replace("#= FORM_KEYS", "#= INVALID_FILE")},
             "pe.txt:5: INVALID_FILE already names message 2 at line 3"),
            ("a message named twice", {"pe": PROGRAM_EN.replace("#= FORM_KEYS\n", "#= FORM_KEYS\n#= KEYS\n")},
             "pe.txt:5: the message after FORM_KEYS is named twice"),
            ("a message named twice apart", {"pe": PROGRAM_EN + "#= KEYS_AGAIN\n500,23,2,Again\n"},
             "message 500 is named FORM_KEYS already at line 5"),
            ("a name line before a comment", {"pe": PROGRAM_EN.replace("#= INVALID_FILE\n", "#= INVALID_FILE\n#\n")},
             "pe.txt:3: INVALID_FILE names no message"),
            ("a name line at the end", {"de": DEVICE_EN + "#= LAST\n"}, "de.txt:5: LAST names no message"),
            ("a lower-case name", {"de": DEVICE_EN.replace("NOT_SET", "not_set")}, "de.txt:1: \"not_set\" is not"),
            ("a double underscore", {"de": DEVICE_EN.replace("NOT_SET", "NOT__SET")}, "de.txt:1: \"NOT__SET\" is not"),
            ("a macro's name", {"de": DEVICE_EN.replace("NOT_SET", "ERR")}, "de.txt:1: ERR is the name of a macro"),
            ("a name in the other language", {"ps": "#= INVALID_FILE\n" + PROGRAM_ES},
             "ps.txt:1: names are given in the first source"),
            ("a named number the other language lacks", {"ds": "1,,,(sin valor)\n"},
             "ds.txt: it lacks message 20, which the code asks for as INVALID_FILE"),
        ]
        self.assertEqual(self.run_generator().returncode, 0)
        good = (self.dir / "names.h").read_text()
        for what, changed, expected in cases:
            with self.subTest(what):
                result = self.run_generator(**changed)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(expected, result.stderr)
                self.assertEqual((self.dir / "names.h").read_text(), good)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
