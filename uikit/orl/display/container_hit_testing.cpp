// Hit tests through containers: whether a point lies in a container's visible content, and
// which object under the mouse takes the mouse input. Both honour the container's own mask,
// the clip-depth masks among its children, visibility and scale-9 grids.

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cstring>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

// ---------------------------------------------------------------------------------------------
// Coverage

MaskCoverage::~MaskCoverage() {
  if (data_ != inline_) GlobalHeap->Free(data_);
}

bool MaskCoverage::Reset(size_t count) {
  if (count > capacity_) {
    const size_t capacity = count + count / 4;
    auto* data = static_cast<uint8_t*>(GlobalHeap->Alloc(capacity));
    if (!data) return false;
    if (data_ != inline_) GlobalHeap->Free(data_);
    data_ = data;
    capacity_ = capacity;
  }
  size_ = count;
  std::memset(data_, 1, count);
  return true;
}

namespace {

// Script-built trees can nest without end; the recursive tests stop answering below this.
int containerHitTestNesting = 0;

class HitTestNesting {
 public:
  HitTestNesting() { ++containerHitTestNesting; }
  ~HitTestNesting() { --containerHitTestNesting; }
  HitTestNesting(const HitTestNesting&) = delete;
  HitTestNesting& operator=(const HitTestNesting&) = delete;
  bool TooDeep() const { return containerHitTestNesting > DisplayObjContainer::kMaxTreeDepth; }
};

// The mask of `owner`, when it still masks: used as a mask and its unload event not sent.
DisplayObject* ActiveMask(const DisplayObject* owner) {
  DisplayObject* mask = owner->GetMask();
  if (!mask || !mask->IsUsedAsMask() || (mask->GetFlags() & DisplayObject::Flag_UnloadEventSent)) return nullptr;
  return mask;
}

// Whether the local point of `owner` passes its mask (tested through the mask's world space).
bool PassesMask(const DisplayObject* owner, const DisplayObject* mask, float x, float y, unsigned flags) {
  Matrix2x4 ownerWorld, maskWorld, maskInverse, toMask;
  owner->GetWorldMatrix(&ownerWorld);
  mask->GetWorldMatrix(&maskWorld);
  maskInverse.SetInverse(maskWorld);
  toMask.SetToProduct(maskInverse, ownerWorld);
  float mx = 0, my = 0;
  MapPoint(toMask, x, y, &mx, &my);
  return mask->HitTestLocalPoint(mx, my, flags);
}

}  // namespace

void DisplayObjContainer::ComputeMaskCoverage(MaskCoverage* coverage, float x, float y) const {
  const DisplayList& list = GetDisplayList();
  const size_t count = list.GetCount();
  size_t i = 0;
  while (i < count) {
    const DisplayObject* mask = list.GetDisplayObject(i);
    if (!mask || mask->GetClipDepth() == 0) {
      ++i;
      continue;
    }
    if (coverage->IsEmpty() && !coverage->Reset(count)) return;
    float mx = 0, my = 0;
    MapPointByInverse(mask->GetMatrix(), x, y, &mx, &my);
    // A shape test, whatever the caller asked for.
    const uint8_t passes = mask->HitTestLocalPoint(mx, my, HitTest_Shape) ? 1 : 0;
    coverage->Set(i, passes);
    size_t j = i + 1;
    for (; j < count; ++j) {
      const DisplayObject* covered = list.GetDisplayObject(j);
      if (covered && covered->GetDepth() > int32_t(mask->GetClipDepth())) break;
      coverage->Set(j, passes);
    }
    i = j;
  }
}

// ---------------------------------------------------------------------------------------------
// HitTestLocalPoint

bool DisplayObjContainer::PassesHitPrecheck(float x, float y, unsigned flags) const {
  if (GetInteractiveFlags() & IFlag_HitTestOff) return false;
  // A 3D descendant shows outside the flat bounds: its own test decides.
  if (!(GetFlags() & Flag_Scale9) && !Has3DBelow()) {
    Matrix2x4 identity;
    identity.SetIdentity();
    RectF b;
    GetBounds(&b, identity);
    // Edges are inside.
    if (x < b.x1 || x > b.x2 || y < b.y1 || y > b.y2) return false;
  }
  return !((flags & HitTest_IgnoreInvisible) && !GetVisible());
}

bool DisplayObjContainer::HitTestLocalPoint(float x, float y, unsigned flags) const {
  HitTestNesting nesting;
  if (nesting.TooDeep() || !PassesHitPrecheck(x, y, flags)) return false;
  if (const DisplayObject* mask = ActiveMask(this)) {
    if (!PassesMask(this, mask, x, y, flags)) return false;
  }
  MaskCoverage coverage;
  ComputeMaskCoverage(&coverage, x, y);
  const DisplayList& list = GetDisplayList();
  for (size_t i = list.GetCount(); i-- > 0;) {
    const DisplayObject* child = list.GetDisplayObject(i);
    if (!child) continue;
    if ((flags & HitTest_IgnoreInvisible) && !child->GetVisible()) continue;
    if (!coverage.IsEmpty() && (coverage.Get(i) == 0 || child->GetClipDepth() != 0)) continue;
    float cx = 0, cy = 0;
    if (child->Is3D()) {
      // Seen through the perspective: the point of the child's plane that shows where the
      // container's point does.
      float gx = 0, gy = 0, cz = 0;
      LocalToGlobal(x, y, &gx, &gy);
      if (!child->GlobalToLocalPoint(gx, gy, &cx, &cy, &cz)) continue;
    } else {
      MapPointByInverse(child->GetMatrix(), x, y, &cx, &cy);
    }
    if (child->HitTestLocalPoint(cx, cy, flags)) return true;
  }
  return HitTestOwnContent(x, y, flags);
}

