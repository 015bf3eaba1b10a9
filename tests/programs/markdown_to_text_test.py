#!/usr/bin/env python3
"""markdown_to_text_test.py TOOL SOURCE_DIR

The README and the guides as the Windows zip carries them, rendered by
tools/markdown-to-text: no line past 79 columns but code (four spaces in,
kept whole so that a command can be copied), no Markdown table or HTML
comment left, each heading and each table row's first cell a line of its
own, and every word of the page still in the text.
"""
import pathlib
import re
import subprocess
import sys

tool, source = sys.argv[1], pathlib.Path(sys.argv[2])
failures = []


def words(text):
    marks = "|*#<>()[]"
    found = set()
    text = text.replace("`", "")
    for word in re.split(r"\s+", text.translate(str.maketrans(marks, " " * len(marks)))):
        word = word.strip(".,;:!?\"'")
        if word and not re.fullmatch(r"[-=]+|!--|--", word):
            found.add(word)
    return found


for page in [source / "README.md", *sorted((source / "doc").glob("*.md"))]:
    markdown = page.read_text(encoding="utf-8")
    text = subprocess.run([tool, str(page)], check=True, capture_output=True,
                          text=True, encoding="utf-8").stdout
    lines = text.split("\n")
    for line in lines:
        if len(line) > 79 and not line.startswith("    "):
            failures.append(f"{page.name}: a line of {len(line)} columns: {line}")
        if re.fullmatch(r"\s*\|.*\|\s*", line) or "<!--" in line:
            failures.append(f"{page.name}: Markdown left as it is: {line}")
    source_lines = markdown.split("\n")
    wanted = []
    for i, line in enumerate(source_lines):
        heading = re.match(r"#+\s+(.*)", line)
        if heading:
            wanted.append(heading.group(1))
        # A row of a table's body: after the header and its separator.
        if line.startswith("|") and i >= 2 and source_lines[i - 1].startswith("|") \
                and not re.fullmatch(r"\|[-:| ]*\|", line):
            if not re.fullmatch(r"\|[-:| ]*\|", source_lines[i - 1]) or i >= 3:
                wanted.append(line.strip("|").split("|")[0].strip())
    for item in wanted:
        shown = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1", item).replace("`", "")
        if shown not in [line.strip() for line in lines] and \
                not any(line.strip().startswith(shown + " (") for line in lines):
            failures.append(f"{page.name}: \"{shown}\" is not a line of its own")
    shown = re.sub(r"\]\([^)]*\)", "]", markdown)  # a link's address may be left out
    shown = re.sub(r"<!--.*?-->", "", shown)
    shown = re.sub(r"^```\S+", "```", shown, flags=re.M)  # a code block's language
    # A table of two columns says what its second column is by its first:
    # its header is left out.
    for i, line in enumerate(source_lines[:-1]):
        if re.fullmatch(r"\|[^|]*\|[^|]*\|", line) and re.fullmatch(r"\|[-:| ]*\|", source_lines[i + 1]) \
                and (i == 0 or not source_lines[i - 1].startswith("|")):
            shown = shown.replace(line, "")
    lost = words(shown) - words(text)
    if lost:
        failures.append(f"{page.name}: words lost: {' '.join(sorted(lost))}")

print("\n".join(failures), file=sys.stderr)
sys.exit(1 if failures else 0)
