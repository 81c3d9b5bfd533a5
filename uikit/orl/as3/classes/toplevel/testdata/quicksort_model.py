#!/usr/bin/env python3
"""Expected orders of Array's sort, from two independent sources.

Where the keys are distinct the order is total and Python's own sorted() decides it: UTF-8 bytes
for the default order, ASCII-lowered bytes for CASEINSENSITIVE, UTF-16 code units for bit 1024,
numeric value for NUMERIC. Where keys tie, are NaN, or a compare function contradicts itself, the
order is the one of the sort's own algorithm, transcribed here: a median-of-three quicksort over
at most 40 pending ranges, insertion below 10 items, stopping where a scan runs off the items.

Prints, per case:
  case KIND OPTIONS      KIND: str, int, num or fn (sorted by the compare function below)
  in TOKEN ...           the array's elements
  out TOKEN ... | null   the receiver after the sort, or with bit 8 the index array
Tokens: i<int>, d<float.hex()>, dnan, s<hex of the UTF-8 bytes>.
Usage: quicksort_model.py SEED CASES
"""
import math
import random
import sys

CASEINSENSITIVE, DESCENDING, UNIQUESORT, RETURNINDEXEDARRAY, NUMERIC, COLLATE = 1, 2, 4, 8, 16, 1024


def quicksort(items, before):
    """The sort's algorithm on a list, in place; False when a scan ran off the items."""
    start, end = 0, len(items)
    pending = []
    while True:
        while end - start >= 10:
            mid = start + (end - start) // 2
            items[start], items[mid] = items[mid], items[start]
            i, j = start + 1, end - 1
            if before(items[j], items[i]):
                items[i], items[j] = items[j], items[i]
            if before(items[start], items[i]):
                items[start], items[i] = items[i], items[start]
            if before(items[j], items[start]):
                items[start], items[j] = items[j], items[start]
            pivot = items[start]
            while True:
                while True:
                    i += 1
                    if i >= end:
                        return False
                    if not before(items[i], pivot):
                        break
                while True:
                    j -= 1
                    if j < 0:
                        return False
                    if not before(pivot, items[j]):
                        break
                if j < i:
                    break
                items[i], items[j] = items[j], items[i]
            items[start], items[j] = items[j], items[start]
            later, now = (i, end), (start, j)
            if j - start > end - i:
                later, now = now, later
            if len(pending) == 40:
                return False
            pending.append(later)
            start, end = now
        for k in range(start + 1, end):
            m = k - 1
            while m >= start and before(items[m + 1], items[m]):
                items[m], items[m + 1] = items[m + 1], items[m]
                m -= 1
        if not pending:
            return True
        start, end = pending.pop()


def compare_function(x, y):
    """The contradicting compare function the test also defines natively."""
    return (x * 7 + y * 3) % 5 - 2


def mapped(answer):
    """A compare function's answer as the sort reads it: +0 and NaN put x after y."""
    if answer != answer or answer > 0 or (answer == 0 and math.copysign(1, answer) > 0):
        return 1
    return -1


def ascii_lower(b):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in b)


def string_key(options):
    if options & COLLATE:
        return lambda s: s.encode("utf-16-be")  # big-endian bytes order as the code units do
    if options & CASEINSENSITIVE:
        return lambda s: ascii_lower(s.encode("utf-8"))
    return lambda s: s.encode("utf-8")


def model_order(kind, values, options):
    """(value, index) pairs in the order the transcribed sort leaves them, or None for a failed
    uniqueness check."""
    items = list(zip(values, range(len(values))))
    descending = bool(options & DESCENDING)
    if kind == "fn":
        def order(x, y):
            return mapped(compare_function(y[0], x[0]) if descending else compare_function(x[0], y[0]))
        before = lambda x, y: order(x, y) < 0
        equal = lambda x, y: False
    elif kind in ("int", "num") and options & NUMERIC:
        before = (lambda x, y: x[0] > y[0]) if descending else (lambda x, y: x[0] < y[0])
        equal = lambda x, y: x[0] == y[0]
    else:
        key = string_key(options)
        def order(x, y):
            a, b = key(x[0]), key(y[0])
            r = (a > b) - (a < b)
            return -r if descending else r
        before = lambda x, y: order(x, y) < 0
        equal = lambda x, y: order(x, y) == 0
    quicksort(items, before)
    if options & UNIQUESORT and any(equal(items[k - 1], items[k]) for k in range(1, len(items))):
        return None
    return items


