#!/usr/bin/python3
"""numpy's side of BitmapData's histogram and threshold (bench/uikit_drawable_bench.cpp,
BM_NativeHistogram and BM_NativeThreshold) on a 2048 x 2048 image of 32-bit ARGB words:
  histogram  the four channels' 256-bin counts: np.bincount of each byte, minlength 256;
  threshold  every word whose red byte is below 0x80 becomes 0xFF00FF00, the rest copy the
             source: np.where of the masked compare (mask 0x00FF0000, threshold 0x00800000).
Prints the median of --repeat timings of each, in milliseconds, and checks that the threshold
result counts what a plain count of the red bytes says.
Usage: bench/peers/bitmap_vs_numpy.py [--repeat N]   (Debian's python3 with python3-numpy)"""
import argparse
import time

import numpy as np

SIDE = 2048


def median_ms(work, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1000.0)
    times.sort()
    return times[len(times) // 2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=15)
    args = parser.parse_args()
    rng = np.random.default_rng(1)
    words = rng.integers(0, 1 << 32, size=SIDE * SIDE, dtype=np.uint64).astype(np.uint32) | np.uint32(0x01000000)

    def histogram():
        return [np.bincount((words >> np.uint32(shift)) & np.uint32(0xFF), minlength=256) for shift in (16, 8, 0, 24)]

    def threshold():
        return np.where((words & np.uint32(0x00FF0000)) < np.uint32(0x00800000), np.uint32(0xFF00FF00), words)

    counts = histogram()
    assert all(int(c.sum()) == SIDE * SIDE for c in counts)
    changed = int(np.count_nonzero(threshold() == np.uint32(0xFF00FF00)))
    assert changed == int(counts[0][:0x80].sum()), "the threshold's count is the red bytes below 0x80"
    print(f"numpy histogram (4 x bincount) of {SIDE}x{SIDE}: {median_ms(histogram, args.repeat):.2f} ms")
    print(f"numpy threshold (masked where) of {SIDE}x{SIDE}: {median_ms(threshold, args.repeat):.2f} ms")


if __name__ == "__main__":
    main()
