#include "uikit/orl/white_space.h"

#include <array>

namespace Calyxa {

namespace {

constexpr uint16_t kWhiteSpaceCodes[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x001C, 0x001D, 0x001E, 0x001F, 0x0020,
                                         0x0085, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                         0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x205F, 0x3000};
constexpr unsigned kWhiteSpacePages = 5;  // 0x00, 0x16, 0x18, 0x20, 0x30

// A two-level bit table: 256 page words indexed by the high byte of the code (0: no member in
// the page; otherwise the index of the page's sixteen bit words, which follow the page words),
// then bit (code & 15) of word (page + ((code >> 4) & 15)).
constexpr std::array<uint16_t, 256 + 16 * kWhiteSpacePages> BuildWhiteSpaceTable() {
  std::array<uint16_t, 256 + 16 * kWhiteSpacePages> table{};
  uint16_t next = 256;
  for (uint16_t code : kWhiteSpaceCodes) {
    uint16_t& page = table[code >> 8];
    if (page == 0) {
      page = next;
      next += 16;
    }
    table[page + ((code >> 4) & 15)] |= uint16_t(1u << (code & 15));
  }
  return table;
}

constexpr auto kWhiteSpaceTable = BuildWhiteSpaceTable();

}  // namespace

bool IsWhiteSpace(uint16_t code) {
  const uint16_t page = kWhiteSpaceTable[code >> 8];
  if (page == 0) return false;
  if (page == 1) return true;
  return (kWhiteSpaceTable[page + ((code >> 4) & 15)] >> (code & 15)) & 1;
}

}  // namespace Calyxa
