"""Computes what oracle/BitmapFilters.hx reads back after BitmapData.applyFilter, from the filters'
public definitions, and compares it with the movie's traces and its drawn frame.

Usage: bitmap_filter_oracle.py LINES.txt FRAME.rgba FAILED.png [--without-back-end]
--without-back-end: the bitmaps were made before the movie had a back end, which the glow needs
(only the blur and the colour matrix run without one): the glow is not checked.
LINES.txt holds the movie's trace lines; FRAME.rgba the drawn stage as rows of RGBA bytes, top row
first, on white. The stage's size follows from the frame's length and the movie's 400 x 300.

- The pictures: a 40 x 30 transparent bitmap holding a 24 x 18 opaque block at (8, 6) whose
  pixels come, row by row, from the program's xorshift32 generator (the low 24 bits of each word).
- A blur of n pixels is a box along each axis over colours premultiplied by alpha, nothing
  outside the source: n taps for an odd n (scipy.ndimage.uniform_filter1d), for an even n the
  n + 1 taps whose end taps weigh half (scipy.ndimage.convolve1d), once per quality, each pass
  kept in bytes (within one more step per pass after the first).
- A colour matrix maps each unpremultiplied colour (0..255) by the 4 x 5 matrix, the last column
  added, clamped to 0..255.
- A glow of colour c (alpha 1, strength 1) is the box blur of the source's alpha in colour c,
  under the source (the source over it); its straight colour is c wherever only the glow shows.
- Applied onto its own source with a rectangle and a destination point, the filtered rectangle
  replaces the destination's pixels there; the rest stays.
Pixels are compared premultiplied (a straight colour of a faint pixel says little): within 2
steps a channel, alpha within 1. The blurred bitmap shown at (20, 10) over the white stage is
compared with the expected picture over white, within 3 steps.
On a difference writes the frame to FAILED.png and exits 1.
"""
import re
import sys

import numpy as np
from scipy import ndimage

W, H = 40, 30
BLOCK = (8, 6, 24, 18)
SHOW = (20, 10)
MATRIX = [0.5, 0.25, 0, 0, 20, 0, 1, 0, 0, -10, 0.2, 0.2, 0.2, 0, 0, 0, 0, 0, 0.5, 0]
MASK = 0xFFFFFFFF


class Generator:
    def __init__(self):
        self.state = 20261216

    def next(self):
        s = self.state
        s ^= (s << 13) & MASK
        s ^= s >> 17
        s ^= (s << 5) & MASK
        self.state = s
        return s


def picture(gen):
    """Straight RGBA in 0..255, as floats."""
    pic = np.zeros((H, W, 4))
    bx, by, bw, bh = BLOCK
    for y in range(bh):
        for x in range(bw):
            c = gen.next() & 0xFFFFFF
            pic[by + y, bx + x] = [(c >> 16) & 255, (c >> 8) & 255, c & 255, 255]
    return pic


def premultiply(pic):
    out = pic.copy()
    out[..., :3] *= pic[..., 3:4] / 255
    return out


def box_kernel(n):
    if n % 2:
        return np.ones(n) / n
    k = np.ones(n + 1)
    k[0] = k[-1] = 0.5
    return k / n


def blur_box(pic, nx, ny, quality=1):
    """Premultiplied result of the nx x ny box blur of a straight picture."""
    p = premultiply(pic)
    for _ in range(quality):
        p = ndimage.convolve1d(p, box_kernel(nx), axis=1, mode="constant", cval=0.0)
        p = ndimage.convolve1d(p, box_kernel(ny), axis=0, mode="constant", cval=0.0)
        p = np.round(p)
    return p


def color_matrix(pic):
    """Premultiplied result of the colour matrix on a straight picture."""
    m = np.array(MATRIX, dtype=np.float64).reshape(4, 5)
    out = np.clip(pic @ m[:, :4].T + m[:, 4], 0, 255)
    return premultiply(out)


def glow(pic, color, n):
    """Premultiplied result of an n x n glow (alpha 1, strength 1) of a straight picture."""
    alpha = np.zeros_like(pic)
    alpha[..., 3] = pic[..., 3]
    a = np.clip(blur_box(alpha, n, n)[..., 3:4], 0, 255)
    halo = np.concatenate([np.array(color, dtype=np.float64) * a / 255, a], axis=-1)
    p = premultiply(pic)
    return p + halo * (1 - pic[..., 3:4] / 255)


