#!/usr/bin/env python3
"""An independent model of the kit's random generator, from its description: xorshift seeding of
eight words, then complementary multiply-with-carry of lag 8 with multiplier 716514398.

    random_model.py SEED COUNT   prints COUNT values, one a line
"""
import sys

M32 = 0xFFFFFFFF


def generator(seed):
    words = []
    x = seed & M32
    for _ in range(8):
        x ^= (x << 13) & M32
        x ^= x >> 17
        x ^= (x << 5) & M32
        words.append(x)
    carry, index = 362436, 7
    while True:
        index = (index + 1) % 8
        t = words[index] * 716514398 + carry
        carry = t >> 32
        x = (t + carry) & M32
        if x < carry:
            x = (x + 1) & M32
            carry += 1
        words[index] = (0xFFFFFFFE - x) & M32
        yield words[index]


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    values = generator(seed)
    for _ in range(count):
        print(next(values))


if __name__ == "__main__":
    main()
