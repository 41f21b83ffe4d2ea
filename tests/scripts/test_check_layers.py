#!/usr/bin/env python3
"""The layer check on planted includes: each forbidden include, in each form it can take, is
caught with its file and line in a scratch tree that is clean otherwise; the clean tree passes;
the repository passes; the README shows the table the check enforces.

    test_check_layers.py REPOSITORY
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

TOP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2]).absolute()
CHECK = TOP / "scripts" / "check-layers"

# A small tree in which every folder includes what it may, in several forms, and mentions
# forbidden includes only where they do not count (comments, strings).
CLEAN = {
    "os/paths.h": "#pragma once\n#include <cstdio>\n#include <sys/stat.h>\n",
    "os/paths.cpp": '#include "os/paths.h"\n#include "paths.h"\n',
    "kit/window.h": '#pragma once\n#include "os/paths.h"\n#include <ncursesw/curses.h>\n',
    "text/catalog.h": '#pragma once\n#include <os/paths.h>\n',
    "link/port.h": '#pragma once\n#include "../os/paths.h"\n',
    "catalogue/records.h": '#pragma once\n#include "text/catalog.h"\n',
    "screen/conventions.h": '#pragma once\n#include "kit/window.h"\n#include "text/catalog.h"\n',
    "protocol/frames.h": '#pragma once\n#include "link/port.h"\n#include "catalogue/records.h"\n'
                         '#include "text/catalog.h"\n'
                         '// #include "screen/conventions.h" would draw from the engine\n'
                         '/* #include "kit/window.h"\n   #include "app/run_state.h" */\n'
                         'const char* example = "#include \\"app/run_state.h\\"";\n',
    "relay/relay_context.h": '#pragma once\n#include "protocol/frames.h"\n#include "screen/conventions.h"\n',
    "settings/form.h": '#pragma once\n#include "protocol/frames.h"\n',
    "settings/screens/form_screen.h": '#pragma once\n#include "relay/relay_context.h"\n#include "../form.h"\n',
    "config/config.h": '#pragma once\n#include "protocol/frames.h"\n',
    "records/record_files.h": '#pragma once\n#include "settings/form.h"\n#include "protocol/frames.h"\n',
    "records/screens/record_screen.h": '#pragma once\n#include "settings/screens/form_screen.h"\n'
                                       '#include "records/record_files.h"\n',
    "curves/curve_table.h": '#pragma once\n#include "settings/form.h"\n',
    "model/selection.h": '#pragma once\n#include "settings/form.h"\n',
    "model/deep/part.cpp": '#include "../selection.h"\n#include "../../settings/form.h"\n',
    "model/screens/selection_screen.h": '#pragma once\n#include "../selection.h"\n#include "relay/relay_context.h"\n',
    "app/run_state.h": '#pragma once\n#include "model/screens/selection_screen.h"\n#include "curves/curve_table.h"\n'
                       '#include "records/screens/record_screen.h"\n#include "config/config.h"\n',
    "cli/read.cpp": '#include "config/config.h"\n#include "settings/form.h"\n#include "model/selection.h"\n',
    "tools/builder.cpp": '#include "curves/curve_table.h"\n#include <os/paths.h>\n',
    "sim/line.h": "#pragma once\n#include <cstdint>\n",
    "sim/line.cpp": '#include "line.h"\n',
    "tests/unit/test.cpp": '#include "app/run_state.h"\n',  # outside the layers
}

# Each planted include: the file, its text, and the line the check must name.
PLANTED = [
    ("angle brackets", "link/port.cpp", '#include "link/port.h"\n#include <kit/window.h>\n', 2),
    ("quotes", "protocol/frames.cpp", '#include "screen/conventions.h"\n', 1),
    ("relative to the file", "os/paths2.cpp", '#include "../app/run_state.h"\n', 1),
    ("relative, the own folder left and reached again", "text/x.cpp", '#include "../text/../kit/window.h"\n', 1),
    ("blanks around the # and the word", "kit/x.cpp", '\n  #  include   "app/run_state.h"\n', 2),
    ("tabs and no blank before the name", "kit/y.cpp", '#\tinclude"app/run_state.h"\n', 1),
    ("a tab before angle brackets", "kit/w.cpp", '\n\n#include\t<app/run_state.h>\n', 3),
    ("blanks inside the brackets", "kit/z.cpp", '#include < app/run_state.h >\n', 1),
    ("a subfolder", "catalogue/tables/deep.cpp", '#include "app/run_state.h"\n', 1),
    ("a subfolder, relative", "screen/a/b/c.cpp", '#include "../../../relay/relay_context.h"\n', 1),
    ("a header of another suffix", "kit/inline.hpp", '#include "screen/conventions.h"\n', 1),
    ("a folder beside it", "records/r.cpp", '#include "curves/curve_table.h"\n', 1),
    ("a folder above it", "settings/s.cpp", '#include "model/selection.h"\n', 1),
    ("after a block comment on the line before", "protocol/p.cpp", '/* a comment\n */\n#include "kit/window.h"\n', 3),
    ("a screens subfolder beside it, relative", "settings/screens/x.cpp",
     '#include "../../model/screens/selection_screen.h"\n', 1),
    ("the simulator including the program", "sim/server.cpp", '#include "line.h"\n#include "protocol/frames.h"\n', 2),
]

# Screen includes planted in engine files: caught, with both tiers named.
ENGINE_TO_SCREENS = [
    ("the window kit from settings", "settings/v.cpp", '#include "kit/window.h"\n', 1),
    ("a screens subfolder from its own engine folder", "settings/w.cpp", '#include "screens/form_screen.h"\n', 1),
    ("a screens subfolder, by its full name", "records/q.cpp", '#include "settings/screens/form_screen.h"\n', 1),
    ("the relay screens from the protocol", "protocol/q.cpp", '#include <relay/relay_context.h>\n', 1),
    ("the start-up from the shell program", "cli/show.cpp", '#include "cli/x.h"\n#include "app/run_state.h"\n', 2),
    ("the screen conventions from a tool", "tools/curve.cpp", '#include "../screen/conventions.h"\n', 1),
]


def make_tree(root, extra=None):
    files = dict(CLEAN)
    if extra:
        files[extra[0]] = files.get(extra[0], "") + extra[1]
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check(root):
    return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(pathlib.Path(root))
            result = check(root)
            self.assertEqual(result.returncode, 0, result.stderr)

    def planted_faults(self, case, name, text, line):
        """The check's faults in the clean tree with `text` planted in `name`, each at `line`."""
        with tempfile.TemporaryDirectory() as root:
            make_tree(pathlib.Path(root), (name, text))
            result = check(root)
        self.assertEqual(result.returncode, 1, f"{case}: not caught\n{result.stdout}")
        faults = [f for f in result.stderr.splitlines() if not f.startswith("check-layers:")]
        self.assertTrue(faults, result.stderr)
        self.assertTrue(all(f.startswith(f"{name}:{line}: ") for f in faults), result.stderr)
        return faults

    def test_every_planted_form_is_caught_at_its_line(self):
        for form, name, text, line in PLANTED:
            with self.subTest(form=form):
                self.planted_faults(form, name, text, line)

    def test_a_screen_include_in_an_engine_file_is_caught_with_the_tiers_named(self):
        for case, name, text, line in ENGINE_TO_SCREENS:
            with self.subTest(case=case):
                faults = self.planted_faults(case, name, text, line)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn("(engine) includes", faults[0])
                self.assertIn("(screens)", faults[0])
                self.assertIn("an engine folder may include no screens folder", faults[0])

    def test_the_repository_passes(self):
        result = check(TOP)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_the_readme_shows_the_table_the_check_enforces(self):
        table = subprocess.run([sys.executable, str(CHECK), "--table"], capture_output=True, text=True,
                               check=True).stdout.strip()
        self.assertIn(table, (TOP / "README.md").read_text())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