// ---------------------------------------------------------------------------------------------
// FindTopMostEntityAt

bool DisplayObjContainer::TakesMouseInput(const TopMostResult& result) const {
  return !(GetInteractiveFlags() & IFlag_MouseOff) && result.Ignore != this;
}

int DisplayObjContainer::FindTopMostEntityAt(float x, float y, TopMostResult* result) {
  HitTestNesting nesting;
  DisplayObject* hitAreaHolder = GetHitAreaHolder();
  MovieImpl* movie = GetMovieImpl();
  if (nesting.TooDeep() || (GetInteractiveFlags() & IFlag_HitTestOff) || (!GetVisible() && !hitAreaHolder) ||
      IsUsedAsMask() || result->Ignore == this || !IsFocusAllowed(movie, result->Controller)) {
    result->Target = nullptr;
    return TopMost_Nothing;
  }
  float lx = 0, ly = 0;
  const bool in3D = Is3DInSearch(*result);
  if (!GlobalToLocalInSearch(x, y, &lx, &ly, in3D)) return TopMost_Nothing;
  if (const DisplayObject* mask = ActiveMask(this)) {
    // A mask shown in 3D takes the movie point onto its own plane.
    float mx = 0, my = 0;
    const bool passes = mask->Is3D() ? mask->GlobalToLocal(x, y, &mx, &my) && mask->HitTestLocalPoint(mx, my, HitTest_Shape)
                                     : PassesMask(this, mask, lx, ly, HitTest_Shape);
    if (!passes) {
      result->Target = nullptr;
      return TopMost_Nothing;
    }
  }
  MaskCoverage coverage;
  ComputeMaskCoverage(&coverage, lx, ly);
  return SearchChildren(x, y, lx, ly, in3D, result, coverage);
}

int DisplayObjContainer::SearchChildren(float x, float y, float lx, float ly, bool in3D, TopMostResult* result,
                                        const MaskCoverage& coverage) {
  // With a hit area, the container's own content (its plain children, its drawing) takes no
  // mouse: its interactive children still do, and the area answers for it wherever it sits.
  const bool hasArea = HasHitArea();
  // Topmost first; the first child under the point decides, whatever lies beneath it.
  const DisplayList& list = GetDisplayList();
  for (size_t i = list.GetCount(); i-- > 0;) {
    DisplayObject* child = list.GetDisplayObject(i);
    if (!child || child->GetClipDepth() != 0 || coverage.Get(i) == 0) continue;
    int code = TopMost_Nothing;
    if (child->GetFlags() & Flag_Interactive) {
      // A deeper container's search replaced the answer it holds for its own children.
      result->Within = this;
      result->Within3D = in3D;
      code = child->FindTopMostEntityAt(x, y, result);
      if (code == TopMost_Found && result->Target != this && (GetInteractiveFlags() & IFlag_MouseChildrenOff)) {
        // Children do not take the mouse: the container takes it for them (a child hit area
        // that answered for the container keeps its answer).
        code = TopMost_NotInteractive;
      }
      if (code == TopMost_Found) return code;
    } else {
      float cx = 0, cy = 0;
      MapPointByInverse(child->GetMatrix(), lx, ly, &cx, &cy);
      if (child->HitTestLocalPoint(cx, cy, HitTest_Shape | HitTest_IgnoreInvisible)) code = TopMost_NotInteractive;
    }
    if (code == TopMost_NotInteractive) {
      if (hasArea) continue;
      return TakeContentHit(lx, ly, result);
    }
  }
  // The script drawing lies beneath every child.
  if (!hasArea && HitTestOwnContent(lx, ly, HitTest_Shape)) return TakeContentHit(lx, ly, result);
  result->Target = nullptr;
  return TopMost_Nothing;
}

int DisplayObjContainer::TakeContentHit(float lx, float ly, TopMostResult* result) {
  result->LocalX = lx;
  result->LocalY = ly;
  // A hit area answers for the sprite it serves, when that sprite takes the mouse.
  DisplayObject* holder = GetHitAreaHolder();
  if (holder && (holder->GetFlags() & Flag_Interactive) && holder->GetVisible()) {
    auto* owner = static_cast<DisplayObjContainer*>(holder);
    if (owner->TakesMouseInput(*result) && owner->IsFocusAllowed(GetMovieImpl(), result->Controller)) {
      result->Target = owner;
      result->HitAreaOwner = this;
      return TopMost_Found;
    }
  }
  if (holder && !GetVisible()) {
    // An area kept out of sight answers for its holder only.
    result->Target = nullptr;
    return TopMost_Nothing;
  }
  if (TakesMouseInput(*result)) {
    result->Target = this;
    return TopMost_Found;
  }
  result->Target = nullptr;
  return TopMost_NotInteractive;
}

}  // namespace Calyxa::Orl
