#!/usr/bin/env python3
"""Fails on an #include or a forward declaration that runs against the project's layer order.

Each layer may include only itself and the layers before it in LAYERS; a rule plug-in never
includes another plug-in. The targets inside a layer are ranked the same way: the page
library's parts, the rule layer's, the rule rows' folders, each plug-in's parts (core, engine,
panel, plugin) and the program's folders. Likewise a file may forward-declare (`class X;`, `struct X;`, at the
top level) only a type whose defining header sits in its own layer or a layer before it, never
one of a later layer or of another plug-in. Each bus id of interfaces/BusIds.h has its payload
(`struct BusPayload<ID>`) declared exactly once. Tests, benchmarks, fuzz targets and test
support are free to include and declare anything. Inside the folders of NO_CIRCLES, no two units include each other, directly
or through others: a header with its sources is one unit (PageData.h, PageData.cpp and
PageDataDraw.cpp: a source belongs to the header of its folder whose name begins its own,
the longest such). Prints each offending include and forward declaration as path:line, each
circle as its units and each id without one payload, and exits 1 when there is one.
"""
import os
import re
import sys

# (path prefix, rank); the most specific prefix is listed first.
LAYERS = [
    ("platform/base", 0), ("platform/runtime", 0),
    ("interfaces", 1),
    ("platform", 2),
    # the foundation's folders, each below the ones that use it
    ("foundation/dirs", 3.0), ("foundation/codec", 3.0), ("foundation/tree", 3.0),
    ("foundation/bindings", 3.1),
    ("foundation/tasks", 3.2), ("foundation/records", 3.2),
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
    # the rule rows' targets, each ranked above what it includes: the integer core and the row
    # records (no Qt), the unit drawing, the row button, then the row and unit editors
    ("rulerows/intcore", 8.0), ("rulerows/lumdar_rows", 8.1), ("rulerows/unitrows", 8.2),
    ("rulerows/unitdraw", 8.3), ("rulerows/xbutton", 8.4), ("rulerows/tessik", 8.5),
    ("rulerows/lumdar", 8.6), ("rulerows/uniteditors", 8.7),
    ("rulerows", 8),
    # each rule plug-in's parts (* is the plug-in): the settings record and engine core, the
    # engine and its factory, the panel, and the plug-in's entry points
    ("rules/*/core", 9.0), ("rules/*/engine", 9.1), ("rules/*/panel", 9.2),
    ("rules/*/plugin", 9.3),
    ("rules", 9),
    # the program's targets: the service connection, then the stand-in service (which uses only
    # the connection), the local settings, the logic without widgets, the left pane, the program
    ("app/client", 10.0), ("app/service", 10.1), ("app/store", 10.2), ("app/shell", 10.3),
    ("app/library", 10.4), ("app/program", 10.5),
    ("app", 10),
]
FREE = {"tests", "bench", "fuzz", "testsupport"}
NO_CIRCLES = ["page"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# A class defined at the top level of a header, after an optional export macro
# (class SORVANE_API BmpDcArray {), and a forward declaration at the top level (class X;).
DEFINITION = re.compile(r'^(?:class|struct)\s+(?:[A-Z][A-Z0-9_]+\s+)?(\w+)\b(?!\s*[;<])[^;]*$')
FORWARD = re.compile(r'^(?:class|struct)\s+(\w+)\s*;')
BUS_IDS = "interfaces/BusIds.h"
BUS_ID = re.compile(r'^constexpr\s+unsigned\s+int\s+(MSG_\w+)\s*=', re.M)
PAYLOAD = re.compile(r'\bstruct\s+BusPayload\s*<\s*(\w+)\s*>\s*[:{]')


def under(path, prefix):
    """True when path is prefix or lies below it; a * in prefix stands for one folder name."""
    parts, wanted = path.split("/"), prefix.split("/")
    return len(parts) >= len(wanted) and all(w in ("*", p) for p, w in zip(parts, wanted))


def rank(path):
    for prefix, r in LAYERS:
        if under(path, prefix):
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


def definitions(root):
    """Each type defined at the top level of a header: name -> the headers that define it."""
    found = {}
    for rel, full in sources(root):
        if rank(rel) is None or not rel.endswith((".h", ".hpp")):
            continue
        with open(full, errors="replace") as f:
            for line in f:
                m = DEFINITION.match(line)
                if m:
                    found.setdefault(m.group(1), []).append(rel)
    return found


def forwards(full):
    """(line number, type name) of each top-level forward declaration of the file."""
    with open(full, errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = FORWARD.match(line)
            if m:
                yield number, m.group(1)


def breaks_order(rel, target):
    """True when the file may not use the file target: a later layer or another plug-in."""
    own, other = rank(rel), rank(target)
    if own is None or other is None:
        return False
    crossing = plugin(rel) and plugin(target) and plugin(rel) != plugin(target)
    return other > own or bool(crossing)


def payloads(root):
    """Each id of interfaces/BusIds.h that has not exactly one payload in the layered tree."""
    path = os.path.join(root, BUS_IDS)
    if not os.path.exists(path):
        return []
    with open(path, errors="replace") as f:
        ids = BUS_ID.findall(f.read())
    count = {}
    for rel, full in sources(root):
        if rank(rel) is None:
            continue
        with open(full, errors="replace") as f:
            code = "\n".join(line.split("//")[0] for line in f)
            for name in PAYLOAD.findall(code):
                count.setdefault(name, []).append(rel)
    bad = []
    for name in ids:
        where = count.get(name, [])
        if len(where) != 1:
            places = ", ".join(sorted(where)) if where else "nowhere"
            bad.append(f"bus id {name} has {len(where)} payloads (BusPayload<{name}>): {places}")
    return bad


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
    defined = definitions(root)
    for rel, full in sources(root):
        if rank(rel) is None:
            continue
        for number, target in includes(root, rel, full):
            if breaks_order(rel, target):
                bad.append(f"{rel}:{number} includes {target}")
        for number, name in forwards(full):
            # A type that several headers define counts as the lowest one's.
            headers = defined.get(name, [])
            if headers and all(breaks_order(rel, header) for header in headers):
                bad.append(f"{rel}:{number} declares {name} of {min(headers, key=rank)}")
    bad.extend(payloads(root))
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
