"""What getStyle answers for each selector of a style sheet, read by tinycss2 (an independent
CSS reader): one line per selector, "name", then a tab and "property=value" for each property set,
by its script name in sorted order, with colours as upper-case #RRGGBB, sizes as numbers (%g) and
keywords as they stand."""
import sys

import tinycss2

NAMES = {
    "color": "color", "font-family": "fontFamily", "font-size": "fontSize", "font-style": "fontStyle",
    "font-weight": "fontWeight", "kerning": "kerning", "leading": "leading", "letter-spacing": "letterSpacing",
    "margin-left": "marginLeft", "margin-right": "marginRight", "text-align": "textAlign",
    "text-decoration": "textDecoration", "text-indent": "textIndent",
}


def value_of(prop, tokens):
    tokens = [t for t in tokens if t.type not in ("whitespace", "comment")]
    t = tokens[0]
    if prop == "color":
        return "#" + t.value.upper()
    if t.type in ("number", "dimension"):
        return "%g" % float(t.value)
    if t.type == "string":
        return t.value
    return t.value


def main(path):
    sheet = tinycss2.parse_stylesheet(open(path).read(), skip_comments=True, skip_whitespace=True)
    for rule in sheet:
        name = tinycss2.serialize(rule.prelude).strip()
        style = {}
        for decl in tinycss2.parse_declaration_list(rule.content, skip_comments=True, skip_whitespace=True):
            if decl.type == "declaration" and decl.name in NAMES:
                style[NAMES[decl.name]] = value_of(decl.name, decl.value)
        print("\t".join([name] + ["%s=%s" % (k, style[k]) for k in sorted(style)]))


if __name__ == "__main__":
    main(sys.argv[1])
