"""Checks the frame of haxe/draw_now/Main.hx: the bitmap shows the black rectangle
(100, 50)-(200, 150) on white.

Usage: draw_now_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
Pixels within 1 px of the rectangle's edges are not checked; the others must be within 16
steps a channel of black inside and white outside. On a difference the frame goes to
FAILED.png and the exit status is 1.
"""
import sys

import numpy as np

from frame_oracle import read_frame, report

X1, Y1, X2, Y2 = 100, 50, 200, 150


def main():
    rgba, xs, ys, failed_path = read_frame()
    grey = rgba[..., :3].astype(int).max(axis=2)
    inside = (xs >= X1) & (xs < X2) & (ys >= Y1) & (ys < Y2)
    edge = (xs >= X1 - 1) & (xs < X2 + 1) & (ys >= Y1 - 1) & (ys < Y2 + 1) & ~(
        (xs >= X1 + 1) & (xs < X2 - 1) & (ys >= Y1 + 1) & (ys < Y2 - 1))
    wrong = (np.abs(grey - np.where(inside, 0, 255)) > 16) & ~edge
    print(f"dark {int((grey < 128).sum())} px, the rectangle {int(inside.sum())} px")
    return report(wrong, rgba, failed_path, "from the rectangle")


if __name__ == "__main__":
    sys.exit(main())
