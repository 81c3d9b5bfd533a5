"""Writes the library movie of the ui case: Panel, a three-frame clip exported by SymbolClass,
its frames labelled "intro", "main" and "about", each showing a 100 x 60 pixel rectangle of its
own colour (0x888888, 0x22AA22, 0xAA22AA) at depth 1.
Usage: assets.py <output.swf>"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import swf_assets as swf  # noqa: E402

COLOURS = [(1, 0x888888, "intro"), (2, 0x22AA22, "main"), (3, 0xAA22AA, "about")]


def main(path):
    tags = [swf.rect_shape(shape, 100, 60, rgb) for shape, rgb, _ in COLOURS]
    frames = b""
    for i, (shape, _, name) in enumerate(COLOURS):
        frames += swf.place(1, shape, replace=i > 0) + swf.label(name) + swf.show()
    tags.append(swf.sprite(10, len(COLOURS), frames))
    tags.append(swf.symbols([(10, "Panel")]))
    swf.movie(path, tags)


if __name__ == "__main__":
    main(sys.argv[1])
