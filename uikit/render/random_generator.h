#pragma once
// The kit's pseudo-random numbers: a complementary multiply-with-carry generator of lag 8 over a
// xorshift-seeded state. Scripts draw from one process-wide generator, seeded once from the kit
// clock; image effects and movies make generators of their own, which are not shared between
// threads.

#include <cstdint>

namespace Calyxa::Render {

class RandomGenerator {
 public:
  // Seeded with the kit clock's millisecond count.
  RandomGenerator();
  explicit RandomGenerator(uint32_t seed) { Seed(seed); }

  void Seed(uint32_t seed);
  uint32_t NextUInt();
  // The top 24 bits over 2^24 - 1: from 0 to 1, both included.
  float NextFloat() { return float(NextUInt() >> 8) / 16777215.0f; }
  // NextUInt over 2^32: from 0 up to, but never reaching, 1 (what a script's Math.random must
  // answer; a division by 2^32 - 1 would reach 1).
  double NextDouble() { return double(NextUInt()) / 4294967296.0; }

  // The process-wide generator, under a lock, for callers on any thread.
  static uint32_t GlobalNextUInt();
  static double GlobalNextDouble() { return double(GlobalNextUInt()) / 4294967296.0; }

 private:
  uint32_t state_[8];
  uint32_t carry_ = 362436;
  uint32_t index_ = 7;
};

}  // namespace Calyxa::Render
