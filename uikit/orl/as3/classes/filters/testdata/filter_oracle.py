"""Computes what haxe/filters/Main.hx draws from the filters' public definitions and compares the
kit's frame with it.

Usage: filter_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
FRAME.rgba holds the kit's frame as rows of RGBA bytes, top row first, on a white stage.

- Blurs: a blur of n pixels (n odd) is a box of n taps along each axis
  (scipy.ndimage.uniform_filter1d), on colours premultiplied by alpha with nothing outside the
  object; a blur under 32 square pixels runs one box over both axes, a wider one one axis at a
  time, once per quality. The result lies over white. Every pixel of the tile within 2 steps a
  channel, and 1 more for each pass after the first (each pass rounds to bytes).
- The displacement map moves each pixel of the object by (component - 128) x scale / 256 of the
  map's channel; within 2 steps where the lookup stays inside the object.
- The colour matrix maps each unpremultiplied colour by the 4 x 4 multipliers plus the offset / 255,
  clamped to 0..1; within 2 steps.
- Drop shadows: the blurred square's alpha moved by distance x (cos, sin) of the angle. These
  shadows hide their object and show only outside it, so the expected alpha is masked by the
  square as the frame is: the centroids of the two alphas agree within 0.5 pixel.
- The knocked-out glow surrounds its square evenly: its centroid is the square's centre.
The kit's fills may place a left edge a pixel early and a bottom edge a pixel late (a known offset
of the fills, not of the filters): the expected values allow either placement of each edge.
- The outer bevel at 45 degrees: its shadow colour lies down and right of its highlight colour.
On a difference writes the frame to FAILED.png and exits 1.
"""
import math
import sys

import numpy as np
from scipy import ndimage

BARS = [0xFF0000, 0x00C000, 0x2040FF]
MARGIN = 15


def bars_picture(early=0):
    """The three 10 x 40 bars, 5 pixels apart, premultiplied RGBA in 0..1, inside a transparent
    margin. The kit's fills may draw a left edge a pixel early and a bottom edge a pixel late (an
    offset of the fills, noted before, not of the filters): `early` picks one of the eight
    placements (bit 0 the first bar's left edge, bit 1 the others', bit 2 the bottom edges), and
    each tile is expected within the range of the eight results."""
    pic = np.zeros((40 + 2 * MARGIN, 40 + 2 * MARGIN, 4))
    bottom = MARGIN + 40 + (1 if early & 4 else 0)
    for i, c in enumerate(BARS):
        x = MARGIN + i * 15 - (1 if early & (2 if i else 1) else 0)
        pic[MARGIN:bottom, x:MARGIN + i * 15 + 10] = [((c >> 16) & 255) / 255, ((c >> 8) & 255) / 255, (c & 255) / 255, 1]
    return pic


def box(img, n, axes):
    for axis in axes:
        img = ndimage.uniform_filter1d(img, n, axis=axis, mode="constant", cval=0.0)
    return img


def blurred(n, quality, early):
    pic = bars_picture(early)
    if n * n < 32:
        for _ in range(quality):
            pic = box(pic, n, (0, 1))
    else:
        for _ in range(quality):
            pic = box(box(pic, n, (1,)), n, (0,))
    return pic


def over_white(pic):
    return (pic[..., :3] + (1 - pic[..., 3:4])) * 255


def color_matrix(m, early):
    m = np.array(m, dtype=np.float64).reshape(4, 5)
    pic = bars_picture(early)
    out = np.zeros_like(pic)
    inside = pic[..., 3] > 0
    c = np.clip(pic[inside] @ m[:, :4].T + m[:, 4] / 255, 0, 1)
    c[:, :3] *= c[:, 3:4]
    out[inside] = c
    return out


def displaced(shift, early):
    """The bars as a displacement map filter moves them: each pixel takes the colour `shift`
    pixels to its right (the map's red channel r with scale s moves the lookup by
    (r - 128) x s / 256). Only the columns whose lookup stays inside the object are compared (the
    modes differ outside)."""
    pic = bars_picture(early)
    out = np.zeros_like(pic)
    out[:, :-shift] = pic[:, shift:]
    return out


def compare(frame, make, x, y, tolerance, name, failures, columns=None):
    """The tile at (x, y) against the range of `make`(early) over the pictures' placements; with
    `columns`, only the object's columns from 0 to columns - 1."""
    made = np.array([make(early) for early in range(8)])
    if columns is not None:
        made = made[:, :, MARGIN:MARGIN + columns]
        x += MARGIN
    low, high = made.min(axis=0), made.max(axis=0)
    h, w = made.shape[1:3]
    top, left = y - MARGIN, x - MARGIN
    got = frame[top:top + h, left:left + w, :3].astype(np.float64)
    diff = np.maximum(low - got, got - high).clip(0)
    worst = diff.max()
    if worst > tolerance:
        yy, xx, _ = np.unravel_index(diff.argmax(), diff.shape)
        failures.append("%s: %.1f steps off at (%d, %d): %s for %s to %s" % (name, worst, left + xx, top + yy, got[yy, xx], low[yy, xx],
                                                                        high[yy, xx]))
    print("%s: within %.1f steps" % (name, worst))


