#!/usr/bin/env python3
"""Keeps the App's layers apart.

- Nothing under app/core/ includes a header of app/features/, app/shared/ or the root.
- A source of the logic library (every source whose path does not match the UI pattern that
  app/CMakeLists.txt builds the libraries by) includes no header of the UI library.
- A feature includes no other feature's screens, and app/shared/ none at all: a feature opens
  another's pages through the router (a location, or a pushed page the root registers), and what
  two features share lives below both, in shared/ or in a feature of its own. The root
  (app_pages, quillavern_app) wires every feature's pages and is exempt.

Usage: check_layers.py APP_DIR UI_PATH_REGEX
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SCREENS = re.compile(r"^features/([^/]+)/(?:[^/]+/)*screens/")
FEATURE = re.compile(r"^features/([^/]+)/")


def main() -> int:
    app = pathlib.Path(sys.argv[1])
    ui = re.compile(sys.argv[2])
    faults = []
    for path in sorted(app.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(app).as_posix()
        in_core = rel.startswith("core/")
        is_logic = not ui.search(rel)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(1)
            if not (app / header).exists():
                continue  # a header of the same folder or of a library
            if in_core and (header.startswith(("features/", "shared/")) or "/" not in header):
                faults.append(f"{rel}:{number}: core/ includes {header}")
            elif is_logic and ui.search(header):
                faults.append(f"{rel}:{number}: the logic library includes {header} of the UI library")
            elif rel.startswith(("features/", "shared/")) and (screens := SCREENS.match(header)):
                own = FEATURE.match(rel)
                if not own or own.group(1) != screens.group(1):
                    faults.append(f"{rel}:{number}: includes {header}, a screen of another feature")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) cross the layers")
        return 1
    print("layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