def token(kind, v):
    if kind == "str":
        return "s" + v.encode("utf-8").hex()
    if kind == "num":
        return "dnan" if v != v else "d" + float(v).hex()
    return "i%d" % v


ALPHABET = "abcXYZ_09 \u00e9\u00c9\u00df\u4e2d\u6587\uff21\U0001f600\U00010348"


def random_string(rng):
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randrange(0, 6)))


def distinct(rng, make, n, key=lambda v: v):
    seen, out = set(), []
    while len(out) < n:
        v = make()
        if key(v) not in seen:
            seen.add(key(v))
            out.append(v)
    return out


def main():
    seed, cases = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    out = []

    def emit(kind, options, values, result):
        out.append("case %s %d" % (kind, options))
        out.append(" ".join(["in"] + [token(kind, v) for v in values]))
        if result is None:
            out.append("out null")
        elif options & RETURNINDEXEDARRAY:
            out.append(" ".join(["out"] + ["i%d" % i for _, i in result]))
        else:
            out.append(" ".join(["out"] + [token(kind, v) for v, _ in result]))

    for _ in range(cases):
        n = rng.choice([0, 1, 2, 5, 9, 10, 11, 25, 60, 200])
        # Total orders: Python's sorted() is the oracle.
        options = rng.choice([0, DESCENDING, COLLATE, COLLATE | DESCENDING, RETURNINDEXEDARRAY, CASEINSENSITIVE,
                              CASEINSENSITIVE | DESCENDING])
        key = string_key(options)
        strings = distinct(rng, lambda: random_string(rng), n, key)
        order = sorted(range(n), key=lambda i: key(strings[i]), reverse=bool(options & DESCENDING))
        emit("str", options, strings, [(strings[i], i) for i in order])

        options = rng.choice([NUMERIC, NUMERIC | DESCENDING, NUMERIC | RETURNINDEXEDARRAY, 0, UNIQUESORT | NUMERIC])
        ints = distinct(rng, lambda: rng.randrange(-2**31, 2**31), n)
        if options & NUMERIC:
            order = sorted(range(n), key=lambda i: ints[i], reverse=bool(options & DESCENDING))
        else:
            order = sorted(range(n), key=lambda i: str(ints[i]).encode())
        emit("int", options, ints, [(ints[i], i) for i in order])

        options = rng.choice([NUMERIC, NUMERIC | DESCENDING])
        numbers = distinct(rng, lambda: rng.choice([rng.uniform(-1e6, 1e6), rng.uniform(-1, 1) * 1e-300,
                                                    rng.choice([math.inf, -math.inf, 0.0])]), n)
        order = sorted(range(n), key=lambda i: numbers[i], reverse=bool(options & DESCENDING))
        emit("num", options, numbers, [(numbers[i], i) for i in order])

        # Ties, NaN, contradictions and uniqueness: the transcribed algorithm is the oracle. The
        # index arrays tell tied elements apart.
        ties = [rng.randrange(0, 4) for _ in range(n)]
        options = rng.choice([NUMERIC, NUMERIC | DESCENDING]) | RETURNINDEXEDARRAY
        emit("int", options, ties, model_order("int", ties, options))
        emit("int", NUMERIC | UNIQUESORT, ties, model_order("int", ties, NUMERIC | UNIQUESORT))
        nans = [rng.choice([math.nan, float(rng.randrange(-5, 5))]) for _ in range(n)]
        emit("num", NUMERIC | RETURNINDEXEDARRAY, nans, model_order("num", nans, NUMERIC | RETURNINDEXEDARRAY))
        cased = [rng.choice(["a", "A", "b", "B", "ab", "Ab"]) for _ in range(n)]
        options = rng.choice([CASEINSENSITIVE, CASEINSENSITIVE | UNIQUESORT, 0]) | RETURNINDEXEDARRAY
        emit("str", options, cased, model_order("str", cased, options))
        small = [rng.randrange(0, 50) for _ in range(n)]
        options = rng.choice([0, DESCENDING]) | RETURNINDEXEDARRAY
        emit("fn", options, small, model_order("fn", small, options))
    print("\n".join(out))


if __name__ == "__main__":
    main()
