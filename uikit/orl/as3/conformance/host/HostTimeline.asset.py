#!/usr/bin/env python3
"""Writes the timeline assets HostTimeline.hx binds with @:bind, from the public SWF format (what
haxe cannot write: timelines and frame labels), with the display classes' SWF writer
(uikit/orl/as3/classes/display/testdata/swf_assets.py). Two symbols with classes (SymbolClass):
  Child  a one-frame sprite showing a 20 x 20 pixel square;
  Clip   a two-frame sprite whose first frame places a Child named "c" at depth 1, its frames
         labelled "first" and "second".
Usage: HostTimeline.asset.py <output.swf>"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "classes", "display", "testdata"))
import swf_assets as swf  # noqa: E402


def main(path):
    tags = [swf.rect_shape(1, 20, 20, 0x336699)]
    tags.append(swf.sprite(2, 1, swf.place(1, 1) + swf.show()))  # Child
    first = swf.place(1, 2, "c") + swf.label("first") + swf.show()
    tags.append(swf.sprite(3, 2, first + swf.label("second") + swf.show()))  # Clip
    tags.append(swf.symbols([(2, "Child"), (3, "Clip")]))
    swf.movie(path, tags, width=200, height=150)


if __name__ == "__main__":
    main(sys.argv[1])