def shadow_kernel_blur(mask, blur):
    """The shadow's blur of `blur` pixels: taps from -r to r by 1 with r = (trunc(blur) - 1) / 2, a
    half-pixel tap averaging two pixels (so an even blur is a box with halved end taps)."""
    n = int(blur)
    if n % 2:
        k = np.ones(n) / n
    else:
        k = np.ones(n + 1)
        k[0] = k[-1] = 0.5
        k /= n
    for axis in (0, 1):
        mask = ndimage.convolve1d(mask, k, axis=axis, mode="constant", cval=0.0)
    return mask


def centroid(weights):
    ys, xs = np.indices(weights.shape)
    total = weights.sum()
    return (xs * weights).sum() / total, (ys * weights).sum() / total


def check_shadow(frame, x, y, distance, angle, blur, name, failures):
    """The shadow's centroid against the expected one, for the square as placed or with the fills'
    one-pixel placement (left edge early, bottom edge late); either must agree within 0.5 px."""
    size, pad = 40, 20
    a = math.radians(angle)
    dx, dy = distance * math.cos(a), distance * math.sin(a)
    region = 1 - frame[y - pad:y + size + pad, x - pad:x + size + pad, :3].astype(np.float64).mean(axis=2) / 255
    best = None
    for widened in (0, 1):
        square = np.zeros(region.shape)
        square[pad:pad + size + widened, pad - widened:pad + size] = 1
        expected = ndimage.shift(shadow_kernel_blur(square, blur), (dy, dx), order=1, mode="constant", cval=0.0) * (1 - square)
        (ex, ey), (gx, gy) = centroid(expected), centroid(region * (1 - square))
        off = max(abs(ex - gx), abs(ey - gy))
        if best is None or off < best[0]:
            best = (off, gx - pad, gy - pad, ex - pad, ey - pad)
    off, gx, gy, ex, ey = best
    print("%s: centroid (%.2f, %.2f), expected (%.2f, %.2f)" % (name, gx, gy, ex, ey))
    if off > 0.5:
        failures.append("%s: the shadow's centroid (%.2f, %.2f) is not at (%.2f, %.2f)" % (name, gx, gy, ex, ey))


def main():
    path, width, height, failed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    frame = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)
    failures = []
    for x, n, quality in [(20, 5, 1), (100, 9, 1), (180, 9, 2), (260, 9, 3)]:
        compare(frame, lambda early: over_white(blurred(n, quality, early)), x, 20, 2 + (quality - 1), "blur %d quality %d" % (n, quality), failures)
    matrix = [0.5, 0.25, 0, 0, 20, 0, 1, 0, 0, -10, 0.2, 0.2, 0.2, 0, 0, 0, 0, 0, 1, 0]
    compare(frame, lambda early: over_white(color_matrix(matrix, early)), 330, 20, 2, "colour matrix", failures)

    for i, mode in enumerate(["wrap", "clamp", "ignore", "color"]):
        compare(frame, lambda early: over_white(displaced(8, early)), 20 + 80 * i, 230, 2, "displacement " + mode, failures, columns=32)

    check_shadow(frame, 20, 150, 10, 30, 4, "drop shadow 10 at 30", failures)
    check_shadow(frame, 110, 150, 8, 120, 2, "drop shadow 8 at 120", failures)

    # The glow: blue over white lowers red and green alike.
    pad = 20
    region = frame[150 - pad:190 + pad, 200 - pad:240 + pad, :3].astype(np.float64)
    gx, gy = centroid(1 - region[..., 0] / 255)
    print("glow: centroid (%.2f, %.2f)" % (gx - pad, gy - pad))
    # (19, 20) with the fills' placement, (19.5, 19.5) without.
    if abs(gx - pad - 19.25) > 0.75 or abs(gy - pad - 19.75) > 0.75:
        failures.append("glow: centroid (%.2f, %.2f), not the square's centre" % (gx - pad, gy - pad))

    # The bevel: red highlight, blue shadow; the shadow's centroid lies at 45 degrees from the
    # highlight's.
    region = frame[150 - pad:190 + pad, 300 - pad:340 + pad, :3].astype(np.float64)
    red = np.clip(region[..., 0] - region[..., 2], 0, None)
    blue = np.clip(region[..., 2] - region[..., 0], 0, None)
    (rx, ry), (bx, by) = centroid(red), centroid(blue)
    direction = math.degrees(math.atan2(by - ry, bx - rx))
    print("bevel: shadow from highlight at %.1f degrees" % direction)
    if abs(direction - 45) > 10:
        failures.append("bevel: the shadow lies at %.1f degrees from the highlight, not 45" % direction)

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
