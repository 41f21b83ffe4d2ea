#!/usr/bin/env python3
"""The shell programs and the simulator hold no screen code: `nm -C` of telvara-cli, telvara-curve,
telvara-config and telvara-sim shows none of the symbols the screens' library defines (the window
kit, screen/, relay/, the screens/ folders, app/) and no curses call, and none of them needs the
terminal library. The program itself, read the same way, shows them: the check sees what it looks
for.

    test_shell_programs_link_engine_only.py BUILD
"""
import pathlib
import re
import subprocess
import sys
import unittest

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build").absolute()
SHELL_PROGRAMS = ["telvara-cli", "telvara-curve", "telvara-config", "telvara-sim"]
# Calls of the terminal library, defined in the program or imported from the shared library.
CURSES = re.compile(r"^(initscr|newwin|wrefresh|doupdate|endwin|newterm|keypad|wgetch|setupterm|tigetstr|"
                    r"setcchar|wadd_wch|start_color|init_pair)(@.*)?$")
STRONG = set("TDBR")  # defined here, not a weak copy of an inline function or template


def symbols(path, defined_only=False):
    """(type, demangled name) of every symbol of the file."""
    args = ["nm", "-C"] + (["--defined-only"] if defined_only else []) + [str(path)]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r"^(?:[0-9a-f]+)?\s+([A-Za-z])\s+(.*)$", line)
        if m:
            found.append((m.group(1), m.group(2)))
    return found


def screen_symbols():
    """The names the screens' library defines as its own (not inline or template copies)."""
    return {name for kind, name in symbols(BUILD / "libtelvara_screens.a", defined_only=True) if kind in STRONG}


def screen_code_in(program, screens):
    """The screen symbols and curses calls `program` holds, and its terminal libraries."""
    found = []
    for kind, name in symbols(BUILD / program):
        if name.startswith("kit::") or CURSES.match(name) or (kind in STRONG and name in screens):
            found.append(f"{kind} {name}")
    needed = subprocess.run(["readelf", "-d", str(BUILD / program)], capture_output=True, text=True,
                            check=True).stdout
    found += [f"needs {lib}" for lib in re.findall(r"\[(lib(?:ncurses|tinfo)[^\]]*)\]", needed)]
    return found


class ShellProgramsLinkTheEngineOnly(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screens = screen_symbols()

    def test_the_screens_library_defines_screen_code(self):
        self.assertTrue(any(n.startswith("kit::") for n in self.screens))
        self.assertIn("show_error(char const*)", self.screens)

    def test_the_program_itself_holds_screen_code(self):
        found = screen_code_in("telvara", self.screens)
        self.assertTrue(any(" kit::" in f for f in found), found[:20])
        self.assertTrue(any(" show_error(" in f for f in found), found[:20])
        self.assertTrue(any(CURSES.match(f.split(" ", 1)[1]) or f.startswith("needs ") for f in found), found[:20])

    def test_no_shell_program_holds_screen_code(self):
        for program in SHELL_PROGRAMS:
            with self.subTest(program=program):
                self.assertTrue((BUILD / program).exists(), f"{program} is not built")
                found = screen_code_in(program, self.screens)
                self.assertEqual(found, [], f"{program} holds screen code:\n" + "\n".join(found[:40]))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
