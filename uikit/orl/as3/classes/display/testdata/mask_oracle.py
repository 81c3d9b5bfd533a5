"""Checks the frame of haxe/mask_follow/Main.hx against the places worked out by hand.

Usage: mask_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
FRAME.rgba holds the kit's frame as rows of RGBA bytes, top row first, on a white stage.

After six frames each grandparent is 60 px right and each parent 30 px down of where it began:
- red: the clip covers (80, 50)-(180, 150), its sibling mask (105, 75)-(155, 125); the red part
  is the mask's square;
- green: the clip covers (260, 50)-(360, 150), the stage's mask stays at (275, 65)-(325, 115),
  inside the clip: the green part is the mask's square;
- blue: the sprite's origin is at (80, 190); its scroll rectangle shows 50 x 50 px of its fill
  there, (80, 190)-(130, 240).
Everything else is white. Pixels within 1 px of an edge are not checked; the others must be
within 16 steps a channel. On a difference the frame goes to FAILED.png and the exit status is 1.
"""
import sys

import numpy as np

RECTS = [
    ("red", (105, 75, 155, 125), (255, 0, 0)),
    ("green", (275, 65, 325, 115), (0, 255, 0)),
    ("blue", (80, 190, 130, 240), (0, 0, 255)),
]


def main():
    frame_path, width, height, failed_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    rgba = np.fromfile(frame_path, np.uint8).reshape(height, width, 4)[..., :3].astype(int)
    expected = np.full((height, width, 3), 255)
    checked = np.ones((height, width), bool)
    for _, (x1, y1, x2, y2), color in RECTS:
        expected[y1:y2, x1:x2] = color
        checked[max(y1 - 1, 0):y2 + 1, max(x1 - 1, 0):x2 + 1] = False
        checked[y1 + 1:y2 - 1, x1 + 1:x2 - 1] = True
    wrong = (np.abs(rgba - expected).max(axis=2) > 16) & checked
    problems = []
    for name, (x1, y1, x2, y2), color in RECTS:
        inside = wrong[y1 + 1:y2 - 1, x1 + 1:x2 - 1]
        if inside.any():
            problems.append(f"{name}: {int(inside.sum())} pixels of its square are not {color}")
    if wrong.any():
        ys, xs = np.nonzero(wrong)
        problems.append(f"{int(wrong.sum())} pixels differ, within ({xs.min()}, {ys.min()})-({xs.max() + 1}, {ys.max() + 1}), "
                        f"first at ({xs[0]}, {ys[0]}) drawn {tuple(int(v) for v in rgba[ys[0], xs[0]])}")
    if problems:
        try:
            import PIL.Image
            PIL.Image.fromarray(np.fromfile(frame_path, np.uint8).reshape(height, width, 4)).save(failed_path)
        except ImportError:
            pass
        print("\n".join(problems))
        return 1
    print("masks and scroll rectangle in place")
    return 0


if __name__ == "__main__":
    sys.exit(main())
