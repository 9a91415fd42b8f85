#!/usr/bin/env python3
"""Checks that the paths named in README.md and docs/*.md exist.

python3 doc_paths.py SOURCE_DIR

Two kinds of names are checked:
- a word in code (`...` or a fenced block) that starts with a folder or file
  at the top of the source tree, such as `scripts/web` or `CMakeLists.txt`,
  relative to that top; what the builds write (build/, .deps/, dist/) is left
  out, since it exists only after a build;
- the target of a link or a picture that is not a web address, relative to
  the document, and the heading that its #anchor names.

Prints each name that does not exist, with its file and line, and exits 1 if
there is one.
"""
import glob
import os
import re
import sys

# Written by the builds and scripts, not part of the source tree.
GENERATED = {".git", "build", ".deps", "dist", "compile_commands.json"}
FENCE = re.compile(r"^ {0,3}(```|~~~)")
CODE_SPAN = re.compile(r"`([^`]+)`")
LINK = re.compile(r"!?\[[^\]]*\]\(\s*([^)\s]+)(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$")
# Around a path in running text or a command: quotes, brackets, punctuation.
STRIP = "\"'()[]{}<>,.;:!?"


def split_fences(text):
    """The text with fenced blocks blanked out, and the lines of those blocks
    as (line number, line)."""
    prose, code, inside = [], [], False
    for number, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            inside = not inside
            prose.append("")
        elif inside:
            code.append((number, line))
            prose.append("")
        else:
            prose.append(line)
    return "\n".join(prose), code


def slug(heading):
    """The anchor that a Markdown renderer gives a heading."""
    text = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", lambda m: m.group(1) or "", heading)
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def anchors(path):
    """The anchors of the headings of the Markdown file at `path`."""
    with open(path, encoding="utf-8") as f:
        prose, _ = split_fences(f.read())
    seen, result = {}, set()
    for line in prose.split("\n"):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else f"{base}-{count}")
    return result


def path_words(code):
    """The words of a piece of code that may be paths."""
    for word in re.split(r"[\s=]+", code):
        word = word.strip(STRIP)
        if word.endswith("'s"):
            word = word[:-2]
        if word:
            yield word


def exists(root, path):
    full = os.path.join(root, path)
    return bool(glob.glob(full)) if any(c in path for c in "*?[") else os.path.exists(full)


def check(root, document, top):
    with open(document, encoding="utf-8") as f:
        text = f.read()
    prose, fenced = split_fences(text)
    line_of = lambda offset: prose.count("\n", 0, offset) + 1
    name = os.path.relpath(document, root)
    problems = []

    code = [(line_of(m.start()), m.group(1)) for m in CODE_SPAN.finditer(prose)] + fenced
    for number, piece in code:
        for word in path_words(piece):
            first = word.split("/")[0]
            if first in top and first not in GENERATED and not exists(root, word):
                problems.append(f"{name}:{number}: `{word}` does not exist")

    for match in LINK.finditer(prose):
        target = match.group(1)
        if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
            continue  # a web address or mail address
        path, _, anchor = target.partition("#")
        full = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
        number = line_of(match.start())
        if not os.path.exists(full):
            problems.append(f"{name}:{number}: the link to {target} leads to no file")
        elif anchor and full.endswith(".md") and anchor not in anchors(full):
            problems.append(f"{name}:{number}: the link to {target}: {os.path.relpath(full, root)} has no heading #{anchor}")
    return problems


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        print("usage: doc_paths.py SOURCE_DIR", file=sys.stderr)
        return 2
    root = os.path.abspath(sys.argv[1])
    top = set(os.listdir(root))
    documents = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    problems = [problem for document in documents for problem in check(root, document, top)]
    for problem in problems:
        print(problem)
    if problems:
        print("the documents name paths that do not exist", file=sys.stderr)
        return 1
    print("every path that the documents name exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
