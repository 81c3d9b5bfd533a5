#pragma once
// Packs glyph images into as few bins of a fixed size as it can: the rectangles go in tallest
// first (widest first among equal heights), and each bin is filled by a guillotine split of its
// free space, a placed rectangle leaving a free part to its right and one below it. A rectangle
// larger than a bin is never placed; it is reported as left out.

#include "uikit/kernel/array_buf.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class RectPacker {
 public:
  struct Rect {
    uint32_t Width, Height, Id;
  };
  struct Placement {
    uint32_t X, Y, Id;
  };
  // A run of placements, one bin's.
  struct Bin {
    uint32_t First, Count;
  };

  static constexpr uint32_t kDefaultBinSize = 1024;
  // Ids are 31-bit: the top bit marks a placed rectangle while packing.
  static constexpr uint32_t kMaxId = 0x7FFFFFFFu;

  RectPacker() = default;
  RectPacker(const RectPacker&) = delete;
  RectPacker& operator=(const RectPacker&) = delete;

  void SetBinSize(uint32_t width, uint32_t height) {
    binWidth_ = width;
    binHeight_ = height;
  }
  uint32_t GetBinWidth() const { return binWidth_; }
  uint32_t GetBinHeight() const { return binHeight_; }

  // False, with nothing added, for an empty rectangle, an id above kMaxId or no memory.
  bool AddRect(uint32_t width, uint32_t height, uint32_t id);
  // Forgets the rectangles and the results; the storage stays for the next set (a glyph cache
  // packs again and again) until the packer goes.
  void Clear();

  // Fills bins until every rectangle is placed or a fresh bin takes none of those left. False
  // when memory ran short (the bins made so far stay).
  bool Pack();

  size_t GetBinCount() const { return bins_.GetSize(); }
  const Bin& GetBin(size_t i) const { return bins_[i]; }
  size_t GetPlacementCount() const { return results_.GetSize(); }
  const Placement& GetPlacement(size_t i) const { return results_[i]; }
  // The ids of the rectangles the last Pack could not place, tallest first.
  size_t GetLeftOutCount() const { return leftOut_.GetSize(); }
  uint32_t GetLeftOut(size_t i) const { return leftOut_[i]; }

 private:
  struct Node {
    uint32_t X, Y, Width, Height;
    int32_t Id;  // -1 free
    int32_t Right, Lower;
  };
  struct Pending {
    uint32_t Node, First;
  };

  // Tallest first, widest first among equal heights, then by id.
  static bool Before(const Rect& a, const Rect& b);
  void SortRects();
  bool FillBin(bool* placedAny);
  // The first unplaced rectangle at or after `first` that fits w x h; rects_.GetSize() when none.
  uint32_t FindFit(uint32_t first, uint32_t w, uint32_t h) const;
  void MarkPlaced(uint32_t i);

  uint32_t binWidth_ = kDefaultBinSize;
  uint32_t binHeight_ = kDefaultBinSize;
  uint32_t placedCount_ = 0;
  uint32_t smallestWidth_ = 0;
  uint32_t smallestHeight_ = 0;
  ArrayBuf<Rect> rects_;
  ArrayBuf<Rect> scratch_;  // the radix sort's second array
  ArrayBuf<Placement> results_;
  ArrayBuf<Bin> bins_;
  ArrayBuf<Node> nodes_;
  ArrayBuf<Pending> pending_;
  // A tree of the least width of the unplaced rectangles under each node (leaves from
  // leaves_ on), so a fit is found in logarithmic time even when none exists.
  ArrayBuf<uint32_t> widths_;
  uint32_t leaves_ = 0;
  // The first rectangle no taller than each height (heights fall with the index).
  ArrayBuf<uint32_t> heightStart_;
  ArrayBuf<uint32_t> leftOut_;
};

}  // namespace Calyxa::Orl
