#!/usr/bin/env python3
# Compares the glyph blur with scipy's Gaussian filter. The cases file holds blocks of
#   w h rx ry allowed
#   <w*h input bytes>
#   <w*h blurred bytes>
# where rx, ry are the blur radii (sigma = radius / 2). Prints the largest difference per case
# and exits 1 when one passes its allowed levels, 77 without scipy.
import sys

try:
    import numpy as np
    from scipy.ndimage import gaussian_filter
except ImportError:
    print("scipy is not available")
    sys.exit(77)

words = open(sys.argv[1]).read().split()
pos = 0
bad = 0
while pos < len(words):
    w, h = int(words[pos]), int(words[pos + 1])
    rx, ry = float(words[pos + 2]), float(words[pos + 3])
    allowed = int(words[pos + 4])
    pos += 5
    src = np.array([int(v) for v in words[pos:pos + w * h]], dtype=np.float64).reshape(h, w)
    pos += w * h
    ours = np.array([int(v) for v in words[pos:pos + w * h]], dtype=np.float64).reshape(h, w)
    pos += w * h
    ref = gaussian_filter(src, sigma=(max(ry, 0.62) * 0.5, max(rx, 0.62) * 0.5), mode="constant", truncate=6.0)
    diff = np.abs(np.round(ref) - ours).max()
    print(f"{w}x{h} radii {rx},{ry}: largest difference {diff:.0f}")
    if diff > allowed:
        bad += 1
sys.exit(1 if bad else 0)
