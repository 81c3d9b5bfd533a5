#!/usr/bin/env python3
"""A model of Array element storage as a plain dict from index to value.

Prints random operation sequences and, after every step, the state the model expects:

  seq                         a new, empty array
  set I V | del S C K | resize N | push V | insert S C V | cut S C | reverse | next P
  state LENGTH I:V I:V ...    the length and every stored element, ascending
  cut LENGTH I:V ...          after cut: the array of removed positions
  next R                      after next: the first stored index above P, or -1

insert stores C consecutive values V, V+1, ...; push, insert and set beyond the largest length
change nothing, and so does resize beyond it. Holes are absent keys. Usage: sparse_array_model.py SEED SEQUENCES STEPS
"""
import random
import sys

MAX_LENGTH = 2**32 - 1


def main():
    seed, sequences, steps = (int(a) for a in sys.argv[1:4])
    rng = random.Random(seed)
    out = []
    counter = [1]

    def value():
        counter[0] += 1
        return counter[0]

    for _ in range(sequences):
        model = {}
        length = 0
        out.append("seq")

        def dense_end():
            n = 0
            while n in model:
                n += 1
            return n

        def index():
            pick = rng.random()
            if pick < 0.35:
                return rng.randrange(0, 12)
            if pick < 0.7:
                return max(0, dense_end() + rng.randrange(-3, 4))
            if pick < 0.8:
                return max(0, length + rng.randrange(-2, 3))
            if pick < 0.9:
                return MAX_LENGTH - 1 - rng.randrange(0, 4)
            return rng.randrange(0, MAX_LENGTH)

        def count():
            pick = rng.random()
            if pick < 0.8:
                return rng.randrange(0, 5)
            if pick < 0.9:
                return rng.randrange(5, 40)
            return rng.choice([MAX_LENGTH, 2**32, rng.randrange(0, MAX_LENGTH)])

        for _ in range(steps):
            op = rng.choice(["set", "set", "set", "del", "resize", "push", "push", "insert", "cut", "reverse", "next"])
            if op == "set":
                i, v = index(), value()
                out.append(f"set {i} {v}")
                if i < MAX_LENGTH:
                    model[i] = v
                    length = max(length, i + 1)
            elif op == "del":
                s, c, keep = index(), count(), rng.randrange(2)
                out.append(f"del {s} {c} {keep}")
                for k in [k for k in model if s <= k < s + c]:
                    del model[k]
                if not keep and s + c >= length and s < length:
                    length = s
            elif op == "resize":
                pick = rng.random()
                if pick < 0.15:
                    n = MAX_LENGTH
                elif pick < 0.3:
                    n = max(model) if model else 0
                else:
                    n = index()
                out.append(f"resize {n}")
                if n <= MAX_LENGTH:
                    model = {k: v for k, v in model.items() if k < n}
                    length = n
            elif op == "push":
                v = value()
                out.append(f"push {v}")
                if length < MAX_LENGTH:
                    model[length] = v
                    length += 1
            elif op == "insert":
                s, c, v = index(), rng.randrange(0, 4), value()
                counter[0] += c
                out.append(f"insert {s} {c} {v}")
                if c and length + c <= MAX_LENGTH:
                    s = min(s, length)
                    shifted = {(k + c if k >= s else k): val for k, val in model.items()}
                    for j in range(c):
                        shifted[s + j] = v + j
                    model = shifted
                    length += c
            elif op == "cut":
                s, c = index(), count()
                out.append(f"cut {s} {c}")
                removed = {}
                if c and s < length:
                    n = min(c, length - s)
                    removed = {k - s: val for k, val in model.items() if s <= k < s + n}
                    model = {(k - n if k >= s + n else k): val for k, val in model.items() if not s <= k < s + n}
                    length -= n
                    out.append("cut " + " ".join([str(n)] + [f"{k}:{val}" for k, val in sorted(removed.items())]))
                else:
                    out.append("cut 0")
            elif op == "reverse":
                out.append("reverse")
                model = {length - 1 - k: val for k, val in model.items()}
            else:
                p = rng.choice([-1, index()])
                out.append(f"next {p}")
                above = [k for k in model if k > p]
                out.append(f"next {min(above) if above else -1}")
            out.append("state " + " ".join([str(length)] + [f"{k}:{v}" for k, v in sorted(model.items())]))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
