#!/usr/bin/env python3
"""The message-number check on planted calls: each message call with a bare number, in each form
it can take, is caught with its file and line in a scratch tree that is clean otherwise; the clean
tree passes; the repository passes.

    test_check_message_numbers.py REPOSITORY
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

TOP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2]).absolute()
CHECK = TOP / "scripts" / "check-message-numbers"

# Calls that name their message, offsets from a name, numbers that are not the message, and bare
# numbers where they do not count (comments, strings, the functions' own declarations, the tests of
# the catalogue reader, whose numbers are what they test).
CLEAN = {
    "text/catalog.h": "#pragma once\n"
                      "const char* catalog_text(const MessageCatalog& catalog, int number, int* row = nullptr);\n"
                      "inline const char* program_text(int number, int* row = nullptr) {\n"
                      "    return catalog_text(program_catalog, number, row);\n}\n",
    "app/main_menu.cpp": "void f() {\n"
                         "    bar.add_entry(msg::MAIN_EXIT, text::program_text(msg::MAIN_EXIT),\n"
                         "                  text::program_text(msg::MAIN_EXIT + 1));\n"
                         "    text::device_text(title + 2);\n"
                         "    text::device_text(options[7 - bit_number(v[0])].label);\n"
                         "    text::program_text(n == 1 ? msg::RECORD_TO : msg::RECORDS_TO);\n"
                         "    text::catalog_text(cat, msg::NO_MEMORY, &row, nullptr);\n"
                         "    // text::program_text(498) was the number\n"
                         "    const char* s = \"program_text(498)\";\n"
                         "    out.message(12);  // a member of another name's object\n"
                         "    my_message(12);\n"
                         "}\n",
    "cli/show.cpp": "std::string message(int number);\n"
                    "void g() { throw Failure{EXIT_FILE, message(msg::CLI_SHORT_FILE) + \": \" + std::to_string(4)}; }\n",
    "settings/screens/form.cpp": "void h() { ask_file_name(ext, name, msg::SETTINGS_FILE_LABEL); }\n",
    "screen/titles.h": "#pragma once\nconstexpr int ERROR_TITLE = 499;  // named here, used nowhere in a call\n"
                       "constexpr int LABEL = device_msg::PHASE_PICKUP;\n",
    "screen/titles.cpp": '#include "screen/titles.h"\nvoid f() { text::device_text(LABEL); }\n',
    "tests/unit/test_tools_build_catalog.cpp": "void t() { text::catalog_text(cat, 8191); }\n",
    "tests/unit/test_text_catalog.cpp": "void t() { EXPECT_STREQ(text::catalog_text(cat, 2), \"two\"); }\n",
}

# Each planted call: the file, its text, and the line the check must name.
PLANTED = [
    ("a bare number", "app/a.cpp", "void f() { show_error(text::program_text(498)); }\n", 1),
    ("without the namespace", "records/r.cpp", "\nvoid f() { program_text(2); }\n", 2),
    ("the catalogue's second argument", "text/t.cpp", "void f() { catalog_text(cat, 1590, &row); }\n", 1),
    ("the command line's message", "cli/c.cpp", "void f() { throw Failure{1, message(710)}; }\n", 1),
    ("the device catalogue", "settings/s.cpp", "void f() { out = text::device_text(1); }\n", 1),
    ("a branch of a conditional", "settings/f.cpp",
     "void f() {\n    text::program_text(item->count > 1 ? 12 : msg::BIT_EDITOR_KEYS_ONE_BYTE);\n}\n", 2),
    ("a call over two lines", "model/m.cpp", "void f() {\n    text::program_text(\n        36, &row, &col);\n}\n", 3),
    ("a number in hex", "kit/k.cpp", "void f() { text::program_text(0x1F2); }\n", 1),
    ("the window's title", "screen/w.cpp", "void f() { show_message_window(499, text, reasons); }\n", 1),
    ("the file dialog's label", "records/screens/d.cpp", "void f() { ask_file_name(ext, name, 66); }\n", 1),
    ("a subfolder", "config/deep/x.cpp", "void f() { text::program_text(5); }\n", 1),
    ("blanks before the bracket", "tools/t.cpp", "void f() { program_message (4); }\n", 1),
    ("a test", "tests/screen/test_s.cpp", "TEST(S, T) {\n    EXPECT_EQ(program_message(36), \"\");\n}\n", 2),
    ("a constant defined by a literal", "records/c.cpp",
     "namespace {\nconstexpr int NO_CHOICE = 1, OTHER = 2;\n}\nvoid f() { text::device_text(OTHER); }\n", 4),
    ("a header's constant", "screen/h.cpp", '#include "screen/titles.h"\nvoid f() { show_message_window(ERROR_TITLE, t, r); }\n', 2),
    ("after a block comment on the line before", "relay/p.cpp",
     "/* a comment\n */\nvoid f() { text::program_text(503); }\n", 3),
]


def run_check(tree):
    return subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)


def write_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckMessageNumbers(unittest.TestCase):
    def test_the_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as d:
            write_tree(pathlib.Path(d), CLEAN)
            result = run_check(d)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_every_planted_number_is_caught_with_its_file_and_line(self):
        for what, name, text, line in PLANTED:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                write_tree(pathlib.Path(d), {**CLEAN, name: text})
                result = run_check(d)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                faults = [l for l in result.stderr.splitlines() if not l.startswith("check-message-numbers:")]
                self.assertEqual(len(faults), 1, result.stderr)
                self.assertTrue(faults[0].startswith(f"{name}:{line}: "), faults[0])

    def test_a_kept_test_that_is_not_there_is_named(self):
        with tempfile.TemporaryDirectory() as d:
            files = {k: v for k, v in CLEAN.items() if k != "tests/unit/test_text_catalog.cpp"}
            write_tree(pathlib.Path(d), files)
            result = run_check(d)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("tests/unit/test_text_catalog.cpp: kept out of the check", result.stderr)

    def test_the_repository_passes(self):
        result = run_check(TOP)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
