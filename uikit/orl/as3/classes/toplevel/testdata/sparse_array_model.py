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

With "methods" first (sparse_array_model.py methods SEED SEQUENCES STEPS), the sequences call
Array's methods on arrays with holes and keys up to 2^32 - 2, built by set and resize:

  call NAME ARG ...           ARG: i<int>, u (undefined), [LENGTH;I:V;...] (an array)
  result u | result v N | result a LENGTH I:V ...
  state LENGTH I:V ...

Starts and counts are ints as the methods convert them (a negative splice count removes nothing); every index is counted in 64
bits, so lengths from 2^31 up count forward; an index found at 2^31 or above is a Number.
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


def int32(v):
    v &= 0xFFFFFFFF
    return v - 2**32 if v >= 2**31 else v


def methods_main(seed, sequences, steps):
    rng = random.Random(seed)
    out = []
    counter = [1000]

    def value():
        counter[0] += 1
        return counter[0]

    def show(length, model):
        return " ".join([str(length)] + [f"{k}:{v}" for k, v in sorted(model.items())])

    def first_hole(model, start, end):
        i = start
        for k in sorted(k for k in model if k >= start):
            if k != i:
                break
            i += 1
        return i if i < end else -1

    def last_hole(model, start):
        i = start
        for k in sorted((k for k in model if k <= start), reverse=True):
            if k != i:
                break
            i -= 1
        return i

    for _ in range(sequences):
        model, length = {}, 0
        out.append("seq")
        for _ in range(steps):
            def index():
                pick = rng.random()
                if pick < 0.5:
                    return rng.randrange(0, 12)
                if pick < 0.7:
                    return min(max(0, length + rng.randrange(-3, 3)), MAX_LENGTH - 1)
                if pick < 0.85:
                    return MAX_LENGTH - 1 - rng.randrange(0, 4)
                return rng.randrange(0, MAX_LENGTH)

            def start_arg():
                pick = rng.random()
                if pick < 0.6:
                    return rng.randrange(-length - 3, length + 3) if length < 2**20 else rng.randrange(-20, 20)
                return rng.choice([-2**31, 2**31 - 1, rng.randrange(-2**31, 2**31)])

            op = rng.choice(["set", "set", "resize", "pop", "push", "shift", "unshift", "splice", "splice", "slice",
                             "concat", "indexOf", "lastIndexOf", "reverse"])
            if op == "set":
                i, v = index(), value()
                out.append(f"set {i} {v}")
                model[i] = v
                length = max(length, i + 1)
                out.append("state " + show(length, model))
                continue
            if op == "resize":
                n = rng.choice([MAX_LENGTH, index(), rng.randrange(0, 20)])
                out.append(f"resize {n}")
                model = {k: v for k, v in model.items() if k < n}
                length = n
                out.append("state " + show(length, model))
                continue
            args, result = [], "result u"
            if op == "pop":
                if length:
                    v = model.pop(length - 1, None)
                    length -= 1
                    result = "result u" if v is None else f"result v {v}"
            elif op == "shift":
                if length:
                    v = model.get(0)
                    model = {k - 1: val for k, val in model.items() if k >= 1}
                    length -= 1
                    result = "result u" if v is None else f"result v {v}"
            elif op in ("push", "unshift"):
                values = [value() for _ in range(rng.randrange(0, 3))]
                args = [f"i{v}" for v in values]
                if length + len(values) > MAX_LENGTH:
                    continue  # refused with RangeError 1005: the rows keep to what fits
                if op == "push":
                    for j, v in enumerate(values):
                        model[length + j] = v
                else:
                    model = {k + len(values): val for k, val in model.items()}
                    for j, v in enumerate(values):
                        model[j] = v
                length += len(values)
                result = f"result v {length}"
            elif op == "reverse":
                model = {length - 1 - k: val for k, val in model.items()}
                result = "result a " + show(length, model)
            elif op == "slice":
                s, e = start_arg(), rng.choice([start_arg(), 16777215])
                args = [f"i{s}", f"i{e}"]
                if s < 0:
                    s = max(s + length, 0)
                if e < 0:
                    e += length
                e = min(e, length)
                n = max(0, e - s)
                result = "result a " + show(n, {k - s: v for k, v in model.items() if s <= k < e})
            elif op == "splice":
                argc = rng.choice([0, 1, 2, 2, 3, 4])
                first = start_arg()
                count = rng.choice([0, 1, 2, 5, rng.randrange(0, 2**32)])
                inserted = [value() for _ in range(max(0, argc - 2))]
                if inserted and length + len(inserted) > MAX_LENGTH - 8:
                    continue
                args = ([f"i{first}"] if argc > 0 else []) + ([f"i{count}"] if argc > 1 else []) + [f"i{v}" for v in inserted]
                start = first if argc > 0 else 0
                if start < 0:
                    start = max(start + length, 0)
                # The count reaches the method as an int (from 2^31 up, a negative one); a negative
                # count removes nothing.
                if count >= 2**31:
                    count -= 2**32
                if argc < 2:
                    count = length - start
                n = max(0, min(count, length - start))
                removed = {k - start: v for k, v in model.items() if start <= k < start + n}
                model = {(k - n if k >= start + n else k): v for k, v in model.items() if not start <= k < start + n}
                length -= n
                result = "result a " + show(n, removed)
                if inserted:
                    at = min(start, length)
                    model = {(k + len(inserted) if k >= at else k): v for k, v in model.items()}
                    for j, v in enumerate(inserted):
                        model[at + j] = v
                    length += len(inserted)
            elif op == "concat":
                other_length = rng.randrange(0, 6)
                other = {k: value() for k in range(other_length) if rng.random() < 0.7}
                if length + other_length > MAX_LENGTH:
                    continue
                args = ["[" + ";".join([str(other_length)] + [f"{k}:{v}" for k, v in sorted(other.items())]) + "]"]
                joined = dict(model)
                joined.update({length + k: v for k, v in other.items()})
                result = "result a " + show(length + other_length, joined)
            else:
                present = list(model.values())
                target = rng.choice(present + ["u"]) if present and rng.random() < 0.8 else rng.choice(["u", value()])
                args = ["u" if target == "u" else f"i{target}"]
                if rng.random() < 0.6:
                    args.append(f"i{start_arg()}")
                f = int(args[1][1:]) if len(args) > 1 else (0 if op == "indexOf" else 2**31 - 1)
                if f < 0:
                    f += length
                found = -1
                if op == "indexOf":
                    # A start before the first element searches from it.
                    f = max(f, 0)
                    if f < length:
                        if target == "u":
                            found = first_hole(model, f, length)
                        else:
                            keys = [k for k, v in model.items() if v == target and k >= f]
                            found = min(keys) if keys else -1
                else:
                    i = min(f, length - 1)
                    if i >= 0:
                        if target == "u":
                            found = last_hole(model, i)
                        else:
                            keys = [k for k, v in model.items() if v == target and k <= i]
                            found = max(keys) if keys else -1
                result = f"result v {found}"
            out.append(" ".join(["call", op] + args))
            out.append(result)
            out.append("state " + show(length, model))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "methods":
        methods_main(*(int(a) for a in sys.argv[2:5]))
    else:
        main()
