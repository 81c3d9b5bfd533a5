#!/usr/bin/env python3
"""An independent model of the one-bit block allocator, checked against a trace of the real one.

Rules modelled (from the allocator's description, not its code):
- sizes count in granules of 2**shift bytes; a request takes ceil(max(bytes, 32) / granule);
- an allocation takes the best-fitting free block (the smallest that holds it); a remainder of
  32 bytes or more becomes a free block after the allocation, a smaller one stays with it;
- an allocated block has the bits of its first and last granule set, every other bit is clear;
- a freed block merges with free neighbours, so no two free blocks touch;
- a free block carries a tag at both ends: its size in granules up to 64, else 65 and the
  64-bit size at both ends.
With "H 1" the heap gives a page back as soon as its last block is freed, and adds a page only
when no free block of any page fits.

The trace (written by the test):
  G shift          H 0|1
  N page granules  a page added (before the allocation that needed it)
  A bytes page g   an allocation at granule g of page (page -1: refused)
  F page g bytes   a free of the block at granule g, with the size it was asked for
  R page           a page given back
  S ... E          the state after the step: P page hexbitmap, then L page g size tag endtag
                   size64 endsize64 for each free block in address order
Prints "ok" or the first disagreement, and exits 1 on one.
"""
import sys


class Fail(Exception):
    pass


def main(path):
    shift = 4
    releases = False
    pages = {}  # page -> {"n": granules, "free": {g: size}, "live": {g: size}}
    just_added = None
    step = 0
    lines = open(path).read().split("\n")
    i = 0

    def wanted(nbytes):
        granule = 1 << shift
        return (max(nbytes, 32) + granule - 1) // granule

    def fits(n, skip=None):
        sizes = [s for p, m in pages.items() if p != skip for s in m["free"].values() if s >= n]
        return min(sizes) if sizes else None

    while i < len(lines):
        line = lines[i]
        i += 1
        if not line:
            continue
        f = line.split()
        op = f[0]
        if op == "G":
            shift = int(f[1])
        elif op == "H":
            releases = f[1] == "1"
        elif op == "N":
            page, n = f[1], int(f[2])
            if page in pages:
                raise Fail("step %d: page %s added twice" % (step, page))
            pages[page] = {"n": n, "free": {0: n}, "live": {}}
            just_added = page
        elif op == "A":
            step += 1
            nbytes, page, g = int(f[1]), f[2], int(f[3])
            n = wanted(nbytes)
            if page == "-1":
                if fits(n) is not None:
                    raise Fail("step %d: refused %d granules though a free block fits" % (step, n))
                just_added = None
                continue
            if just_added is not None:
                if page != just_added:
                    raise Fail("step %d: a page was added but the block came from another" % step)
                if fits(n, skip=page) is not None:
                    raise Fail("step %d: a page was added though a free block fitted" % step)
            just_added = None
            m = pages.get(page)
            if m is None or g not in m["free"]:
                raise Fail("step %d: block at %s:%d is not a free block's start" % (step, page, g))
            size = m["free"][g]
            best = fits(n)
            if size < n or size != best:
                raise Fail("step %d: took a block of %d granules for %d, the best fit is %s" % (step, size, n, best))
            del m["free"][g]
            rest = size - n
            if (rest << shift) >= 32:
                m["free"][g + n] = rest
                m["live"][g] = n
            else:
                m["live"][g] = size
        elif op == "F":
            step += 1
            page, g = f[1], int(f[2])
            m = pages[page]
            size = m["live"].pop(g)
            start, end = g, g + size
            for s, sz in list(m["free"].items()):
                if s + sz == start:
                    del m["free"][s]
                    start = s
                    break
            if end in m["free"]:
                end += m["free"].pop(end)
            m["free"][start] = end - start
        elif op == "R":
            page = f[1]
            m = pages.pop(page, None)
            if m is None or m["live"] or m["free"] != {0: m["n"]}:
                raise Fail("step %d: page %s given back while in use" % (step, page))
        elif op == "S":
            if releases:
                for p, m in pages.items():
                    if not m["live"]:
                        raise Fail("step %d: page %s holds no block but was kept" % (step, p))
            seen = {}
            bitmaps = {}
            while lines[i] != "E":
                f = lines[i].split()
                i += 1
                if f[0] == "P":
                    bitmaps[f[1]] = bytes.fromhex(f[2])
                elif f[0] == "L":
                    seen.setdefault(f[1], []).append(tuple(int(x) for x in f[2:]))
            i += 1
            if set(bitmaps) != set(pages):
                raise Fail("step %d: pages %s, the model has %s" % (step, sorted(bitmaps), sorted(pages)))
            for p, m in pages.items():
                expect = bytearray((m["n"] + 31) // 32 * 4)
                for g, sz in m["live"].items():
                    for b in (g, g + sz - 1):
                        expect[b >> 3] |= 1 << (b & 7)
                spans = sorted(list(m["live"].items()) + list(m["free"].items()))
                for (g, sz), (h, _) in zip(spans, spans[1:]):
                    if g + sz > h:
                        raise Fail("step %d: blocks at %d and %d overlap" % (step, g, h))
                if spans and spans[-1][0] + spans[-1][1] > m["n"]:
                    raise Fail("step %d: a block runs past the page's end" % step)
                if bytes(expect) != bitmaps[p]:
                    raise Fail("step %d: bitmap of page %s differs" % (step, p))
                got = seen.get(p, [])
                want = []
                for g in sorted(m["free"]):
                    sz = m["free"][g]
                    tag = sz if sz <= 64 else 65
                    long_size = sz if sz > 64 else 0
                    want.append((g, sz, tag, tag, long_size, long_size))
                if got != want:
                    raise Fail("step %d: free blocks of page %s are %s, the model has %s" % (step, p, got[:6], want[:6]))
                for (g, sz, *_), (h, *_) in zip(got, got[1:]):
                    if g + sz == h:
                        raise Fail("step %d: free blocks %d and %d touch" % (step, g, h))
        else:
            raise Fail("unknown trace line %r" % line)
    print("ok %d steps" % step)


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Fail as e:
        print(e)
        sys.exit(1)
