/*
 * Decides where a line may break. Break spaces are found through a compile-time page table of
 * bitmaps. Characters that may not begin or end a line come from one table, built and sorted at
 * compile time and searched by halving. Ideographic and Hangul ranges allow a break anywhere
 * unless Korean mode exempts Hangul. CanBreakBetween joins these: a break must be opened by a
 * space, a hyphen or a break-anywhere character, and is then vetoed by a following space or a
 * no-break rule.
 */
#include "uikit/kernel/line_break.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace Calyxa {

namespace {

struct LineBreakRange {
  uint16_t first, last;
};

constexpr LineBreakRange kLineBreakSpaces[] = {
    {0x0009, 0x000D}, {0x001C, 0x001F}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x1680, 0x1680}, {0x180E, 0x180E},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// The break-space class as a page table: 0 no character of the page, 1 all of it, else
// 2 + the index of the page's sixteen bitmap words.
struct LineBreakSpaceTable {
  uint16_t pages[256];
  uint16_t bits[8][16];
};

// Each character's page is ch >> 8. The first time a page is seen it gets the next free block, and
// the character sets bit ch & 15 of word (ch & 0xFF) >> 4. For example 0x20 is page 0, word 2, bit
// 0. The ranges touch five pages, within the eight blocks.
constexpr LineBreakSpaceTable kLineBreakSpaceTable = [] {
  LineBreakSpaceTable t{};
  unsigned used = 0;
  for (const LineBreakRange& r : kLineBreakSpaces) {
    for (unsigned ch = r.first; ch <= r.last; ++ch) {
      const unsigned page = ch >> 8;
      if (t.pages[page] == 0) t.pages[page] = uint16_t(2 + used++);
      const unsigned block = t.pages[page] - 2;
      t.bits[block][(ch & 0xFF) >> 4] |= uint16_t(1u << (ch & 15));
    }
  }
  return t;
}();

struct LineBreakRuleEntry {
  uint16_t ch;
  uint8_t rules;
};

constexpr uint16_t kLineBreakNoBefore[] = {
    0x00A0, 0x058A, 0x2010, 0x2012, 0x2013, 0x2014, 0x2019, 0x201D, 0x2024, 0x2025, 0x2026, 0x2027, 0x2032,
    0x2033, 0x2103, 0x2109, 0x2122, 0x2574, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
    0x3015, 0x301C, 0x301E, 0x301F, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087,
    0x308E, 0x309B, 0x309C, 0x309D, 0x309E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5,
    0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE, 0xFDFC, 0xFE50, 0xFE51, 0xFE52, 0xFE54,
    0xFE55, 0xFE56, 0xFE57, 0xFE5A, 0xFE5C, 0xFE5E, 0xFE6A, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A,
    0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF64,
};
constexpr uint16_t kLineBreakNoAfter[] = {
    0x2018, 0x201C, 0x2035, 0x20A7, 0x2116, 0x2212, 0x2213, 0x266F, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3012,
    0x3014, 0x301D, 0xFE59, 0xFE5B, 0xFE5D, 0xFF04, 0xFF08, 0xFF20, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6,
};
// The extra entry is the one character carrying both rules. The assert catches a list edited
// without updating the count.
constexpr size_t kLineBreakRuleCount = std::size(kLineBreakNoBefore) + std::size(kLineBreakNoAfter) + 1;
static_assert(kLineBreakRuleCount == 112, "the no-break table has 112 entries");

// Insertion sort at compile time. The halving search in HasRule depends on the ascending order.
constexpr std::array<LineBreakRuleEntry, kLineBreakRuleCount> kLineBreakRules = [] {
  std::array<LineBreakRuleEntry, kLineBreakRuleCount> t{};
  size_t n = 0;
  for (uint16_t ch : kLineBreakNoBefore) t[n++] = {ch, LineBreak::Rule_NoBreakBefore};
  for (uint16_t ch : kLineBreakNoAfter) t[n++] = {ch, LineBreak::Rule_NoBreakAfter};
  t[n++] = {0xFFE0, LineBreak::Rule_NoBreakBefore | LineBreak::Rule_NoBreakAfter};
  // In character order, for the search by halving.
  for (size_t i = 1; i < n; ++i) {
    for (size_t j = i; j > 0 && t[j - 1].ch > t[j].ch; --j) std::swap(t[j - 1], t[j]);
  }
  return t;
}();

bool LineBreakIsHangul(uint32_t ch) {
  return (ch >= 0x1100 && ch <= 0x11FF) || (ch >= 0x3130 && ch <= 0x318F) || (ch >= 0xAC00 && ch <= 0xD7A3);
}

}  // namespace

// Characters above 0xFFFF are never break spaces. Page values below 2 answer directly; otherwise
// the page's block is looked up and the character's bit read.
bool LineBreak::IsBreakSpace(uint32_t ch) {
  if (ch > 0xFFFF) return false;
  const uint16_t page = kLineBreakSpaceTable.pages[ch >> 8];
  if (page < 2) return page == 1;
  return (kLineBreakSpaceTable.bits[page - 2][(ch & 0xFF) >> 4] >> (ch & 15)) & 1;
}

// Without Mode_NoBreakRules no character has a rule. A character missing from the table has none
// either, and a found one reports whether its flags include the asked rule.
bool LineBreak::HasRule(unsigned mode, uint32_t ch, unsigned rule) {
  if (!(mode & Mode_NoBreakRules)) return false;
  size_t lo = 0, hi = kLineBreakRules.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kLineBreakRules[mid].ch == ch) return kLineBreakRules[mid].rules & rule;
    if (kLineBreakRules[mid].ch < ch) lo = mid + 1;
    else hi = mid;
  }
  return false;
}

// Korean mode removes Hangul before the range test, so Hangul then breaks only at spaces.
bool LineBreak::IsBreakAnywhere(unsigned mode, uint32_t ch) {
  if ((mode & Mode_Korean) && LineBreakIsHangul(ch)) return false;
  return (ch >= 0x1100 && ch <= 0x11FF) || (ch >= 0x3000 && ch <= 0xD7AF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
         (ch >= 0xFF00 && ch <= 0xFFDC);
}

// A previous of 0 means the line's start, where no break is offered. For example '-' then 'a'
// opens a break and nothing vetoes it, while '-' then ' ' is vetoed because the next character is
// a break space.
bool LineBreak::CanBreakBetween(unsigned mode, uint32_t previous, uint32_t next) {
  if (previous == 0) return false;
  const bool opening = IsBreakSpace(previous) || IsBreakAnywhere(mode, next) || IsBreakAnywhere(mode, previous) ||
                       previous == '-';
  return opening && !IsBreakSpace(next) && !HasRule(mode, next, Rule_NoBreakBefore) &&
         !HasRule(mode, previous, Rule_NoBreakAfter);
}

}  // namespace Calyxa