def traced(lines, name, straight=False):
    """The rows traced under `name`, as premultiplied RGBA floats (or as they were read)."""
    rows = {}
    for line in lines:
        m = re.search(r": %s (\d+):((?: [0-9A-F]{8})+)$" % name, line)
        if m:
            rows[int(m.group(1))] = [int(w, 16) for w in m.group(2).split()]
    if sorted(rows) != list(range(H)) or any(len(r) != W for r in rows.values()):
        return None
    words = np.array([rows[y] for y in range(H)], dtype=np.uint64)
    pic = np.stack([(words >> 16) & 255, (words >> 8) & 255, words & 255, words >> 24], axis=-1).astype(np.float64)
    return pic if straight else premultiply(pic)


def compare(got, expected, name, failures, slack=0):
    if got is None:
        failures.append("%s: the movie traced no full picture" % name)
        return
    diff = np.abs(got - expected)
    limit = np.array([2, 2, 2, 1]) + slack
    worst = (diff - limit).max()
    print("%s: within %.1f steps (colour), %.1f (alpha)" % (name, diff[..., :3].max(), diff[..., 3].max()))
    if worst > 0:
        y, x, c = np.unravel_index((diff - limit).argmax(), diff.shape)
        failures.append("%s: %.1f steps off at (%d, %d), channel %d: %s, expected %s" % (name, diff[y, x, c], x, y, c, got[y, x], expected[y, x]))


def check_glow(lines, source, failures):
    compare(traced(lines, "glow"), glow(source, (255, 0, 0), 5), "red glow", failures)
    # Where only the glow shows and it is clearly seen, getPixel32 gives straight red: a colour
    # left premultiplied would read about as dark as the alpha is faint.
    read = traced(lines, "glow", straight=True)
    if read is not None:
        halo = (source[..., 3] == 0) & (read[..., 3] >= 0x30)
        off = np.abs(read[halo][:, :3] - [255, 0, 0]).max() if halo.any() else 255
        print("red glow read straight: %d pixels, within %.1f steps" % (halo.sum(), off))
        if off > 2:
            failures.append("red glow: half-transparent pixels are %.1f steps off straight red" % off)


def main():
    lines_path, frame_path, failed = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(lines_path) as f:
        lines = [line.rstrip("\n") for line in f]
    gen = Generator()
    source = picture(gen)
    failures = []
    blurred = blur_box(source, 5, 5)
    compare(traced(lines, "blur"), blurred, "blur 5 x 5", failures)
    compare(traced(lines, "blur2"), blur_box(source, 4, 6, 2), "blur 4 x 6 quality 2", failures, slack=1)
    compare(traced(lines, "blur3"), blur_box(source, 9, 7), "blur 9 x 7", failures)
    compare(traced(lines, "matrix"), color_matrix(source), "colour matrix", failures)

    own = picture(gen)
    expected_own = premultiply(own)
    bx, by, bw, bh = BLOCK
    region = own[by:by + bh, bx:bx + bw]
    expected_own[by - 2:by - 2 + bh, bx - 4:bx - 4 + bw] = color_matrix(region)
    compare(traced(lines, "self"), expected_own, "colour matrix onto its source", failures)

    if "--without-back-end" not in sys.argv[4:]:
        check_glow(lines, source, failures)

    frame = np.fromfile(frame_path, dtype=np.uint8)
    frame = frame.reshape(300, frame.size // (300 * 4), 4)
    sx, sy = SHOW
    shown = frame[sy:sy + H, sx:sx + W, :3].astype(np.float64)
    over_white = blurred[..., :3] + (255 - blurred[..., 3:4])
    diff = np.abs(shown - over_white)
    print("shown blur: within %.1f steps" % diff.max())
    if diff.max() > 3:
        y, x, _ = np.unravel_index(diff.argmax(), diff.shape)
        failures.append("shown blur: %.1f steps off at (%d, %d): %s, expected %s" % (diff.max(), sx + x, sy + y, shown[y, x], over_white[y, x]))

    if failures:
        print("\n".join(failures))
        try:
            from PIL import Image

            Image.fromarray(frame[:, :, :3]).save(failed)
        except ImportError:
            pass
        sys.exit(1)


if __name__ == "__main__":
    main()
