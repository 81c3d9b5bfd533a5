#pragma once
// The paragraph format of styled text: alignment, indents, margins, leading, tab stops, bullet
// and display, each with a present bit in the flags word so that formats layer as character
// formats do.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/text/format_cache_set.h"

#include <cstdint>

namespace Calyxa::Orl {

class TextAllocator;

// A count followed by that many stop positions in pixels, one global-heap block.
struct TabStopBlock {
  uint32_t Count;
  uint32_t* Stops() { return &Count + 1; }
  const uint32_t* Stops() const { return &Count + 1; }
};

class ParagraphFormat : public RefCountBaseNTS {
 public:
  enum Flags : uint16_t {
    Present_Align = 0x0001,
    Present_BlockIndent = 0x0002,
    Present_Indent = 0x0004,
    Present_Leading = 0x0008,
    Present_LeftMargin = 0x0010,
    Present_RightMargin = 0x0020,
    Present_TabStops = 0x0040,
    Present_Bullet = 0x0080,
    Present_Display = 0x0100,
    AlignMask = 0x0600,
    DisplayMask = 0x1800,
    ReservedMask = 0x6000,
    BulletOn = 0x8000,
  };
  // The stored alignment codes. Definitions and the wrap hook number centre and justify the other
  // way round; FromDefinitionAlign is the one place that converts.
  enum Align : uint8_t { Align_Left = 0, Align_Right = 1, Align_Justify = 2, Align_Center = 3 };
  enum Display : uint8_t { Display_Inline = 0, Display_Block = 1, Display_None = 2 };

  ParagraphFormat() = default;
  ParagraphFormat(const ParagraphFormat& other, TextAllocator* allocator);
  ParagraphFormat& operator=(const ParagraphFormat& other);

  TextAllocator* GetAllocator() const { return allocator_; }
  // This object's own identity, as a text format's (TextFormat::GetStamp).
  uint64_t GetStamp() const { return stamp_; }
  uint16_t GetFlags() const { return flags_; }
  bool IsPresent(uint16_t bits) const { return (flags_ & bits) != 0; }

  void SetAlignment(Align align) { flags_ = uint16_t((flags_ & ~AlignMask) | (uint16_t(align) << 9) | Present_Align); }
  Align GetAlignment() const { return Align((flags_ & AlignMask) >> 9); }
  void SetDisplay(Display display) {
    flags_ = uint16_t((flags_ & ~DisplayMask) | (uint16_t(display & 3) << 11) | Present_Display);
  }
  Display GetDisplay() const { return Display((flags_ & DisplayMask) >> 11); }
  void SetBullet(bool on) { flags_ = uint16_t((on ? (flags_ | BulletOn) : (flags_ & ~BulletOn)) | Present_Bullet); }
  bool IsBullet() const { return (flags_ & BulletOn) != 0; }
  void SetBlockIndent(uint16_t v) { blockIndent_ = v, flags_ |= Present_BlockIndent; }
  void SetIndent(int16_t v) { indent_ = v, flags_ |= Present_Indent; }
  void SetLeading(int16_t v) { leading_ = v, flags_ |= Present_Leading; }
  void SetLeftMargin(uint16_t v) { leftMargin_ = v, flags_ |= Present_LeftMargin; }
  void SetRightMargin(uint16_t v) { rightMargin_ = v, flags_ |= Present_RightMargin; }
  uint16_t GetBlockIndent() const { return blockIndent_; }
  int16_t GetIndent() const { return indent_; }
  int16_t GetLeading() const { return leading_; }
  uint16_t GetLeftMargin() const { return leftMargin_; }
  uint16_t GetRightMargin() const { return rightMargin_; }
  // For formats written by other means (bits 13-14 included).
  void SetFlagsWord(uint16_t flags) { flags_ = flags; }

  // Copies the values into this format's own block; null frees it. The present bit is the
  // caller's. False when the heap refuses (the old block is then kept).
  bool SetTabStops(const TabStopBlock* block);
  bool AllocTabStops(uint32_t count);
  void FreeTabStops();
  const uint32_t* GetTabStops(uint32_t* count) const;
  void SetTabStop(uint32_t index, uint32_t value);

  void InitByDefaultValues();
  ParagraphFormat* Merge(const ParagraphFormat& other) const;
  ParagraphFormat* Intersection(const ParagraphFormat& other) const;
  bool operator==(const ParagraphFormat& other) const;
  bool operator!=(const ParagraphFormat& other) const { return !(*this == other); }
  uint64_t GetHash() const;

  // Definitions say 0 left, 1 right, 2 centre, 3 justify.
  static Align FromDefinitionAlign(uint8_t code);

  ~ParagraphFormat() override;

 private:
  uint64_t stamp_ = NextFormatStamp();
  TextAllocator* allocator_ = nullptr;
  TabStopBlock* tabStops_ = nullptr;
  uint16_t blockIndent_ = 0;
  int16_t indent_ = 0;
  int16_t leading_ = 0;
  uint16_t leftMargin_ = 0;
  uint16_t rightMargin_ = 0;
  uint16_t flags_ = 0;
};

}  // namespace Calyxa::Orl
