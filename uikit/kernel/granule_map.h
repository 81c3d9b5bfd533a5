#pragma once
// The 2-bit-per-granule map both heap engines keep beside their small blocks. Free blocks have
// code 0 at their first and last granule; a busy block of s granules at granule n records s in
// the codes from n on and code 1 (or 2, see below) at its last granule, so both neighbours of a
// block can tell from one code whether it is free:
//   s = 1: 1 | s = 2: 2 | s = 3-5: 3, s - 3 | s = 6-37: 3, 3, then s - 6 in three codes, high
//   first | s >= 38: 3, 3, 3 and s as a 32-bit word in the map's 4-byte group that starts between
//   granules n + 3 and n + 18 (which lies inside the block: its last code is at n + 37 or later).
// The block's alignment code a (its alignment is 2^(shift + a)) sits in its last codes, clear of
// the length's: for s = 2-7 the last code is a + 1 (so a <= 2 there), for s >= 8 the last three
// are a / 8, (a / 2) mod 4 and (a mod 2) * 2 + 1. Every busy block thus ends in a nonzero code,
// and one of one granule has code 0.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Calyxa {

inline unsigned GranuleCode(const unsigned char* map, size_t n) { return (map[n >> 2] >> ((n & 3) * 2)) & 3; }

inline void SetGranuleCode(unsigned char* map, size_t n, unsigned code) {
  unsigned char& byte = map[n >> 2];
  const unsigned shift = unsigned(n & 3) * 2;
  byte = static_cast<unsigned char>((byte & ~(3u << shift)) | (code << shift));
}

// The map's bytes for a number of granules: whole 4-byte groups of 16 granules.
inline size_t GranuleMapBytes(size_t granules) { return (granules + 15) / 16 * 4; }

inline void EncodeBusyGranules(unsigned char* map, size_t n, uint32_t s) {
  if (s == 1) {
    SetGranuleCode(map, n, 1);
  } else if (s == 2) {
    SetGranuleCode(map, n, 2);
  } else if (s <= 5) {
    SetGranuleCode(map, n, 3);
    SetGranuleCode(map, n + 1, s - 3);
  } else if (s <= 37) {
    const unsigned v = s - 6;
    SetGranuleCode(map, n, 3);
    SetGranuleCode(map, n + 1, 3);
    SetGranuleCode(map, n + 2, (v >> 4) & 3);
    SetGranuleCode(map, n + 3, (v >> 2) & 3);
    SetGranuleCode(map, n + 4, v & 3);
  } else {
    SetGranuleCode(map, n, 3);
    SetGranuleCode(map, n + 1, 3);
    SetGranuleCode(map, n + 2, 3);
    std::memcpy(map + 4 * ((2 * n + 37) / 32), &s, 4);
  }
  SetGranuleCode(map, n + s - 1, 1);
}

constexpr unsigned kMaxGranuleAlignCode = 15;

// Granules a block with alignment code a needs at least to hold it.
inline size_t GranulesForAlignCode(unsigned a) { return a == 0 ? 1 : a <= 2 ? 2 : 8; }

// After EncodeBusyGranules of the same block; s must be at least GranulesForAlignCode(a).
inline void EncodeAlignCode(unsigned char* map, size_t n, uint32_t s, unsigned a) {
  const size_t last = n + s - 1;
  if (s < 2) return;
  if (s <= 7) {
    SetGranuleCode(map, last, a + 1);
    return;
  }
  SetGranuleCode(map, last - 2, (a >> 3) & 1);
  SetGranuleCode(map, last - 1, (a >> 1) & 3);
  SetGranuleCode(map, last, (a & 1) * 2 + 1);
}

inline unsigned DecodeAlignCode(const unsigned char* map, size_t n, uint32_t s) {
  const size_t last = n + s - 1;
  if (s < 2) return 0;
  if (s <= 7) return GranuleCode(map, last) - 1;
  return (GranuleCode(map, last - 2) << 3) | (GranuleCode(map, last - 1) << 1) | (GranuleCode(map, last) >> 1);
}

inline uint32_t DecodeBusyGranules(const unsigned char* map, size_t n) {
  const unsigned c0 = GranuleCode(map, n);
  if (c0 == 1 || c0 == 2) return c0;
  const unsigned c1 = GranuleCode(map, n + 1);
  if (c1 < 3) return 3 + c1;
  const unsigned c2 = GranuleCode(map, n + 2);
  if (c2 < 3) return 6 + ((c2 << 4) | (GranuleCode(map, n + 3) << 2) | GranuleCode(map, n + 4));
  uint32_t word;
  std::memcpy(&word, map + 4 * ((2 * n + 37) / 32), 4);
  return word;
}

}  // namespace Calyxa
