#!/usr/bin/env python3
"""Checks decoded bitmap tags against Pillow and a numpy model of the premultiplied-alpha fix.

Usage: bitmap_model.py FOLDER. FOLDER/cases.txt has one line per case: KIND NAME W H CHANNELS.
NAME.out holds the kit's decoded rows (W x H x CHANNELS bytes). By kind:
  jpeg        NAME.jpg: the decode equals Pillow's within 1.
  jpeg_alpha  NAME.jpg and NAME.alpha: Pillow's RGB with the alpha plane, straightened.
  exact       NAME.src: the expected rows, byte for byte.
  straight    NAME.src: premultiplied RGBA rows, straightened by the model, byte for byte.
  png         NAME.png: Pillow's RGBA decode; opaque pixels exact, translucent ones within
              255 / alpha per channel, transparent ones not compared.
Exit 77 when Pillow or numpy is missing.
"""
import io
import sys

try:
    import numpy as np
    from PIL import Image
except ImportError:
    sys.exit(77)


def straighten(rgba):
    """The fix: alpha >= 16 scales each channel by 65280 // alpha; below, the 3x3 mean."""
    h, w, _ = rgba.shape
    src = rgba.astype(np.int64)
    pad = np.zeros((h + 2, w + 2, 4), np.int64)
    pad[1:-1, 1:-1] = src
    sums = np.zeros((h, w, 4), np.int64)
    for dy in range(3):
        for dx in range(3):
            sums += pad[dy:dy + h, dx:dx + w]
    a = src[..., 3]
    out = src.copy()
    table = np.array([65280] + [65280 // i for i in range(1, 256)], np.int64)
    strong = a >= 16
    clamped = np.minimum(src[..., :3], a[..., None])
    out[..., :3] = np.where(strong[..., None], (clamped * table[a][..., None]) >> 8, out[..., :3])
    weak = (~strong) & (sums[..., 3] > 0)
    s = np.maximum(sums[..., 3], 1)[..., None]
    mean = np.minimum(255, sums[..., :3] * 256 // s)
    out[..., :3] = np.where(weak[..., None], mean, out[..., :3])
    return out.astype(np.uint8)


def main(folder):
    failures = []
    for line in open(f"{folder}/cases.txt"):
        kind, name, w, h, ch = line.split()
        w, h, ch = int(w), int(h), int(ch)
        got = np.frombuffer(open(f"{folder}/{name}.out", "rb").read(), np.uint8).reshape(h, w, ch).astype(np.int64)
        if kind == "png":
            want = np.asarray(Image.open(f"{folder}/{name}.png").convert("RGBA"), np.int64)
            a = want[..., 3]
            tol = np.where(a == 255, 0, 255 // np.maximum(a, 1))[..., None]
            bad = (np.abs(got[..., :3] - want[..., :3]) > tol) & (a > 0)[..., None]
            if bad.any() or (got[..., 3] != a).any():
                failures.append(f"{name}: {int(bad.sum())} channels off Pillow, alpha equal {bool((got[..., 3] == a).all())}")
            continue
        if kind in ("jpeg", "jpeg_alpha"):
            rgb = np.asarray(Image.open(io.BytesIO(open(f"{folder}/{name}.jpg", "rb").read())).convert("RGB"), np.int64)
            if kind == "jpeg":
                diff = np.abs(got[..., :3] - rgb).max()
                if diff > 1:
                    failures.append(f"{name}: differs from Pillow by {diff}")
                continue
            alpha = np.frombuffer(open(f"{folder}/{name}.alpha", "rb").read(), np.uint8).reshape(h, w)
            want = straighten(np.dstack([rgb, alpha]).astype(np.uint8)).astype(np.int64)
            # One unit of premultiplied colour is 255 / alpha units once straightened.
            a = alpha.astype(np.int64)
            tol = np.where(a >= 16, 1 + 256 // np.maximum(a, 1), 255)[..., None]
            bad = np.abs(got[..., :3] - want[..., :3]) > tol
            if bad.any() or (got[..., 3] != a).any():
                failures.append(f"{name}: {int(bad.sum())} channels off the model, alpha equal {bool((got[..., 3] == a).all())}")
            continue
        src = np.frombuffer(open(f"{folder}/{name}.src", "rb").read(), np.uint8).reshape(h, w, ch)
        want = (src if kind == "exact" else straighten(src)).astype(np.int64)
        if (got != want).any():
            y, x, c = np.argwhere(got != want)[0]
            failures.append(f"{name}: pixel ({x}, {y}) channel {c} is {got[y, x, c]}, model {want[y, x, c]}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
