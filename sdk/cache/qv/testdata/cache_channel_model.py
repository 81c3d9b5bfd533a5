#!/usr/bin/env python3
"""A model of a point-cache channel's sample times, with plain lists, and random sequences of
time additions and sampling switches run through it.

Prints, per sequence, "S"; per step the operation ("A t" adds time t, "I k" sets the sampling
kind to k), then "C n t0 .. tn-1" (the sample count and every sample time) and lines
"P t has previous next" for probe times (previous and next are "-" when there is none).

    cache_channel_model.py [sequences] [seed]

The rules: a regular channel (kind 0) has samples start, start + step, ... up to end; adding a
time keeps it regular while the times stay on one step from one end, and turns it irregular
(kind 1, a sorted list of times) otherwise, the former regular times kept. Where the rules would
divide by a step of 0 or less (a regular channel over a range whose step was never set), the
channel has no samples in between, no neighbouring times there, and turning it irregular keeps
no former times. Division truncates toward zero, as in C.
"""
import random
import sys


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


class Channel:
    def __init__(self):
        self.kind = 0
        self.step = 0
        self.start = 0
        self.end = -1
        self.times = []

    def regular(self):
        return self.kind == 0

    def count(self):
        if not self.regular():
            return len(self.times)
        if self.end < self.start:
            return 0
        if self.end == self.start:
            return 1
        if self.step <= 0:
            return 0
        return tdiv(self.end - self.start, self.step) + 1

    def sample_time(self, i):
        if self.count() == 1:
            return self.start
        if not self.regular():
            return self.times[i]
        return self.start + i * self.step

    def has_time(self, t):
        if not self.regular():
            return t in self.times
        if self.start == self.end == t:
            return True
        if self.step <= 0 or self.start > self.end or t < self.start or t > self.end:
            return False
        return (t - self.start) % self.step == 0

    def previous(self, t):
        if t <= self.start:
            return None
        if t > self.end:
            return self.end
        if self.regular():
            if self.step <= 0:
                return None
            u = t - 1 if (t - self.start) % self.step == 0 else t
            return self.start + tdiv(u - self.start, self.step) * self.step
        before = None
        for x in self.times:
            if x >= t:
                return before
            before = x
        return before

    def next(self, t):
        if t < self.start:
            return self.start
        if t >= self.end:
            return None
        if self.regular():
            if self.step <= 0:
                return None
            return self.start + (tdiv(t - self.start, self.step) + 1) * self.step
        for x in self.times:
            if x > t:
                return x
        return None

    def add_time(self, t):
        if not self.regular():
            self.add_listed(t)
            return
        if self.end < self.start:
            self.start = self.end = t
            self.step = 0
        elif self.start == self.end:
            if t > self.start:
                self.end = t
                self.step = t - self.start
            elif t < self.start:
                self.start = t
                self.step = self.end - t
        elif self.step <= 0:
            self.turn_irregular(t)
        elif t < self.start:
            if self.start - t == self.step:
                self.start = t
            else:
                self.turn_irregular(t)
        elif t > self.end:
            if t - self.end == self.step:
                self.end = t
            else:
                self.turn_irregular(t)
        elif (t - self.start) % self.step != 0:
            self.turn_irregular(t)

    def add_listed(self, t):
        if not self.times:
            self.start = self.end = t
        else:
            self.start = min(self.start, t)
            self.end = max(self.end, t)
        i = 0
        while i < len(self.times) and self.times[i] < t:
            i += 1
        if i == len(self.times) or self.times[i] != t:
            self.times.insert(i, t)

    def turn_irregular(self, t):
        self.kind = 1
        self.make_irregular(t)

    def make_irregular(self, t):
        if self.kind != 1:
            return
        former = []
        if self.start == self.end:
            former = [self.start]
        elif self.start < self.end and self.step > 0:
            x = self.start
            while x <= self.end:
                former.append(x)
                x += self.step
        self.times = []
        for x in former:
            self.add_listed(x)
        self.add_listed(t)

    def set_irregular(self, kind):
        self.kind = kind
        if kind == 0:
            self.times = []


def next_time(rng, c):
    r = rng.random()
    n = c.count()
    if n >= 2 and c.regular() and c.step > 0 and r < 0.45:
        return c.start + rng.randrange(-2, n + 2) * c.step  # on the step, also just past an end
    if n >= 1 and r < 0.6:
        return c.sample_time(rng.randrange(n))  # a time already there
    if n >= 2 and c.regular() and c.step > 1 and r < 0.7:
        return c.start + rng.randrange(n) * c.step + rng.randrange(1, c.step)  # off the step
    if r < 0.8:
        return c.start - rng.randrange(1, 50)  # below the start
    if r < 0.9:
        return -rng.randrange(1, 500)  # negative
    return rng.randrange(-300, 300)


def fmt(value):
    return "-" if value is None else str(value)


def report(out, c, rng):
    n = c.count()
    out.append("C %d %s" % (n, " ".join(str(c.sample_time(i)) for i in range(n))))
    low = min(c.start, c.end) - 3
    high = max(c.start, c.end) + 3
    probes = {c.start, c.end, c.start - 1, c.end + 1}
    for _ in range(3):
        probes.add(rng.randrange(low, high + 1))
    for t in sorted(probes):
        out.append("P %d %d %s %s" % (t, 1 if c.has_time(t) else 0, fmt(c.previous(t)), fmt(c.next(t))))


def main():
    sequences = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1428)
    out = []
    for _ in range(sequences):
        out.append("S")
        c = Channel()
        first_step = rng.choice([1, 5, 10, 25, 250])
        for step in range(rng.randrange(5, 30)):
            if step > 0 and rng.random() < 0.08:
                kind = rng.choice([0, 1, 1, 2])
                out.append("I %d" % kind)
                c.set_irregular(kind)
            else:
                t = rng.randrange(-100, 100) if c.count() == 0 else next_time(rng, c)
                if c.count() == 1 and rng.random() < 0.6:
                    t = c.start + first_step * rng.choice([-1, 1])
                out.append("A %d" % t)
                c.add_time(t)
            report(out, c, rng)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
