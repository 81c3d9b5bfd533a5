"""Writes the library movie of the timeline case: Clip, a ten-frame clip exported by SymbolClass,
frame 7 labelled "5a" and frame 10 labelled "end", each frame empty.
Usage: assets.py <output.swf>"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import swf_assets as swf  # noqa: E402

LABELS = {7: "5a", 10: "end"}


def main(path):
    frames = b""
    for frame in range(1, 11):
        if frame in LABELS:
            frames += swf.label(LABELS[frame])
        frames += swf.show()
    swf.movie(path, [swf.sprite(1, 10, frames), swf.symbols([(1, "Clip")])])


if __name__ == "__main__":
    main(sys.argv[1])
