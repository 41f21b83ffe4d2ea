#!/usr/bin/env python3
"""The documents' links hold: every relative link of the README, the guide and the simulator's
README names a file or folder of the repository, and every #anchor a heading of the file it
points into; the guide's contents list each of its chapters and sections, in order, and nothing
else.

    test_docs_links.py REPOSITORY
"""
import pathlib
import re
import sys
import unittest

TOP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2]).absolute()
DOCUMENTS = ("README.md", "docs/guide.md", "sim/README.md", "data/catalogs/README.md", "data/windows/README.md")
LINK = re.compile(r"(?<!!)\[([^\]]+)\]\(([^)\s]+)\)")


def prose(text):
    """The lines of a Markdown text outside its fenced and indented code blocks."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and not line.startswith("    "):
            yield number, line


def headings(text):
    """(level, title) of every heading, in order."""
    return [(len(m.group(1)), m.group(2).strip())
            for _, line in prose(text) if (m := re.match(r"(#{1,6}) (.+)$", line))]


def anchors(text):
    """The anchors a Markdown renderer gives the headings: lower case, punctuation dropped,
    blanks as hyphens, a repeated one numbered."""
    seen, out = {}, []
    for _, title in headings(text):
        slug = re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")
        n = seen.get(slug, 0)
        seen[slug] = n + 1
        out.append(slug if n == 0 else f"{slug}-{n}")
    return out


def links(text):
    for number, line in prose(text):
        for m in LINK.finditer(line):
            yield number, m.group(1), m.group(2)


class DocumentLinks(unittest.TestCase):
    def test_every_relative_link_names_a_file_and_a_heading_there(self):
        for name in DOCUMENTS:
            source = TOP / name
            for number, label, target in links(source.read_text(encoding="utf-8")):
                if re.match(r"[a-z]+:", target):
                    continue  # an address outside the repository
                with self.subTest(document=name, line=number, link=target):
                    path, _, anchor = target.partition("#")
                    where = (source.parent / path).resolve() if path else source
                    self.assertTrue(where.exists(), f"{name}:{number}: [{label}] names no file: {path}")
                    if anchor:
                        self.assertTrue(where.is_file() and where.suffix == ".md", f"{name}:{number}: {target}")
                        self.assertIn(anchor, anchors(where.read_text(encoding="utf-8")),
                                      f"{name}:{number}: [{label}] names no heading of {where.name}")

    def test_the_guide_lists_its_chapters_and_sections_in_order(self):
        text = (TOP / "docs" / "guide.md").read_text(encoding="utf-8")
        first = text.index("\n## ")
        listed = [(len(m.group(1)) // 2 + 2, m.group(2), m.group(3))
                  for m in re.finditer(r"^( *)- \[([^\]]+)\]\(#([^)]+)\)$", text[:first], re.M)]
        present = [(level, title, anchor) for (level, title), anchor in zip(headings(text), anchors(text))
                   if level in (2, 3)]
        self.assertTrue(listed, "the guide has no contents before its first chapter")
        self.assertEqual(listed, present)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
