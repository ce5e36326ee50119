#!/usr/bin/env python3
"""Finds tooltips set without the plain-text helper.

Qt reads a tooltip as rich text whenever it looks like markup, so a tooltip that shows text from
a reply could draw pictures or lose characters. Every tooltip of the App goes through
setPlainToolTip (core/ui/plain_text.h), whatever its text. Exits 1 and lists the places.

Usage: check_tooltips.py APP_DIR
"""
import pathlib
import re
import sys

HELPER = "core/ui/plain_text.cpp"
CALL = re.compile(r"(->|\.|^|[^\w])setToolTip\s*\(|setItemData\([^;]*Qt::ToolTipRole|setData\([^;]*Qt::ToolTipRole")

app = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "app")
found = []
for path in sorted(app.rglob("*")):
    if path.suffix not in {".cpp", ".h"} or path.relative_to(app).as_posix() == HELPER:
        continue
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        code = line.split("//", 1)[0]
        if CALL.search(code) and "setPlainToolTip" not in code:
            found.append(f"{path.relative_to(app).as_posix()}:{number}: {line.strip()}")
for place in found:
    print(place)
if found:
    print("Set tooltips with setPlainToolTip (core/ui/plain_text.h).")
sys.exit(1 if found else 0)
