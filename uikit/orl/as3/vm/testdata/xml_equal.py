#!/usr/bin/env python3
"""Compares XML texts as trees: the same elements in the same order, each with the same tag, the
same attributes (as a set of name-value pairs) and the same text. For each pair prints the first
difference, or "equal"; exits 1 when any pair differs.

usage: xml_equal.py EXPECTED ACTUAL [EXPECTED ACTUAL ...]
"""
import sys
import xml.etree.ElementTree as ET


def compare(a, b, path):
    if a.tag != b.tag:
        return "%s: element <%s>, expected <%s>" % (path, b.tag, a.tag)
    if a.attrib != b.attrib:
        return "%s/%s: attributes %s, expected %s" % (path, a.tag, sorted(b.attrib.items()), sorted(a.attrib.items()))
    if (a.text or "").strip() != (b.text or "").strip():
        return "%s/%s: text %r, expected %r" % (path, a.tag, b.text, a.text)
    ca, cb = list(a), list(b)
    for i, (x, y) in enumerate(zip(ca, cb)):
        why = compare(x, y, "%s/%s[%d]" % (path, a.tag, i))
        if why:
            return why
    if len(ca) != len(cb):
        return "%s/%s: %d children, expected %d" % (path, a.tag, len(cb), len(ca))
    return None


def main():
    failed = False
    for expected_path, actual_path in zip(sys.argv[1::2], sys.argv[2::2]):
        why = compare(ET.parse(expected_path).getroot(), ET.parse(actual_path).getroot(), "")
        print("%s: %s" % (expected_path.rsplit("/", 1)[-1], why or "equal"))
        failed = failed or why is not None
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
