"""Checks the frame of haxe/dense_polyline/Main.hx against the line the program draws.

Usage: dense_polyline_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
FRAME.rgba holds the kit's frame as rows of RGBA bytes, top row first, on a white stage.

The 1 px black line runs along the middle of every even pixel row from x 0.5 to 399.5 and down
the middle of column 399 between them: every pixel of an even row is black, and of the odd rows
only column 399. Columns 398 and 399, where the line turns, are not checked but for column 399
of the odd rows. Anti-aliasing may spread the line's ink over the next row, so each pixel is
only read as dark or light (its brightest channel below or above 128) and must be what the
line makes it. On a difference the frame goes to FAILED.png and the exit status is 1.
"""
import sys

from frame_oracle import read_frame, report


def main():
    rgba, xs, ys, failed_path = read_frame()
    grey = rgba[..., :3].astype(int).max(axis=2)
    black = (ys % 2 == 0) | (xs == 399)
    checked = (xs < 398) | ((xs == 399) & (ys % 2 == 1) & (ys < rgba.shape[0] - 1))
    wrong = ((grey < 128) != black) & checked
    print(f"dark {int((grey < 128).sum())} px, expected about {int(black.sum())}")
    return report(wrong, rgba, failed_path, "from the line")


if __name__ == "__main__":
    sys.exit(main())
