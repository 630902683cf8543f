#!/usr/bin/env python3
"""single_source.py ROOT OUT FILE...: the kit's sources FILE... (paths under
ROOT) as one C++ file, for judges that compile a program from one source.

Each file's own includes of the kit ("dir/name.h", or a .cpp included on
purpose) are written in place, a header only the first time, as #pragma once
would; system includes stay as they are. #line marks keep the compiler's
messages pointing into the kit's files.
"""

import os
import re
import sys

_INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
_PRAGMA_ONCE = re.compile(r"\s*#\s*pragma\s+once\b")


def expand(root, path, seen, out):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        lines = f.read().splitlines()
    out.append(f'#line 1 "{path}"')
    for number, line in enumerate(lines, 1):
        if _PRAGMA_ONCE.match(line):
            out.append("")
            continue
        include = _INCLUDE.match(line)
        if not include:
            out.append(line)
            continue
        name = include.group(1)
        if not os.path.isfile(os.path.join(root, name)):
            raise SystemExit(f"single_source.py: {path}:{number}: {name} is not a file of the kit")
        if name.endswith(".h") and name in seen:
            out.append("")
            continue
        seen.add(name)
        expand(root, name, seen, out)
        out.append(f'#line {number + 1} "{path}"')


def single_source(root, files):
    out = ["// One file made from the kit's sources " + " ".join(files) + ",",
           "// for a judge that compiles a program from a single source (g++ -std=gnu++20 or later)."]
    seen = set()
    for path in files:
        expand(root, path, seen, out)
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__.split("\n\n")[0])
    root, target, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    text = single_source(root, files)
    # Rewritten only when it changes, so that an unchanged program is not rebuilt.
    if os.path.exists(target):
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(target + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
