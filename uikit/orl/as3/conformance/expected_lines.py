#!/usr/bin/env python3
"""Prints the lines a conformance program's movie must trace: the output of `haxe --run`, except
that a line traced from a source line carrying a `// swf: TEXT` comment becomes "P.hx:LINE: TEXT"
(the file named as the run named it): the text the SWF target prints where its printing of a
number or value differs from the interpreter's on purpose.

usage: expected_lines.py RUN_OUTPUT PROGRAM.hx
Standard library only.
"""
import os
import re
import sys

MARK = re.compile(r'//\s*swf:\s?(.*)$')


def swf_texts(source_lines):
    texts = {}
    for number, line in enumerate(source_lines, start=1):
        found = MARK.search(line)
        if found:
            texts[number] = found.group(1).rstrip()
    return texts


def expected(run_lines, source_lines, file_name):
    texts = swf_texts(source_lines)
    used = set()
    # trace names the file as the class path gave it: "P.hx" for an absolute -cp, "dir/P.hx" for a
    # relative one. Keep whichever the run printed; the movie was compiled with the same path.
    prefix = re.compile(r'((?:\S*/)?' + re.escape(file_name) + r'):(\d+): ')
    out = []
    for line in run_lines:
        found = prefix.match(line)
        if found and int(found.group(2)) in texts:
            number = int(found.group(2))
            used.add(number)
            out.append('%s:%d: %s' % (found.group(1), number, texts[number]))
        else:
            out.append(line)
    unused = sorted(set(texts) - used)
    if unused:
        # A mark that no traced line carries is a stale one: the program changed under it.
        raise SystemExit('%s: "// swf:" on line(s) %s traced nothing'
                         % (file_name, ', '.join(map(str, unused))))
    return out


def main(argv):
    if len(argv) != 3:
        raise SystemExit('usage: expected_lines.py RUN_OUTPUT PROGRAM.hx')
    with open(argv[1], encoding='utf-8') as f:
        run_lines = f.read().splitlines()
    with open(argv[2], encoding='utf-8') as f:
        source_lines = f.read().splitlines()
    for line in expected(run_lines, source_lines, os.path.basename(argv[2])):
        print(line)


if __name__ == '__main__':
    main(sys.argv)
