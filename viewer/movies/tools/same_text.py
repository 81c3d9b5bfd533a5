#!/usr/bin/env python3
"""Runs a program and checks that it prints exactly the expected text.

    same_text.py EXPECTED -- PROGRAM [ARG ...]
        the whole of EXPECTED
    same_text.py FILE --block NAME -- PROGRAM [ARG ...]
        the lines of FILE between "<!-- NAME:begin -->" and "<!-- NAME:end -->"

Prints a unified diff and exits 1 when the texts differ.
"""

import difflib
import subprocess
import sys


def expected_text(path, block):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if block is None:
        return lines
    begin, end = "<!-- %s:begin -->" % block, "<!-- %s:end -->" % block
    if begin not in lines or end not in lines:
        raise SystemExit("same_text: %s has no block %s" % (path, block))
    return lines[lines.index(begin) + 1:lines.index(end)]


def main(argv):
    if "--" not in argv or argv.index("--") < 2:
        print(__doc__)
        return 2
    split = argv.index("--")
    options, program = argv[1:split], argv[split + 1:]
    block = None
    if len(options) == 3 and options[1] == "--block":
        block = options[2]
    elif len(options) != 1:
        print(__doc__)
        return 2
    want = expected_text(options[0], block)
    run = subprocess.run(program, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    got = run.stdout.decode("utf-8").splitlines()
    if run.returncode != 0:
        print("same_text: %s exited with %d\n%s" % (program[0], run.returncode, run.stderr.decode()))
        return 1
    if got != want:
        sys.stdout.writelines(difflib.unified_diff([l + "\n" for l in want], [l + "\n" for l in got],
                                                   "expected", "printed"))
        return 1
    print("same_text: %d lines as expected" % len(want))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
