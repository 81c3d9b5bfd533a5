"""What the frame oracles of this folder share: reading the kit's frame as the drawing tests pass
it (FRAME.rgba WIDTH HEIGHT FAILED.png: rows of RGBA bytes, top row first) and reporting the
pixels that differ, with the frame saved as FAILED.png for a look."""
import sys

import numpy as np


def read_frame():
    """The frame's RGBA array, its grid of x and y, and the path for a failed frame."""
    frame_path, width, height, failed_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    rgba = np.fromfile(frame_path, np.uint8).reshape(height, width, 4)
    ys, xs = np.mgrid[0:height, 0:width]
    return rgba, xs, ys, failed_path


def report(wrong, rgba, failed_path, what):
    """Exit status: 0 when no pixel is wrong; else 1, after naming the first and saving the frame."""
    if not wrong.any():
        return 0
    first = tuple(int(v) for v in np.argwhere(wrong)[0][::-1])
    print(f"{int(wrong.sum())} pixels differ {what}, first at {first}")
    try:
        import PIL.Image
        PIL.Image.fromarray(rgba).save(failed_path)
    except ImportError:
        pass
    return 1
