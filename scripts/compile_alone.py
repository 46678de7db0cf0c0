#!/usr/bin/env python3
"""Checks that source files compile alone, as the default configure (no RV_UNITY) compiles
them: each file's own command from a tree configured without groups, run with -fsyntax-only.

The grouped builds hide a file that uses a name only a file before it in its group declares
(a using-declaration, a helper, an include); this shows it. By default the test files are
checked (their programs' groups share fixtures and using-declarations); --all checks every
file. A tree configured with RV_TEST_PCH takes GoogleTest's header precompiled: every test
file must include <gtest/gtest.h> itself (checked here), so it compiles as it would alone.

  python3 scripts/compile_alone.py <build dir> [-j N] [--all]
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

GTEST_INCLUDE = "#include <gtest/gtest.h>"


def syntax_command(entry):
    """The file's compile command with -fsyntax-only in place of its output, no launcher."""
    args = shlex.split(entry["command"])
    if os.path.basename(args[0]) == "ccache":
        args = args[1:]
    out, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            out.append(arg)
    out.insert(1, "-fsyntax-only")
    return out


def precompiled_headers(entries):
    """The .gch files the commands name through -include (relative to the build dir)."""
    headers = set()
    for entry in entries:
        args = shlex.split(entry["command"])
        for flag, value in zip(args, args[1:]):
            if flag == "-include" and value.endswith("cmake_pch.hxx"):
                headers.add(value + ".gch")
    return sorted(headers)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--all", action="store_true")
    options = parser.parse_args()

    with open(os.path.join(options.build, "compile_commands.json")) as file:
        commands = json.load(file)
    entries = [e for e in commands if e["file"].endswith(".cpp")]
    if not options.all:
        entries = [e for e in entries if e["file"].endswith("_test.cpp")]

    failures = []
    for entry in entries:
        if entry["file"].endswith("_test.cpp"):
            with open(entry["file"], encoding="utf-8") as source:
                if GTEST_INCLUDE not in source.read():
                    failures.append((entry["file"], f"does not {GTEST_INCLUDE} itself\n"))

    build = os.path.abspath(options.build)
    pch = [os.path.relpath(p, build) for p in precompiled_headers(entries)]
    if pch and subprocess.run(["ninja", "-C", build, *pch]).returncode != 0:
        print("compile-alone: the precompiled headers did not build", file=sys.stderr)
        return 1

    def check(entry):
        run = subprocess.run(syntax_command(entry), cwd=entry["directory"],
                             capture_output=True, text=True)
        return entry["file"], run.returncode, run.stderr

    with ThreadPoolExecutor(max(1, options.j)) as pool:
        for path, code, errors in pool.map(check, entries):
            if code != 0:
                failures.append((path, errors))

    for path, errors in failures:
        print(f"compile-alone: {path} does not compile alone:\n{errors}", file=sys.stderr)
    print(f"compile-alone: {len(entries)} files checked, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
