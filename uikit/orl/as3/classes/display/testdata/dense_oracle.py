"""Checks the frame of haxe/dense_drawing/Main.hx against the pattern the program draws.

Usage: dense_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
FRAME.rgba holds the kit's frame as rows of RGBA bytes, top row first, on a white stage.

The program fills a one-pixel square at (2i, 2j) for i < 200 and j < 150, without outlines:
the pixel (x, y) is black when x and y are both even and white otherwise. Every pixel must be
within 16 steps a channel of that; on a difference the frame goes to FAILED.png and the exit
status is 1.
"""
import sys

import numpy as np

from frame_oracle import read_frame, report


def main():
    rgba, xs, ys, failed_path = read_frame()
    black = (xs % 2 == 0) & (ys % 2 == 0) & (xs < 400) & (ys < 300)
    expected = np.where(black, 0, 255)
    diff = np.abs(rgba[..., :3].astype(int) - expected[..., None]).max(axis=2)
    wrong = diff > 16
    print(f"black expected {int(black.sum())} px, drawn dark {int((rgba[..., :3].astype(int).mean(axis=2) < 128).sum())} px")
    return report(wrong, rgba, failed_path, "from the pattern")


if __name__ == "__main__":
    sys.exit(main())
