#pragma once
// What the line formatter asks a host that breaks lines itself: the paragraph, the line so far
// with the pen position of each of its characters, the widths that matter and the break the
// formatter would take. A host that decides writes its break and whether a hyphen goes before it.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

struct WordWrapRequest {
  enum Alignment : uint8_t { Align_Left = 0, Align_Right = 1, Align_Center = 2, Align_Justify = 3 };
  enum Flags : uint32_t { Flag_Hyphen = 0x1 };

  // The paragraph's units as laid out (masked in password mode), NUL-terminated.
  const char16_t* Text = nullptr;
  size_t TextLength = 0;
  // LineLength + 1 entries: the pen before each character of the line, measured from the first
  // character (past a bullet), then the pen after the last. Twips from the formatter.
  float* Widths = nullptr;
  // Paragraph offset of the line's first character, and the characters on the line so far (the
  // one that did not fit is the next).
  int64_t LineStart = 0;
  uint32_t LineLength = 0;
  // The room for the line's text, the line's width so far, its width up to the formatter's break
  // and the width of a "-" in the current font (0 without one).
  float AvailableWidth = 0;
  float LineWidth = 0;
  float WidthToBreak = 0;
  float HyphenWidth = 0;
  uint8_t Alignment = Align_Left;
  // In: the paragraph offset the formatter would break before. Out: the host's choice, kept
  // within the line (at least one character stays on it).
  int64_t BreakPosition = 0;
  // Out: Flag_Hyphen when a "-" ends the line.
  uint32_t ResultFlags = 0;
};

}  // namespace Calyxa::Orl
