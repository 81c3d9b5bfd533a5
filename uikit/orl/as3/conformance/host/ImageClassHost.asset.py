#!/usr/bin/env python3
"""Writes the image symbol ImageClassHost.hx binds with @:bind, from the public SWF format with the
display classes' SWF writer (uikit/orl/as3/classes/display/testdata/swf_assets.py): the class
Picture linked (SymbolClass) to a 2 x 2 pixel lossless image, opaque red.
Usage: ImageClassHost.asset.py <output.swf>"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "classes", "display", "testdata"))
import swf_assets as swf  # noqa: E402


def main(path):
    swf.movie(path, [swf.lossless_image(1, 2, 2, 0xFFFF0000), swf.symbols([(1, "Picture")])], width=100, height=100)


if __name__ == "__main__":
    main(sys.argv[1])
