#!/usr/bin/env python3
# An independent model of what a style table holds after a well-formed sheet: tinycss2 parses the
# sheet, and each declaration is turned into the value the table stores. One line per property:
# "<kind> <name> <property> <value>", kind 0 for a tag and 1 for a class, sorted.
import sys

import tinycss2

css = open(sys.argv[1], encoding="utf-8").read()
styles = {}
for rule in tinycss2.parse_stylesheet(css, skip_comments=True, skip_whitespace=True):
    prelude = tinycss2.serialize(rule.prelude).strip()
    keys = []
    for selector in prelude.split(","):
        selector = selector.strip()
        keys.append((1, selector[1:]) if selector.startswith(".") else (0, selector))
    for key in keys:
        styles[key] = {}  # a selector met again starts over
    for decl in tinycss2.parse_declaration_list(rule.content, skip_comments=True, skip_whitespace=True):
        if decl.type != "declaration":
            continue
        tokens = [t for t in decl.value if t.type != "whitespace"]
        if not tokens:
            continue
        v = tokens[0]
        name = decl.name
        out = None
        if name == "color" and v.type == "hash" and len(v.value) == 6:
            out = str(int(v.value, 16))
        elif name == "font-size" and v.type in ("number", "dimension") and v.value > 0:
            out = str(int(v.value * 20) if v.value < 3276.8 else 0xFFFF)
        elif name in ("font-weight", "font-style", "text-decoration") and v.type == "ident":
            on = {"font-weight": "bold", "font-style": "italic", "text-decoration": "underline"}[name]
            out = "1" if v.value.lower() == on else "0"
        elif name == "text-align" and v.type == "ident":
            out = str({"left": 0, "right": 1, "justify": 2, "center": 3}[v.value.lower()])
        elif name in ("margin-left", "margin-right", "leading", "text-indent") and v.type in ("number", "dimension"):
            out = str(int(v.value))
        elif name == "font-family":
            names = []
            for part in tinycss2.serialize(decl.value).split(","):
                part = part.strip()
                names.append(part[1:-1] if part.startswith('"') else part.split()[0])
            out = ",".join(names)
        if out is not None:
            for key in keys:
                styles[key][name] = out
lines = []
for (kind, name), props in styles.items():
    for prop, value in props.items():
        lines.append(f"{kind} {name} {prop} {value}")
print("\n".join(sorted(lines)))
