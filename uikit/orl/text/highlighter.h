#pragma once
// The highlighted ranges of one text: selections and similar ranges, each with its own
// background, text colour and underline. Where ranges overlap, the one with the higher id decides
// each attribute it carries. Ranges can follow a composition string shown inside the text: their
// effective start and length are what lookups use.

#include "uikit/kernel/array_buf.h"

#include <cstdint>

namespace Calyxa::Orl {

struct HighlightDesc {
  enum Flags : uint8_t {
    Flag_UnderlineStyleMask = 0x07,
    Flag_Background = 0x08,
    Flag_TextColor = 0x10,
    Flag_UnderlineColor = 0x20,
  };

  uint64_t Start = uint64_t(-1);
  uint64_t Length = 0;
  // Negative: the range grows by a composition inside it; otherwise its start moves by this.
  int64_t Offset = -1;
  uint64_t EffectiveStart = 0;
  uint64_t EffectiveLength = 0;
  int32_t Id = 0;
  uint32_t BackgroundColor = 0;
  uint32_t TextColor = 0;
  uint32_t UnderlineColor = 0;
  uint8_t Flags = 0;  // bits 6-7 are the callers' own, for RangeIterator's mask

  uint8_t GetUnderlineStyle() const { return Flags & Flag_UnderlineStyleMask; }
};

// Where a composition string sits in the text.
struct CompositionSpan {
  uint64_t Start = 0;
  uint64_t Length = 0;
};

// What applies at a position: the attributes of the covering ranges in id order.
struct HighlightState {
  uint32_t BackgroundColor = 0;
  uint32_t TextColor = 0;
  uint32_t UnderlineColor = 0;
  uint8_t Flags = 0;

  void Apply(const HighlightDesc& desc);
};

class Highlighter {
 public:
  Highlighter() = default;
  Highlighter(const Highlighter&) = delete;
  Highlighter& operator=(const Highlighter&) = delete;

  size_t GetCount() const { return descs_.GetSize(); }
  const HighlightDesc& GetDesc(size_t index) const { return descs_[index]; }
  bool AreEffectiveRangesValid() const { return effectiveValid_; }

  // Stored at its place by id; null when the id is taken (nothing changes then) or the heap
  // refuses. The pointer lasts until the next change.
  HighlightDesc* Add(const HighlightDesc& desc);
  // Gives desc the next free id and stores it.
  HighlightDesc* AddNew(HighlightDesc* desc);
  HighlightDesc* Find(int32_t id);
  bool Remove(int32_t id);
  void Clear();
  // Extends every range that [start, start + length) touches; when it touches none, adds desc
  // over the range with a new id.
  void AddRange(uint64_t start, uint64_t length, const HighlightDesc& desc);
  // Cuts [start, start + length) out of every range; a cut in the middle leaves a tail range.
  void RemoveRange(uint64_t start, uint64_t length);
  void SetBackgroundColor(uint32_t argb);
  bool IntersectsRange(uint64_t a, uint64_t b) const;
  void UpdateEffectiveRanges(const CompositionSpan* composition);

  class PositionIterator {
   public:
    PositionIterator() = default;
    PositionIterator(const Highlighter* highlighter, uint64_t position, uint64_t end);
    void Advance(uint64_t n);
    bool IsAtEnd() const { return position_ >= end_; }
    uint64_t GetPosition() const { return position_; }
    bool IsValid() const { return valid_; }
    const HighlightState& GetState() const { return state_; }

   private:
    void Recompute();

    const Highlighter* highlighter_ = nullptr;
    uint64_t position_ = 0;
    uint64_t end_ = 0;
    HighlightState state_;
    bool valid_ = false;
  };

  // Runs of uniform highlighting over the ranges whose flags meet the mask.
  class RangeIterator {
   public:
    struct Run {
      uint64_t BaseStart = 0, BaseLength = 0;
      int64_t BaseOffset = 0;
      uint64_t Start = 0, Length = 0;
      int32_t Id = 0;
      HighlightState State;
    };

    RangeIterator(const Highlighter* highlighter, uint64_t position, uint8_t mask);
    bool IsDone() const { return highlighter_->GetCount() == 0 || run_.Length == 0; }
    void Next();
    const Run& Get() const { return run_; }

   private:
    void Compute(uint64_t position);

    const Highlighter* highlighter_;
    uint8_t mask_;
    uint64_t next_ = 0;
    bool hasNext_ = false;
    Run run_;
  };

 private:
  bool InsertAt(size_t index, const HighlightDesc& desc);
  void EraseAt(size_t index);
  size_t LowerBound(int32_t id) const;

  ArrayBuf<HighlightDesc> descs_;
  int32_t lastId_ = 0;
  CompositionSpan composition_;
  bool effectiveValid_ = false;
};

}  // namespace Calyxa::Orl
