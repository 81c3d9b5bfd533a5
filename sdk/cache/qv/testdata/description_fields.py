#!/usr/bin/env python3
"""Prints what Python's xml.etree reads from a cache description: one line per element in
document order, its tag, then its attributes in document order as name=value, then its text when
it has any, all separated by '|'.

    description_fields.py <description.xml>
"""
import sys
import xml.etree.ElementTree as ET


def main():
    root = ET.parse(sys.argv[1]).getroot()
    for element in root.iter():
        fields = [element.tag]
        fields += ["%s=%s" % (name, value) for name, value in element.attrib.items()]
        text = (element.text or "").strip()
        if text:
            fields.append("text=" + text)
        print("|".join(fields))


if __name__ == "__main__":
    main()
