#pragma once
// Where a line of text may break: break spaces, characters a line may break anywhere around
// (CJK), and the kinsoku rules of characters that may not begin or end a line.

#include <cstdint>

namespace Calyxa {

struct LineBreak {
  enum Mode : unsigned {
    Mode_NoBreakRules = 0x1,  // apply the no-break table
    Mode_Korean = 0x2,        // Hangul breaks at spaces only
  };
  enum Rule : unsigned {
    Rule_NoBreakBefore = 0x1,  // may not begin a line
    Rule_NoBreakAfter = 0x2,   // may not end a line
  };

  static bool IsBreakSpace(uint32_t ch);
  static bool HasRule(unsigned mode, uint32_t ch, unsigned rule);
  static bool IsBreakAnywhere(unsigned mode, uint32_t ch);
  static bool CanBreakBetween(unsigned mode, uint32_t previous, uint32_t next);
};

}  // namespace Calyxa
