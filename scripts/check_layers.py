#!/usr/bin/env python3
"""Fails on an #include that runs against the project's layer order.

Each layer may include only itself and the layers before it in LAYERS; a rule plug-in never
includes another plug-in. Tests, benchmarks, fuzz targets and test support are free to
include anything. Inside the folders of NO_CIRCLES, no two units include each other, directly
or through others: a header with its sources is one unit (PageData.h, PageData.cpp and
PageDataDraw.cpp: a source belongs to the header of its folder whose name begins its own,
the longest such). Prints each offending include as path:line and each circle as its units,
and exits 1 when there is one.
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
    # the number kinds use the foundation alone: no service, no page part (their drawing is
    # numdraw, above the page library)
    ("numkinds", 3.5),
    ("services", 4),
    # the page library's parts, each below the ones that use it
    ("page/paint", 5.0), ("page/model", 5.1), ("page/output", 5.2), ("page/widgets", 5.3),
    ("page", 5.4),
    ("numdraw", 6),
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
NO_CIRCLES = ["page"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def rank(path):
    for prefix, r in LAYERS:
        if path == prefix or path.startswith(prefix + "/"):
            return r
    return None


def plugin(path):
    parts = path.split("/")
    return parts[1] if parts[0] == "rules" and len(parts) > 2 else None


def sources(root):
    """Every source and header of the layered tree, as (path relative to root, full path)."""
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d not in FREE]
        for name in files:
            if name.endswith((".h", ".hpp", ".cpp", ".cc", ".inc")):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, root), full


def includes(root, rel, full):
    """(line number, included path) of each project include of the file."""
    with open(full, errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                local = os.path.normpath(os.path.join(os.path.dirname(rel), m.group(1)))
                yield number, local if os.path.exists(os.path.join(root, local)) else m.group(1)


def unit_of(path, headers):
    """The unit of a file: its header's path without the extension."""
    folder, name = os.path.split(path)
    stem = os.path.splitext(name)[0]
    if not path.endswith((".h", ".hpp")):
        owners = [h for h in headers.get(folder, ()) if stem.startswith(h)]
        if owners:
            stem = max(owners, key=len)
    return os.path.join(folder, stem)


def circles(root, prefix):
    """The circles of units among the files under prefix, each as a sorted list of units."""
    files = [(rel, full) for rel, full in sources(root) if rel.startswith(prefix + "/")]
    headers = {}
    for rel, _ in files:
        if rel.endswith((".h", ".hpp")):
            headers.setdefault(os.path.dirname(rel), []).append(os.path.splitext(os.path.basename(rel))[0])
    edges = {}
    for rel, full in files:
        unit = unit_of(rel, headers)
        edges.setdefault(unit, set())
        for _, target in includes(root, rel, full):
            if target.startswith(prefix + "/") and os.path.exists(os.path.join(root, target)):
                other = unit_of(target, headers)
                if other != unit:
                    edges[unit].add(other)
    # Tarjan's strongly connected components.
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(edges.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == unit:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for unit in sorted(edges):
        if unit not in index:
            visit(unit)
    return sorted(found)


def main(root):
    bad = []
    for prefix in NO_CIRCLES:
        for circle in circles(root, prefix):
            bad.append("circle of units: " + " ~ ".join(circle))
    for rel, full in sources(root):
        own = rank(rel)
        if own is None:
            continue
        for number, target in includes(root, rel, full):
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
