#pragma once
// What the hit tests of the display tree share: the test flags passed down the tree, the record
// the mouse-target search fills, and the per-child coverage that clip-depth masks give a point.

#include "uikit/kernel/render_matrix.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class DisplayObject;

// Flags of HitTestLocalPoint.
enum HitTestFlags : unsigned {
  // Test the exact shape rather than its bounds.
  HitTest_Shape = 0x1,
  // Invisible objects do not answer.
  HitTest_IgnoreInvisible = 0x2,
};

// Answers of FindTopMostEntityAt.
enum TopMostCode : int {
  TopMost_Found = 1,
  TopMost_Nothing = 2,
  // Something lies under the point, but nothing there takes mouse input.
  TopMost_NotInteractive = 3,
};

// The mouse-target search's record, shared with the movie's input code.
struct TopMostResult {
  // Out: the target, null when none.
  DisplayObject* Target = nullptr;
  // Out: the point in the local space of the last object that took it.
  float LocalX = 0, LocalY = 0;
  // Never returned as target (the object being dragged, for one).
  const DisplayObject* Ignore = nullptr;
  // Out: the object whose hit area answered, when a hit area decided.
  DisplayObject* HitAreaOwner = nullptr;
  uint32_t Controller = 0;
  // Search on below objects that refuse mouse input (the movie's hit test asks each ancestor).
  bool TestAll = false;
  // Set by a container for the children it searches: whether it or an ancestor is shown in 3D.
  const DisplayObject* Within = nullptr;
  bool Within3D = false;
};

// (x, y) through m.
inline void MapPoint(const Render::Matrix2x4& m, float x, float y, float* ox, float* oy) {
  const float px = m.M[0][0] * x + m.M[0][1] * y + m.M[0][3];
  const float py = m.M[1][0] * x + m.M[1][1] * y + m.M[1][3];
  *ox = px;
  *oy = py;
}

// (x, y) through the inverse of m.
inline void MapPointByInverse(const Render::Matrix2x4& m, float x, float y, float* ox, float* oy) {
  Render::Matrix2x4 inverse;
  inverse.SetInverse(m);
  MapPoint(inverse, x, y, ox, oy);
}

// One byte per child of a container: 1 when the point passes the clip-depth mask covering the
// child (or no mask covers it), 0 otherwise. Empty while no child is a mask. The first children
// fit inline, so a search over an ordinary container allocates nothing.
class MaskCoverage {
 public:
  MaskCoverage() = default;
  MaskCoverage(const MaskCoverage&) = delete;
  MaskCoverage& operator=(const MaskCoverage&) = delete;
  ~MaskCoverage();

  bool IsEmpty() const { return size_ == 0; }
  size_t GetSize() const { return size_; }
  // Sizes the array to `count` bytes, all 1; false when the memory cannot be had.
  bool Reset(size_t count);
  uint8_t Get(size_t i) const { return i < size_ ? data_[i] : 1; }
  void Set(size_t i, uint8_t v) {
    if (i < size_) data_[i] = v;
  }

 private:
  static constexpr size_t kInline = 64;
  uint8_t inline_[kInline] = {};
  uint8_t* data_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = kInline;
};

}  // namespace Calyxa::Orl
