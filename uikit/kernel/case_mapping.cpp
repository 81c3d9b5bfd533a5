// The kit's simple case mapping. The tables are built at compile time from runs of units that
// share one delta, so that what the kit maps is readable here and checked by static_asserts.

#include "uikit/kernel/utf8.h"

#include <array>

namespace Calyxa {

namespace {

// A run maps first, first + step, and so on up to last, each by adding delta. For example,
// {0x0100, 0x012E, 2, 1} maps 0x0100 to 0x0101, 0x0102 to 0x0103, and 22 more.
struct CaseRun {
  uint16_t first;
  uint16_t last;
  uint16_t step;  // 1 = every unit, 2 = every second unit
  // Signed, so a target may lie below its unit, as with 0x0130 and -199.
  int32_t delta;
};

// Runs must be in ascending unit order and may not overlap; the static_assert after the pairs are
// built checks this.
constexpr CaseRun kToLowerRuns[] = {
    {0x0041, 0x005A, 1, 32},   {0x00C0, 0x00D6, 1, 32},   {0x00D8, 0x00DE, 1, 32},   {0x0100, 0x012E, 2, 1},
    {0x0130, 0x0130, 1, -199}, {0x0132, 0x0136, 2, 1},    {0x0139, 0x0147, 2, 1},    {0x014A, 0x0176, 2, 1},
    {0x0178, 0x0178, 1, -121}, {0x0179, 0x017D, 2, 1},    {0x0181, 0x0181, 1, 210},  {0x0182, 0x0184, 2, 1},
    {0x0186, 0x0186, 1, 206},  {0x0187, 0x0187, 1, 1},    {0x0189, 0x018A, 1, 205},  {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 1, 79},   {0x018F, 0x018F, 1, 202},  {0x0190, 0x0190, 1, 203},  {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 1, 205},  {0x0194, 0x0194, 1, 207},  {0x0196, 0x0196, 1, 211},  {0x0197, 0x0197, 1, 209},
    {0x0198, 0x0198, 1, 1},    {0x019C, 0x019C, 1, 211},  {0x019D, 0x019D, 1, 213},  {0x019F, 0x019F, 1, 214},
    {0x01A0, 0x01A4, 2, 1},    {0x01A7, 0x01A7, 1, 1},    {0x01A9, 0x01A9, 1, 218},  {0x01AC, 0x01AC, 1, 1},
    {0x01AE, 0x01AE, 1, 218},  {0x01AF, 0x01AF, 1, 1},    {0x01B1, 0x01B2, 1, 217},  {0x01B3, 0x01B5, 2, 1},
    {0x01B7, 0x01B7, 1, 219},  {0x01B8, 0x01B8, 1, 1},    {0x01BC, 0x01BC, 1, 1},    {0x01C4, 0x01C4, 1, 2},
    {0x01C7, 0x01C7, 1, 2},    {0x01CA, 0x01CA, 1, 2},    {0x01CD, 0x01DB, 2, 1},    {0x01DE, 0x01EE, 2, 1},
    {0x01F1, 0x01F1, 1, 2},    {0x01F4, 0x01F4, 1, 1},    {0x01FA, 0x0216, 2, 1},    {0x0386, 0x0386, 1, 38},
    {0x0388, 0x038A, 1, 37},   {0x038C, 0x038C, 1, 64},   {0x038E, 0x038F, 1, 63},   {0x0391, 0x03A1, 1, 32},
    {0x03A3, 0x03AB, 1, 32},   {0x03E2, 0x03EE, 2, 1},    {0x0400, 0x040F, 1, 80},   {0x0410, 0x042F, 1, 32},
    {0x0460, 0x0480, 2, 1},    {0x0490, 0x04BE, 2, 1},    {0x04C1, 0x04C3, 2, 1},    {0x04C7, 0x04C7, 1, 1},
    {0x04CB, 0x04CB, 1, 1},    {0x04D0, 0x04EA, 2, 1},    {0x04EE, 0x04F4, 2, 1},    {0x04F8, 0x04F8, 1, 1},
    {0x0531, 0x0556, 1, 48},   {0x10A0, 0x10C5, 1, 48},   {0x1E00, 0x1E94, 2, 1},    {0x1EA0, 0x1EF8, 2, 1},
    {0x1F08, 0x1F0F, 1, -8},   {0x1F18, 0x1F1D, 1, -8},   {0x1F28, 0x1F2F, 1, -8},   {0x1F38, 0x1F3F, 1, -8},
    {0x1F48, 0x1F4D, 1, -8},   {0x1F59, 0x1F5F, 2, -8},   {0x1F68, 0x1F6F, 1, -8},   {0x1FB8, 0x1FB9, 1, -8},
    {0x1FBA, 0x1FBB, 1, -74},  {0x1FC8, 0x1FCB, 1, -86},  {0x1FD8, 0x1FD9, 1, -8},   {0x1FDA, 0x1FDB, 1, -100},
    {0x1FE8, 0x1FE9, 1, -8},   {0x1FEA, 0x1FEB, 1, -112}, {0x1FEC, 0x1FEC, 1, -7},   {0x1FF8, 0x1FF9, 1, -128},
    {0x1FFA, 0x1FFB, 1, -126}, {0x2160, 0x216F, 1, 16},   {0x24B6, 0x24CF, 1, 26},   {0xFF21, 0xFF3A, 1, 32},
};

// Built the same way as kToLowerRuns but kept separately. Its 640 units against 676 mean some
// units map in one direction only.
constexpr CaseRun kToUpperRuns[] = {
    {0x0061, 0x007A, 1, -32},  {0x00E0, 0x00F6, 1, -32},  {0x00F8, 0x00FE, 1, -32},  {0x00FF, 0x00FF, 1, 121},
    {0x0101, 0x012F, 2, -1},   {0x0131, 0x0131, 1, -232}, {0x0133, 0x0137, 2, -1},   {0x013A, 0x0148, 2, -1},
    {0x014B, 0x0177, 2, -1},   {0x017A, 0x017E, 2, -1},   {0x017F, 0x017F, 1, -300}, {0x0183, 0x0185, 2, -1},
    {0x0188, 0x0188, 1, -1},   {0x018C, 0x018C, 1, -1},   {0x0192, 0x0192, 1, -1},   {0x0199, 0x0199, 1, -1},
    {0x01A1, 0x01A5, 2, -1},   {0x01A8, 0x01A8, 1, -1},   {0x01AD, 0x01AD, 1, -1},   {0x01B0, 0x01B0, 1, -1},
    {0x01B4, 0x01B6, 2, -1},   {0x01B9, 0x01B9, 1, -1},   {0x01BD, 0x01BD, 1, -1},   {0x01C6, 0x01C6, 1, -2},
    {0x01C9, 0x01C9, 1, -2},   {0x01CC, 0x01CC, 1, -2},   {0x01CE, 0x01DC, 2, -1},   {0x01DD, 0x01DD, 1, -79},
    {0x01DF, 0x01EF, 2, -1},   {0x01F3, 0x01F3, 1, -2},   {0x01F5, 0x01F5, 1, -1},   {0x01FB, 0x0217, 2, -1},
    {0x0253, 0x0253, 1, -210}, {0x0254, 0x0254, 1, -206}, {0x0256, 0x0257, 1, -205}, {0x0259, 0x0259, 1, -202},
    {0x025B, 0x025B, 1, -203}, {0x0260, 0x0260, 1, -205}, {0x0263, 0x0263, 1, -207}, {0x0268, 0x0268, 1, -209},
    {0x0269, 0x0269, 1, -211}, {0x026F, 0x026F, 1, -211}, {0x0272, 0x0272, 1, -213}, {0x0275, 0x0275, 1, -214},
    {0x0283, 0x0283, 1, -218}, {0x0288, 0x0288, 1, -218}, {0x028A, 0x028B, 1, -217}, {0x0292, 0x0292, 1, -219},
    {0x03AC, 0x03AC, 1, -38},  {0x03AD, 0x03AF, 1, -37},  {0x03B1, 0x03C1, 1, -32},  {0x03C2, 0x03C2, 1, -31},
    {0x03C3, 0x03CB, 1, -32},  {0x03CC, 0x03CC, 1, -64},  {0x03CD, 0x03CE, 1, -63},  {0x03E3, 0x03EF, 2, -1},
    {0x0430, 0x044F, 1, -32},  {0x0450, 0x045F, 1, -80},  {0x0461, 0x0481, 2, -1},   {0x0491, 0x04BF, 2, -1},
    {0x04C2, 0x04C4, 2, -1},   {0x04C8, 0x04C8, 1, -1},   {0x04CC, 0x04CC, 1, -1},   {0x04D1, 0x04EB, 2, -1},
    {0x04EF, 0x04F5, 2, -1},   {0x04F9, 0x04F9, 1, -1},   {0x0561, 0x0586, 1, -48},  {0x1E01, 0x1E95, 2, -1},
    {0x1EA1, 0x1EF9, 2, -1},   {0x1F00, 0x1F07, 1, 8},    {0x1F10, 0x1F15, 1, 8},    {0x1F20, 0x1F27, 1, 8},
    {0x1F30, 0x1F37, 1, 8},    {0x1F40, 0x1F45, 1, 8},    {0x1F51, 0x1F57, 2, 8},    {0x1F60, 0x1F67, 1, 8},
    {0x1F70, 0x1F71, 1, 74},   {0x1F72, 0x1F75, 1, 86},   {0x1F76, 0x1F77, 1, 100},  {0x1F78, 0x1F79, 1, 128},
    {0x1F7A, 0x1F7B, 1, 112},  {0x1F7C, 0x1F7D, 1, 126},  {0x1FB0, 0x1FB1, 1, 8},    {0x1FD0, 0x1FD1, 1, 8},
    {0x1FE0, 0x1FE1, 1, 8},    {0x1FE5, 0x1FE5, 1, 7},    {0x2170, 0x217F, 1, -16},  {0x24D0, 0x24E9, 1, -26},
    {0xFF41, 0xFF5A, 1, -32},
};

// One unit and its mapped unit; the arrays of these are sorted by unit for the binary search.
struct CasePair {
  uint16_t unit;
  uint16_t mapped;
};

template <size_t N>
constexpr size_t PairCount(const CaseRun (&runs)[N]) {
  size_t n = 0;
  // Each run adds (last - first) / step + 1 units: {0x0100, 0x012E, 2} gives 46 / 2 + 1 = 24.
  for (const CaseRun& r : runs) n += (r.last - r.first) / r.step + 1;
  return n;
}

template <size_t Count, size_t N>
constexpr std::array<CasePair, Count> BuildPairs(const CaseRun (&runs)[N]) {
  std::array<CasePair, Count> pairs{};
  size_t n = 0;
  for (const CaseRun& r : runs) {
    // u is 32-bit, so the loop ends even if last were near 0xFFFF. The delta is added in int32_t,
    // then the result is cut to 16 bits.
    for (uint32_t u = r.first; u <= r.last; u += r.step) pairs[n++] = {uint16_t(u), uint16_t(int32_t(u) + r.delta)};
  }
  return pairs;
}

template <size_t Count>
constexpr bool IsSortedAndUnique(const std::array<CasePair, Count>& pairs) {
  for (size_t i = 1; i < Count; ++i) {
    // Strictly rising units mean no unit appears twice, so the binary search meets at most one
    // match.
    if (pairs[i - 1].unit >= pairs[i].unit) return false;
  }
  return true;
}

// 256 page words (0 = nothing in the page maps, otherwise the word index of the page's 16-word
// bitmap) followed by the bitmaps.
template <size_t Count>
constexpr size_t BitmapPageCount(const std::array<CasePair, Count>& pairs) {
  // One flag per high byte of a unit, so each 256-unit page is counted once.
  bool used[256] = {};
  size_t n = 0;
  for (const CasePair& p : pairs) {
    if (!used[p.unit >> 8]) {
      used[p.unit >> 8] = true;
      ++n;
    }
  }
  return n;
}

template <size_t Words, size_t Count>
constexpr std::array<uint16_t, Words> BuildBitmaps(const std::array<CasePair, Count>& pairs) {
  std::array<uint16_t, Words> words{};
  // Bitmaps start after the 256 page words, so the first used page gets index 256, the next 272,
  // and so on.
  size_t next = 256;
  for (const CasePair& p : pairs) {
    const unsigned page = p.unit >> 8;
    if (words[page] == 0) {
      words[page] = uint16_t(next);
      next += 16;
    }
    // The bit for a unit is word (unit >> 4) & 15 of its page's bitmap, bit unit & 15. For 0x0041
    // that is page 0, word 4, bit 1.
    words[words[page] + ((p.unit >> 4) & 15)] |= uint16_t(1u << (p.unit & 15));
  }
  return words;
}

constexpr size_t kLowerCount = PairCount(kToLowerRuns);
constexpr size_t kUpperCount = PairCount(kToUpperRuns);
static_assert(kLowerCount == 676, "the lower-case table maps 676 units");
static_assert(kUpperCount == 640, "the upper-case table maps 640 units");

constexpr auto kLowerPairs = BuildPairs<kLowerCount>(kToLowerRuns);
constexpr auto kUpperPairs = BuildPairs<kUpperCount>(kToUpperRuns);
static_assert(IsSortedAndUnique(kLowerPairs) && IsSortedAndUnique(kUpperPairs), "runs must be in unit order");

// The size is 256 page words plus 16 words for each page that holds a mapped unit.
constexpr auto kLowerBits = BuildBitmaps<256 + 16 * BitmapPageCount(kLowerPairs)>(kLowerPairs);
constexpr auto kUpperBits = BuildBitmaps<256 + 16 * BitmapPageCount(kUpperPairs)>(kUpperPairs);

template <size_t Words, size_t Count>
char16_t MapUnit(uint32_t ch, const std::array<uint16_t, Words>& bits, const std::array<CasePair, Count>& pairs) {
  // Only the low 16 bits of ch are looked up.
  const uint16_t unit = uint16_t(ch);
  const uint16_t page = bits[unit >> 8];
  // A page word of 0 means no unit in that 256-unit page is mapped, so the unit comes back
  // unchanged.
  if (page == 0) return unit;
  // A clear bit means the unit has no pair, so most units that are not mapped skip the binary
  // search.
  if (page != 1 && !(bits[page + ((unit >> 4) & 15)] & (1u << (unit & 15)))) return unit;
  // Lower-bound search: lo ends at the first pair whose unit is not below the one sought.
  size_t lo = 0, hi = Count;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (pairs[mid].unit < unit) lo = mid + 1; else hi = mid;
  }
  // Found returns the mapped unit; otherwise the unit comes back unchanged.
  return (lo < Count && pairs[lo].unit == unit) ? pairs[lo].mapped : unit;
}

}  // namespace

// Looks up in the lower-case tables and returns a single char16_t, so each unit maps to exactly
// one unit.
char16_t ToLowerChar(uint32_t ch) { return MapUnit(ch, kLowerBits, kLowerPairs); }

char16_t ToUpperChar(uint32_t ch) { return MapUnit(ch, kUpperBits, kUpperPairs); }

}  // namespace Calyxa
