#!/usr/bin/env python3
"""scripts/check-format in scratch trees that carry the repository's .clang-format: a tree laid
out right passes, a file laid out otherwise is named (and only that one), --fix lays it out, and
the build trees are left alone."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
CHECK = TOP / "scripts" / "check-format"

GOOD = "int twice(int x) { return 2 * x; }\n"
BAD = "int  twice( int x )\n{\n  return 2*x;\n}\n"


def run(root, *args):
    return subprocess.run([str(CHECK), *args, str(root)], capture_output=True, text=True)


class CheckFormat(unittest.TestCase):
    def tree(self, files):
        root = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root)
        shutil.copy(TOP / ".clang-format", root / ".clang-format")
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        return root

    def test_a_tree_laid_out_right_passes(self):
        root = self.tree({"os/a.cpp": GOOD, "kit/b.h": "#pragma once\n" + GOOD})
        r = run(root)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_each_file_laid_out_otherwise_is_named_and_no_other(self):
        for name in ["os/a.cpp", "kit/deep/b.h", "text/c.hpp", "cli/d.inc"]:
            with self.subTest(name=name):
                root = self.tree({"os/good.cpp": GOOD, name: BAD})
                r = run(root)
                self.assertEqual(r.returncode, 1)
                self.assertIn(f"check-format: {name} is not laid out", r.stderr)
                self.assertNotIn("good.cpp", r.stderr)

    def test_build_trees_are_not_checked(self):
        root = self.tree({"os/good.cpp": GOOD, "build/gen.cpp": BAD, "build-release/x.h": BAD})
        self.assertEqual(run(root).returncode, 0)

    def test_fix_lays_out_what_the_check_names(self):
        root = self.tree({"os/a.cpp": BAD})
        self.assertEqual(run(root, "--fix").returncode, 0)
        self.assertEqual((root / "os/a.cpp").read_text(), GOOD)
        self.assertEqual(run(root).returncode, 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
