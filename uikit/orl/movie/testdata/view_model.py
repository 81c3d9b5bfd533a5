#!/usr/bin/env python3
"""Expected numbers of the movie tests, in float32 as the movie computes them.

frame: the frame clock at 12 frames a second: what is left of 0.2 s after one frame (fmod) and
after two frames (subtraction), and the fraction of a frame that 0.01 s is.
view: the show-all placement of a 550 x 400 pixel stage in a 1100 x 400 viewport: the visible
frame in twips and the two rows of the twips-to-pixels view matrix.
"""
import numpy as np

f = np.float32
interval = f(1) / f(12)
print("frame fmod", repr(float(np.fmod(f(0.2), interval))))
print("frame subtract", repr(float((f(0.2) - interval) - interval)))
print("frame fraction", repr(float(f(0.01) / interval)))

F, G = f(11000), f(8000)                 # stage in twips
H, I = f(1100 * 20), f(400 * 20)         # viewport in twips
aspect = f(1)
g = H * aspect
if I / G > g / F:                        # the whole width shows
    h = F * I / g
    top = G / f(2) - h / f(2)
    frame = (f(0), top, F, top + h)
else:                                    # the whole height shows
    w = g * G / I
    left = F / f(2) - w / f(2)
    frame = (left, f(0), left + w, G)
sx = f(1100) / (frame[2] - frame[0])
sy = f(400) / (frame[3] - frame[1])
print("view frame", *(repr(float(v)) for v in frame))
print("view row0", repr(float(sx)), 0.0, 0.0, repr(float(-frame[0] * sx)))
print("view row1", 0.0, repr(float(sy)), 0.0, repr(float(-frame[1] * sy)))
