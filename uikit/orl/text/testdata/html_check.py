#!/usr/bin/env python3
# Reads an HTML file the text engine wrote and prints, per parser, the start tags in order and the
# text they hold, as JSON: {"strict_utf8": bool, "html.parser": {...}, "lxml": {...} or null}.
# The bytes must decode as strict UTF-8 (surrogates refused).
import json
import sys
from html.parser import HTMLParser

raw = open(sys.argv[1], "rb").read()
result = {"strict_utf8": True}
try:
    text = raw.decode("utf-8", errors="strict")
except UnicodeDecodeError:
    result["strict_utf8"] = False
    text = raw.decode("utf-8", errors="replace")


class Collect(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.text = ""
        self.attrs = []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag.upper())
        self.attrs.extend(v for _, v in attrs if v is not None)

    def handle_data(self, data):
        self.text += data


c = Collect()
c.feed(text)
c.close()
result["html.parser"] = {"tags": c.tags, "text": c.text, "attrs": c.attrs}
try:
    import lxml.html

    root = lxml.html.fragment_fromstring(text, create_parent="div")
    tags = [e.tag.upper() for e in root.iter() if isinstance(e.tag, str)][1:]
    attrs = [v for e in root.iter() if isinstance(e.tag, str) for v in e.attrib.values()]
    result["lxml"] = {"tags": tags, "text": root.text_content(), "attrs": attrs}
except ImportError:
    result["lxml"] = None
print(json.dumps(result, ensure_ascii=True))
