#!/usr/bin/env python3
"""Fails when a built module exports what it must keep to itself.

Usage: check_exports.py SOURCE_DIR BIN_DIR PLUGIN...

- A rule plug-in (each PLUGIN, a shared object) exports its entry points only:
  "CreateDllInstance", "DestroyDllInstance", "GetEngineFactory".
- No shared object or program of BIN_DIR exports the type information or the vtable of a
  contract between modules, a class marked VARNEL_INTERFACE in the sources: each module keeps
  its own hidden copy (platform/runtime/PlatformRt.h).
Reads the dynamic symbol tables with `nm -D --defined-only`; prints each offending symbol as
file: symbol and exits 1 when there is one.
"""
import os
import re
import shutil
import subprocess
import sys

ENTRY_POINTS = {"CreateDllInstance", "DestroyDllInstance", "GetEngineFactory"}
# Defined by the linker in every shared object.
LINKER = {"_edata", "_end", "__bss_start"}
CONTRACT = re.compile(r"^\s*(?:class|struct)\s+VARNEL_INTERFACE\s+(\w+)", re.M)
SKIP = {"tests", "bench", "fuzz", "testsupport", "build"}


def contracts(root):
    names = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d not in SKIP]
        for name in files:
            if name.endswith((".h", ".hpp")):
                with open(os.path.join(folder, name), errors="replace") as f:
                    names.update(CONTRACT.findall(f.read()))
    return names


def exported(path, demangle):
    """The names of the symbols that the file defines in its dynamic symbol table."""
    args = ["nm", "-D", "--defined-only"] + (["-C"] if demangle else []) + [path]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return [line.split(" ", 2)[2] for line in out.splitlines() if line.count(" ") >= 2]


def elf_files(folder):
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def main(root, bin_dir, plugins):
    if not shutil.which("nm"):
        print("nm (binutils) is needed")
        return 1
    bad = []
    for plugin in plugins:
        for symbol in exported(plugin, True):
            if symbol not in ENTRY_POINTS | LINKER:
                bad.append(f"{os.path.basename(plugin)}: {symbol}")
    names = "|".join(sorted(contracts(root)))
    contract = re.compile(rf"^(?:typeinfo|typeinfo name|vtable) for (?:\w+::)*(?:{names})$")
    for path in elf_files(bin_dir):
        for symbol in exported(path, True):
            if contract.match(symbol):
                bad.append(f"{os.path.basename(path)}: {symbol}")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
