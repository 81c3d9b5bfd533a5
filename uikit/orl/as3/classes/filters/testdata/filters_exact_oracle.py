"""Computes what haxe/filters_exact/Main.hx draws from the filters' public definitions and compares
the kit's frame with it, pixel by pixel.

Usage: filters_exact_oracle.py FRAME.rgba WIDTH HEIGHT FAILED.png
FRAME.rgba holds the kit's frame as rows of RGBA bytes, top row first, on a white stage.

- Displacement map (ActionScript 3's DisplacementMapFilter): the pixel at (x, y) of the filtered
  area takes the area's colour at (x + dx, y + dy), dx = (cx - 128) x scaleX / 256 with cx the
  map's componentX channel (red 1, green 2, blue 4, alpha 8), dy likewise. The area is the
  object's bounds reaching half of |scaleX| further right and half of |scaleY| further down (the
  filter's reach, where a move can bring colour). A lookup past the area wraps to the other side
  (wrap), is clamped to the edge (clamp), keeps the pixel's own colour (ignore) or takes the
  filter's colour and alpha (color). A fractional move is read either from the nearest pixel or
  between the two nearest: both are accepted.
- Blurs: a blur of n pixels is n taps along each axis, an even n sampling between pixels (its end
  taps weigh half); a blur under 32 square pixels runs that box over both axes once per quality.
- Drop shadow: the square's alpha under the blur, moved by distance x (cos, sin) of the angle, in
  the shadow's colour. hideObject draws the shadow alone, also where the object is; knockout draws
  it only where the object is not.
Every object's edges are where the movie puts them: a fill covers its own pixels and no more (an
anti-aliased fringe drawn whole would add one at the left and bottom edges).
On a difference writes the frame to FAILED.png and exits 1.
"""
import math
import sys

import numpy as np
from scipy import ndimage

BARS = [0xFF0000, 0x00C000, 0x2040FF]


def bars(margin=0, width=40, height=40):
    """The three 10 x 40 bars, 5 pixels apart, premultiplied RGBA in 0..1, in a picture of width x
    height plus `margin` on every side."""
    pic = np.zeros((height + 2 * margin, width + 2 * margin, 4))
    for i, c in enumerate(BARS):
        pic[margin:margin + 40, margin + i * 15:margin + i * 15 + 10] = \
            [((c >> 16) & 255) / 255, ((c >> 8) & 255) / 255, (c & 255) / 255, 1]
    return pic


def pad(pic, margin):
    out = np.zeros((pic.shape[0] + 2 * margin, pic.shape[1] + 2 * margin, 4))
    out[margin:margin + pic.shape[0], margin:margin + pic.shape[1]] = pic
    return out


def over_white(pic):
    return (pic[..., :3] + (1 - pic[..., 3:4])) * 255


def channel(color, component):
    """The map's channel named by a component code, of an opaque map's 0xRRGGBB colour."""
    return {1: (color >> 16) & 255, 2: (color >> 8) & 255, 4: color & 255, 8: 255}[component]


def sample(pic, u, v, linear):
    """The picture at pixel coordinates (u, v) (pixel centres at whole numbers), within it."""
    h, w = pic.shape[:2]
    if not linear:
        return pic[int(np.clip(np.floor(v + 0.5), 0, h - 1)), int(np.clip(np.floor(u + 0.5), 0, w - 1))]
    u, v = np.clip(u, 0, w - 1), np.clip(v, 0, h - 1)
    x0, y0 = int(np.floor(u)), int(np.floor(v))
    x1, y1 = min(x0 + 1, w - 1), min(y0 + 1, h - 1)
    fx, fy = u - x0, v - y0
    top = pic[y0, x0] * (1 - fx) + pic[y0, x1] * fx
    bottom = pic[y1, x0] * (1 - fx) + pic[y1, x1] * fx
    return top * (1 - fy) + bottom * fy


def displaced(dx, dy, width, height, mode, linear):
    """The filtered area (width x height, the object at its top-left corner)."""
    pic = bars(0, width, height)
    out = np.zeros_like(pic)
    h, w = pic.shape[:2]
    for y in range(h):
        for x in range(w):
            u, v = x + dx, y + dy
            # Past the bounds: the lookup's centre leaves the object's area.
            outside = u + 0.5 < 0 or u + 0.5 > w or v + 0.5 < 0 or v + 0.5 > h
            if outside and mode == "wrap":
                u, v = (u + 0.5) % w - 0.5, (v + 0.5) % h - 0.5
            elif outside and mode == "ignore":
                u, v = x, y
            elif outside and mode == "color":
                out[y, x] = [1, 0, 1, 1]
                continue
            out[y, x] = sample(pic, u, v, linear)
    return out


