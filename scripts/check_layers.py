#!/usr/bin/env python3
"""Fails on an #include that runs against the project's layer order.

Each layer may include only itself and the layers before it in LAYERS; a rule plug-in never
includes another plug-in. Tests, benchmarks, fuzz targets and test support are free to
include anything. Prints each offending include as path:line and exits 1 when there is one.
"""
import os
import re
import sys

# (path prefix, rank); the most specific prefix is listed first.
LAYERS = [
    ("platform/base", 0), ("platform/runtime", 0),
    ("interfaces", 1),
    ("platform", 2),
    ("foundation", 3),
    ("services", 4),
    # the page library's parts, each below the ones that use it
    ("page/paint", 5.0),
    ("page", 5.1),
    ("numkinds", 6),
    # the rule layer's targets, each below the ones that use it
    ("rulecommon/engine", 7.0), ("rulecommon/plugin", 7.0),
    ("rulecommon/output", 7.1), ("rulecommon/interface", 7.1),
    ("rulecommon/ostrel", 7.2),
    ("rulecommon", 7),
    ("rulerows", 8),
    ("rules", 9),
    ("app", 10),
]
FREE = {"tests", "bench", "fuzz", "testsupport"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def rank(path):
    for prefix, r in LAYERS:
        if path == prefix or path.startswith(prefix + "/"):
            return r
    return None


def plugin(path):
    parts = path.split("/")
    return parts[1] if parts[0] == "rules" and len(parts) > 2 else None


def main(root):
    bad = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d not in FREE]
        for name in files:
            if not name.endswith((".h", ".hpp", ".cpp", ".cc", ".inc")):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, root)
            own = rank(rel)
            if own is None:
                continue
            with open(full, errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    local = os.path.normpath(os.path.join(os.path.dirname(rel), m.group(1)))
                    target = local if os.path.exists(os.path.join(root, local)) else m.group(1)
                    other = rank(target)
                    if other is None:
                        continue
                    crossing = plugin(rel) and plugin(target) and plugin(rel) != plugin(target)
                    if other > own or crossing:
                        bad.append(f"{rel}:{number} includes {target}")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
