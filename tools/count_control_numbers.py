#!/usr/bin/env python3
"""Counts the places where code addresses a form page's controls by a number
written by hand instead of a name from app/form_pages.h: a page, field,
button, push control (exit code) or activeness rule given as a literal.

    tools/count_control_numbers.py [FILE ...]    (default: src/app/*.cpp)

Prints each place found and the total. What counts (a literal integer, other
than 0, at):
  - an index of a form's per-control arrays: form.text[3], f.buttonState[10 + m]
    (not a data code compared or computed inside it)
  - the control argument of setText, GETTEXT, firstOn
  - an exit-code comparison (code == 4, exitCode >= 9) and a case label of a
    switch on the exit code
  - a rule assigned to textRule or activeCtlBut (button numbers: 301, 2)
  - a page number: INITFORM's page, form.page = 7, the page tables of callers
  - a loop over control numbers on a line that touches a control array
"""
import glob
import re
import sys

ARRAYS = r"(?:text|textStatus|textRule|textFlag|activeCtlBut|buttonState|controlFlag)"
NUMBER = r"(?<![\w.])[1-9]\d*(?![\w.])"
PATTERNS = [
    ("array index", re.compile(r"\." + ARRAYS + r"\[([^\]]*)\]")),
    ("control argument", re.compile(r"\b(?:setText\([^,()]+,|GETTEXT\(|firstOn\([^,()]+,)\s*(\d+)")),
    ("control argument", re.compile(r"\bfirstOn\([^,()]+,[^,()]+,\s*(\d+)")),
    ("exit code", re.compile(r"\b(?:exitCode|code)\s*(?:==|!=|<=|>=|<|>)\s*((?:\w+\s*\+\s*)?\d+)")),
    ("array index", re.compile(r"std::pair\{(\d+),")),
    ("rule", re.compile(r"\.(?:textRule|activeCtlBut)\[[^\]]*\]\s*=\s*(\d+)")),
    ("page", re.compile(r"\bINITFORM\([^,]+,[^,]+,\s*(\d+)")),
    ("page", re.compile(r"\.page\s*=\s*(\d+)")),
    ("page", re.compile(r"constexpr[^=]*\bk\w*(?:Page|Pages|Close|SaveCopy)\w*\s*=\s*\{?([\d, ]+)")),
    ("page", re.compile(r"\bkSaveCopy\s*=\s*(\d+)")),
]
LOOP = re.compile(r"for \(int \w+ = (\d+); \w+ <= (\d+);.*(?:\." + ARRAYS + r"\[|setText\()")


def numbers_in(text):
    # A data code compared or computed inside the index ("d.model == 1 ? ...",
    # "at(d.model - 1)") is not a control's number.
    while re.search(r"\([^()]*\)", text):
        text = re.sub(r"\([^()]*\)", "", text)
    text = re.sub(r"(?:==|!=|<=|>=|<|>)\s*\d+", "", text)
    return len(re.findall(NUMBER, text))


def count(path):
    found = []
    switch_depth = None  # brace depth of a switch on the exit code
    depth = 0
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        code = line.split("//")[0]
        for kind, pattern in PATTERNS:
            for m in pattern.finditer(code):
                n = numbers_in(m.group(1))
                if n:
                    found.append((path, number, kind, n, line.strip()))
        if m := LOOP.search(code):
            found.append((path, number, "loop", numbers_in(m.group(1) + " " + m.group(2)),
                          line.strip()))
        if re.search(r"switch \((?:\w+\.)?(?:exitCode|code)\)", code):
            switch_depth = depth
        if switch_depth is not None:
            for m in re.finditer(r"\bcase\s+([1-9]\d*)\s*:", code):
                found.append((path, number, "case label", 1, line.strip()))
        depth += code.count("{") - code.count("}")
        if switch_depth is not None and depth <= switch_depth and "}" in code:
            switch_depth = None
    return found


def main():
    files = sys.argv[1:] or sorted(glob.glob("src/app/*.cpp"))
    total = 0
    for path in files:
        for place in count(path):
            total += place[3]
            print("%s:%d: %s (%d): %s" % place)
    print("total:", total)


if __name__ == "__main__":
    main()
