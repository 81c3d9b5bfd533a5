#!/usr/bin/env python3
"""Independent checks of the XML reader and writer, with Python's own XML libraries.

usage:
  xml_model.py same ORIGINAL WRITTEN...   each written text canonicalises (C14N 2.0, text stripped,
                                          prefixes rewritten) as the original does
  xml_model.py names ORIGINAL NAMES       NAMES lists, one a line, every element's and attribute's
                                          "{uri}local" in document order, as lxml reads them
  xml_model.py errors HEX...              prints, for each hex-coded text, the TypeError number the
                                          reader's error table gives for what pyexpat reports on it
                                          (0: none)
Standard library and python3-lxml only.
"""
import sys
import xml.etree.ElementTree as ET
from xml.parsers import expat


def canonical(data):
    return ET.canonicalize(xml_data=data, strip_text=True, rewrite_prefixes=True)


def same(original, written):
    want = canonical(open(original, encoding='utf-8').read())
    for path in written:
        got = canonical(open(path, encoding='utf-8').read())
        if got != want:
            raise SystemExit('%s differs from %s after canonicalisation:\n%s\n---\n%s' % (path, original, got, want))


def names(original, listed):
    from lxml import etree
    root = etree.parse(original, etree.XMLParser(huge_tree=True)).getroot()
    want = []
    for element in root.iter():
        if not isinstance(element.tag, str):
            continue
        want.append(element.tag)
        want.extend(element.attrib.keys())
    got = open(listed, encoding='utf-8').read().split('\n')
    if got and got[-1] == '':
        got.pop()
    if got != want:
        for i, (a, b) in enumerate(zip(got, want)):
            if a != b:
                raise SystemExit('name %d: %r, lxml reads %r' % (i, a, b))
        raise SystemExit('%d names, lxml reads %d' % (len(got), len(want)))


# The reader's table: the TypeError for an expat error code, given whether an element has been
# read (current) and what is open at the failure (top: 1 inside an element, 0 nothing).
def table(code, current, top):
    e = expat.errors
    name = {expat.errors.codes[getattr(e, n)]: n for n in dir(e) if n.startswith('XML_ERROR_')}.get(code, '')
    if name == 'XML_ERROR_NO_MEMORY':
        return 1000
    if name == 'XML_ERROR_NO_ELEMENTS':
        return 1085 if current and top == 1 else 0
    if name == 'XML_ERROR_INVALID_TOKEN':
        return 1090 if current else 0
    if name == 'XML_ERROR_UNCLOSED_TOKEN':
        return 1097
    if name == 'XML_ERROR_TAG_MISMATCH':
        return 1085 if top == 1 else 1090
    if name == 'XML_ERROR_DUPLICATE_ATTRIBUTE':
        return 1104
    if name == 'XML_ERROR_JUNK_AFTER_DOC_ELEMENT':
        return 1085 if current and top == 1 else 1088
    if name == 'XML_ERROR_UNCLOSED_CDATA_SECTION':
        return 1091
    return 1090


def error_number(data):
    parser = expat.ParserCreate()
    state = {'current': False, 'open': []}

    def start(name, attributes):
        state['current'] = True
        state['open'].append(1)

    def end(name):
        state['open'].pop()

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    try:
        parser.Parse(data, True)
    except expat.ExpatError as error:
        return table(error.code, state['current'], state['open'][-1] if state['open'] else 0)
    # Well-formed: an element prefix that nothing declares is the reader's own error.
    checker = expat.ParserCreate(namespace_separator=' ')
    try:
        checker.Parse(data, True)
    except expat.ExpatError as error:
        if error.code == expat.errors.codes[expat.errors.XML_ERROR_UNBOUND_PREFIX]:
            return 1083
    return 0


def main(argv):
    if len(argv) >= 4 and argv[1] == 'same':
        same(argv[2], argv[3:])
    elif len(argv) == 4 and argv[1] == 'names':
        names(argv[2], argv[3])
    elif len(argv) >= 2 and argv[1] == 'errors':
        for text in argv[2:]:
            print(error_number(bytes.fromhex(text)))
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
