#!/usr/bin/env python3
"""Finds lambda expressions inside co_await expressions.

g++ 12 destroys the closure of a lambda written inside a co_await expression twice (its captures
are released twice: a double free). Bind the lambda to a local variable first, then co_await.
Exits 1 and lists the places when it finds any.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
lambda_start = re.compile(r"\[[^\[\]]*\]\s*(\([^()]*\))?\s*(mutable\s*)?(->\s*[\w:<>, ]+\s*)?\{")
found = []
for path in sorted(root.rglob("*")):
    if path.suffix not in {".cpp", ".h"} or any(p.startswith("build") for p in path.parts):
        continue
    text = path.read_text(encoding="utf-8", errors="replace")
    # Strip comments and string literals so brackets inside them do not count.
    text = re.sub(r"//[^\n]*", lambda m: " " * len(m.group()), text)
    text = re.sub(r'R"\((.|\n)*?\)"', lambda m: re.sub(r"[^\n]", " ", m.group()), text)
    text = re.sub(r'"(\\.|[^"\\\n])*"', lambda m: " " * len(m.group()), text)
    for m in re.finditer(r"\bco_await\b", text):
        # The co_await expression runs to the end of its statement (depth-0 ';' or unmatched ')').
        depth, i = 0, m.end()
        while i < len(text):
            c = text[i]
            if c in "([{":
                depth += 1
            elif c in ")]}":
                if depth == 0:
                    break
                depth -= 1
            elif c == ";" and depth == 0:
                break
            i += 1
        expr = text[m.end():i]
        if lambda_start.search(expr):
            line = text.count("\n", 0, m.start()) + 1
            found.append(f"{path}:{line}")
for place in found:
    print(f"{place}: lambda inside a co_await expression; bind it to a local first")
sys.exit(1 if found else 0)