def blurred(nx, ny, quality):
    def kernel(n):
        if n % 2:
            return np.ones(n) / n
        k = np.ones(n + 1)
        k[0] = k[-1] = 0.5
        return k / n

    margin = 3 * quality
    pic = bars(margin)
    for _ in range(quality):
        pic = ndimage.convolve1d(pic, kernel(nx), axis=1, mode="constant", cval=0.0)
        pic = ndimage.convolve1d(pic, kernel(ny), axis=0, mode="constant", cval=0.0)
    return pic, margin


def shadow(hide, knockout):
    """Over white: the red shadow of the 40 x 40 black square (blur 4, distance 10 at 45 degrees)
    with the object hidden or knocked out; with a margin of 20."""
    margin = 20
    square = np.zeros((80, 80))
    square[margin:margin + 40, margin:margin + 40] = 1
    k = np.array([0.5, 1, 1, 1, 0.5]) / 4
    alpha = ndimage.convolve1d(ndimage.convolve1d(square, k, axis=0, mode="constant"), k, axis=1, mode="constant")
    d = 10 * math.cos(math.radians(45))
    alpha = ndimage.shift(alpha, (d, d), order=1, mode="constant", cval=0.0)
    if knockout:
        alpha = alpha * (1 - square)
    pic = np.zeros((80, 80, 4))
    pic[..., 0] = alpha
    pic[..., 3] = alpha
    if not hide and not knockout:
        pic[square > 0] = [0, 0, 0, 1]
    return pic, margin


def compare(frame, candidates, x, y, margin, tolerance, name, failures):
    """The frame's tile whose object corner is (x, y) against the range of the candidate pictures
    (each with `margin` pixels around the object)."""
    made = np.array([over_white(c) for c in candidates])
    low, high = made.min(axis=0), made.max(axis=0)
    h, w = made.shape[1:3]
    got = frame[y - margin:y - margin + h, x - margin:x - margin + w, :3].astype(np.float64)
    diff = np.maximum(low - got, got - high).clip(0)
    worst = diff.max()
    if worst > tolerance:
        yy, xx, _ = np.unravel_index(diff.argmax(), diff.shape)
        failures.append("%s: %.1f steps off at (%d, %d) of the tile: %s for %s to %s" %
                        (name, worst, xx - margin, yy - margin, got[yy, xx], low[yy, xx], high[yy, xx]))
    print("%s: within %.1f steps" % (name, worst))


def main():
    path, width, height, failed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    frame = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)
    failures = []

    tiles = []
    modes = ["wrap", "clamp", "ignore", "color"]
    values = [0, 64, 128, 255]
    for i in range(16):
        tiles.append(((values[i % 4] << 16) | 0x8080, 1, 2, 32, 0, modes[i // 4], 5 + 60 * (i % 6), 5 + 45 * (i // 6)))
    tiles += [(0x40C0C0, 4, 1, 32, 32, "clamp", 5, 140), (0x00FF40, 2, 4, 16, 32, "color", 65, 140),
              (0x808080, 8, 2, 16, 16, "wrap", 125, 140)]
    for color, cx, cy, sx, sy, mode, x, y in tiles:
        dx = (channel(color, cx) - 128) * sx / 256
        dy = (channel(color, cy) - 128) * sy / 256
        w, h = 40 + abs(sx) // 2, 40 + abs(sy) // 2
        candidates = [pad(displaced(dx, dy, w, h, mode, linear), 2) for linear in (False, True)]
        compare(frame, candidates, x, y, 2, 3, "displacement %s, map %06X, components %d, %d" % (mode, color, cx, cy), failures)

    for nx, ny, quality, x in [(5, 5, 2, 200), (4, 6, 3, 290)]:
        pics = [blurred(nx, ny, quality)]
        compare(frame, [p for p, _ in pics], x, 150, pics[0][1], 2 + quality, "blur %d x %d quality %d" % (nx, ny, quality), failures)

    for hide, knockout, x in [(True, False, 30), (False, True, 130)]:
        pics = [shadow(hide, knockout)]
        compare(frame, [p for p, _ in pics], x, 230, pics[0][1], 8, "drop shadow, " + ("object hidden" if hide else "knocked out"),
                failures)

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
