// The tessellator's crossing lines: the lines inside a beam where chains cross. Walking every
// active chain at each of them (styles, regions, event vertices) made an outline that crosses
// itself often cost its crossings times its chains. After the beam's first line, walked in
// full, a line is worked out from what its crossings moved: the span of places ApplyIntersections
// reordered, the visible chains just outside it, and the regions on either side.
//
// What stays true between lines: the chains outside the span keep their places, their styles and
// their regions. The winding state left of the span comes from a Fenwick tree per style over the
// chains' places (the beam may hold at most kCrossingStyles styles, else it is walked in full);
// the visible chains nearest the span from a Fenwick tree of the visible places. The line's
// output is the full walk's, in the same order: its vertices left to right, then the regions it
// closes in their order on the line before, then its regions left to right, and of those only
// the ones the span touches (with their neighbours either side) add anything.

#include "uikit/render/mesh/quick_sort.h"
#include "uikit/render/mesh/tessellator.h"

#include <cstdint>

namespace Calyxa::Render {

// ---- Fenwick trees: row r over places 0..crossingSize_-1 ------------------------------------

void TessellatorCore::CrossingAdd(uint32_t row, uint64_t pos, int32_t delta) {
  int32_t* tree = crossingTrees_.Data() + uint64_t(row) * crossingSize_;
  for (uint64_t i = pos + 1; i <= crossingSize_; i += i & (~i + 1)) tree[i - 1] += delta;
}

int32_t TessellatorCore::CrossingPrefix(uint32_t row, uint64_t end) const {
  const int32_t* tree = crossingTrees_.Data() + uint64_t(row) * crossingSize_;
  int32_t sum = 0;
  for (uint64_t i = end; i > 0; i -= i & (~i + 1)) sum += tree[i - 1];
  return sum;
}

void TessellatorCore::AddCrossingDeltas(const Chain& chain, uint64_t pos, int32_t sign) {
  if (chain.flags & Chain_Ended) return;
  const bool evenOdd = fillRule_ == FillRule_EvenOdd;
  // As ComputeStyles counts: the left style by the chain's direction, the right one against it;
  // even-odd counts every touch, and the prefix's parity is the counter.
  if (chain.leftStyle) CrossingAdd(crossingSlot_[chain.leftStyle], pos, sign * (evenOdd ? 1 : chain.dir));
  if (chain.rightStyle) CrossingAdd(crossingSlot_[chain.rightStyle], pos, sign * (evenOdd ? 1 : -chain.dir));
}

TessellatorCore::Chain* TessellatorCore::VisibleNumbered(int32_t k) const {
  // The place of the k-th visible chain (from 1), by descent through the tree.
  const int32_t* tree = crossingTrees_.Data() + uint64_t(crossingStyleCount_) * crossingSize_;
  uint64_t pos = 0;
  uint64_t step = 1;
  while (step * 2 <= crossingSize_) step *= 2;
  for (; step > 0; step /= 2) {
    if (pos + step <= crossingSize_ && tree[pos + step - 1] < k) {
      pos += step;
      k -= tree[pos - 1];
    }
  }
  return pos < crossingSize_ ? working_[pos] : nullptr;
}

TessellatorCore::Chain* TessellatorCore::VisibleBefore(uint64_t pos) const {
  const int32_t before = CrossingPrefix(crossingStyleCount_, pos);
  return before > 0 ? VisibleNumbered(before) : nullptr;
}

TessellatorCore::Chain* TessellatorCore::VisibleAfter(uint64_t pos) const {
  const int32_t upTo = CrossingPrefix(crossingStyleCount_, pos + 1);
  return upTo < crossingVisible_ ? VisibleNumbered(upTo + 1) : nullptr;
}

// ---- the beam --------------------------------------------------------------------------------

bool TessellatorCore::BeginCrossingLines() {
  const uint64_t n = working_.Size();
  // The beam's styles, each given a tree.
  if (!crossingSlot_.Resize(uint64_t(largestStyle_) + 1)) return false;
  crossingStyleCount_ = 0;
  for (uint64_t p = 0; p < n; ++p) {
    const Chain& chain = *working_[p];
    if (chain.flags & Chain_Ended) continue;
    for (const uint16_t style : {chain.leftStyle, chain.rightStyle}) {
      if (!style) continue;
      bool known = false;
      for (uint32_t k = 0; k < crossingStyleCount_ && !known; ++k) known = crossingStyles_[k] == style;
      if (known) continue;
      if (crossingStyleCount_ == kCrossingStyles) return false;
      crossingSlot_[style] = uint8_t(crossingStyleCount_);
      crossingStyles_[crossingStyleCount_++] = style;
    }
  }
  crossingSize_ = n;
  const uint64_t cells = uint64_t(crossingStyleCount_ + 1) * n;
  // Kept from beam to beam: the arena is rewound only after the sweep.
  if (!crossingTrees_.Resize(0) || !crossingTrees_.Grow(cells, 1024)) {
    Fail(Status_OutOfMemory);
    return false;
  }
  crossingVisible_ = 0;
  for (uint64_t p = 0; p < n; ++p) {
    Chain& chain = *working_[p];
    AddCrossingDeltas(chain, p, 1);
    if (chain.flags & Chain_Visible) {
      CrossingAdd(crossingStyleCount_, p, 1);
      ++crossingVisible_;
    }
    // The region records of the line just walked in full; and the vertices it gave.
    chain.flags &= uint16_t(~(Chain_HasRegion | Chain_Continues));
  }
  for (uint64_t i = 0; i < prevRegions_->Size(); ++i) {
    const Region& r = (*prevRegions_)[i];
    r.left->flags |= Chain_HasRegion;
    r.left->regionRight = r.right;
    r.left->regionStyle = uint16_t(r.style);
    r.left->regionPiece = r.piece;
    r.left->regionPos = r.left->eventPos;
  }
  lineVertexChains_.Clear();
  for (uint64_t p = 0; p < n; ++p) {
    if (working_[p]->lineVertex != kNone && !lineVertexChains_.PushBack(working_[p])) {
      Fail(Status_OutOfMemory);
      return false;
    }
  }
  return true;
}

void TessellatorCore::UpdateCrossingSpan(uint64_t lo, uint64_t hi) {
  // Outside the span nothing moved: its nearest visible chains are the same before and after.
  pendingLeft_ = VisibleBefore(lo);
  pendingRight_ = VisibleAfter(hi);
  // The regions of the last line that this line may close: those of the chain left of the
  // span and of the span's chains, in their order on that line (their places then).
  pendingPrev_.Clear();
  if (pendingLeft_ && (pendingLeft_->flags & Chain_HasRegion) && !pendingPrev_.PushBack(pendingLeft_)) {
    Fail(Status_OutOfMemory);
    return;
  }
  const uint64_t first = pendingPrev_.Size();
  for (uint64_t p = lo; p <= hi; ++p) {
    Chain* chain = working_[p];
    if ((chain->flags & Chain_HasRegion) && !pendingPrev_.PushBack(chain)) {
      Fail(Status_OutOfMemory);
      return;
    }
  }
  QuickSort(pendingPrev_, first, pendingPrev_.Size(),
            [](const Chain* a, const Chain* b) { return a->eventPos < b->eventPos; });
  // The trees: every chain of the span leaves its old place for its new one.
  for (uint64_t p = lo; p <= hi; ++p) {
    Chain& chain = *working_[p];
    AddCrossingDeltas(chain, chain.eventPos, -1);
    if (chain.flags & Chain_Visible) {
      CrossingAdd(crossingStyleCount_, chain.eventPos, -1);
      --crossingVisible_;
    }
  }
  for (uint64_t p = lo; p <= hi; ++p) {
    Chain& chain = *working_[p];
    AddCrossingDeltas(chain, p, 1);
    chain.eventPos = uint32_t(p);
  }
  // The span's styles as ComputeStyles gives them, from the winding state left of it.
  const bool evenOdd = fillRule_ == FillRule_EvenOdd;
  int32_t counters[kCrossingStyles];
  for (uint32_t k = 0; k < crossingStyleCount_; ++k) {
    const int32_t sum = CrossingPrefix(k, lo);
    counters[k] = evenOdd ? (sum & 1) : sum;
  }
  auto visibleStyle = [&]() {
    uint32_t visible = 0;
    for (uint32_t k = 0; k < crossingStyleCount_; ++k) {
      if (counters[k] != 0 && crossingStyles_[k] > visible) visible = crossingStyles_[k];
    }
    return visible;
  };
  auto change = [&](uint16_t style, int32_t delta) {
    if (!style) return;
    int32_t& counter = counters[crossingSlot_[style]];
    counter = evenOdd ? (counter ^ 1) : counter + delta;
  };
  uint32_t s = visibleStyle();
  for (uint64_t p = lo; p <= hi; ++p) {
    Chain& chain = *working_[p];
    chain.flags &= uint16_t(~Chain_Visible);
    if (chain.flags & Chain_Ended) continue;
    change(chain.leftStyle, chain.dir);
    change(chain.rightStyle, -chain.dir);
    const uint32_t visible = visibleStyle();
    chain.styleLeft = uint16_t(s);
    chain.styleRight = uint16_t(visible);
    if (s != visible) {
      chain.flags |= Chain_Visible;
      CrossingAdd(crossingStyleCount_, p, 1);
      ++crossingVisible_;
    }
    s = visible;
  }
}

void TessellatorCore::AppendLineVertices(uint32_t piece, uint32_t after, uint32_t before, bool left) {
  if (piece == kNone) return;
  // The line's vertices strictly between the two places, left to right.
  uint64_t low = 0, high = lineVertices_.Size();
  while (low < high) {
    const uint64_t mid = low + (high - low) / 2;
    if (lineVertices_[mid].pos <= after) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  for (uint64_t i = low; i < lineVertices_.Size() && lineVertices_[i].pos < before; ++i) {
    AppendVertex(piece, lineVertices_[i].vertex | (left ? kLeft : 0));
  }
}

void TessellatorCore::EmitCrossingLine(float y) {
  if (Failed()) return;
  // The last line's vertices are not this line's.
  for (uint64_t i = 0; i < lineVertexChains_.Size(); ++i) lineVertexChains_[i]->lineVertex = kNone;
  lineVertexChains_.Clear();

  // The regions the span makes: from the visible chain left of it, through its visible chains,
  // to the visible chain right of it.
  crossingRegions_.Clear();
  Chain* leftOf = pendingLeft_;
  auto pair = [&](Chain* left, Chain* right) {
    if (!left || !right || left->styleRight == 0) return;
    Region region{left, right, left->styleRight, kNone, false};
    if ((left->flags & Chain_HasRegion) && left->regionRight == right && left->regionStyle == region.style) {
      region.goesOn = true;
      region.piece = left->regionPiece;
      left->flags |= Chain_Continues;
    }
    if (!crossingRegions_.PushBack(region)) Fail(Status_OutOfMemory);
  };
  for (uint64_t p = spanLo_; p <= spanHi_; ++p) {
    Chain* chain = working_[p];
    if ((chain->flags & Chain_Ended) || !(chain->flags & Chain_Visible)) continue;
    pair(leftOf, chain);
    leftOf = chain;
  }
  pair(leftOf, pendingRight_);
  if (Failed()) return;

  // Which chains need a vertex on this line: the ends of the regions that close or start, and
  // the crossed ends of the ones that go on.
  marked_.Clear();
  auto mark = [&](Chain* chain, bool always) {
    if (!chain || (chain->flags & Chain_NeedsVertex)) return;
    if (!always && !(chain->flags & (Chain_OnLine | Chain_Crossed))) return;
    chain->flags |= Chain_NeedsVertex;
    if (!marked_.PushBack(chain)) Fail(Status_OutOfMemory);
  };
  for (uint64_t i = 0; i < pendingPrev_.Size(); ++i) {
    Chain* left = pendingPrev_[i];
    const bool goesOn = (left->flags & Chain_Continues) != 0;
    mark(left, !goesOn);
    mark(left->regionRight, !goesOn);
  }
  for (uint64_t i = 0; i < crossingRegions_.Size(); ++i) {
    const Region& r = crossingRegions_[i];
    mark(r.left, !r.goesOn);
    mark(r.right, !r.goesOn);
  }
  if (Failed()) return;
  QuickSort(marked_, 0, marked_.Size(), [](const Chain* a, const Chain* b) { return a->eventPos < b->eventPos; });
  lastX_ = -1e30f;
  lastVertex_ = kNone;
  lineVertices_.Clear();
  for (uint64_t i = 0; i < marked_.Size() && !Failed(); ++i) {
    Chain& chain = *marked_[i];
    AddEventVertex(chain, y);
    if (chain.lineVertex == kNone) continue;
    if (!lineVertices_.PushBack(LineVertex{chain.eventPos, chain.lineVertex}) || !lineVertexChains_.PushBack(&chain)) {
      Fail(Status_OutOfMemory);
    }
  }
  if (Failed()) return;

  // Closing regions, in their order on the last line.
  for (uint64_t i = 0; i < pendingPrev_.Size() && !Failed(); ++i) {
    Chain* left = pendingPrev_[i];
    if (left->flags & Chain_Continues) continue;
    AppendChainVertex(left->regionPiece, left, true);
    AppendLineVertices(left->regionPiece, left->eventPos, left->regionRight->eventPos, true);
    AppendChainVertex(left->regionPiece, left->regionRight, false);
  }
  // This line's regions left to right: the one ending at the chain left of the span, the span's,
  // the one starting at the chain right of it. Every other region goes on with nothing to add.
  if (Chain* left = pendingLeft_ ? VisibleBefore(pendingLeft_->eventPos) : nullptr) {
    if (left->styleRight != 0 && (left->flags & Chain_HasRegion) && left->regionRight == pendingLeft_) {
      AppendChainVertex(left->regionPiece, left, true);
      AppendChainVertex(left->regionPiece, pendingLeft_, false);
    }
  }
  for (uint64_t i = 0; i < crossingRegions_.Size() && !Failed(); ++i) {
    Region& r = crossingRegions_[i];
    if (!r.goesOn) r.piece = NewPiece(r.style);
    AppendChainVertex(r.piece, r.left, true);
    if (!r.goesOn) AppendLineVertices(r.piece, r.left->eventPos, r.right->eventPos, false);
    AppendChainVertex(r.piece, r.right, false);
  }
  if (Chain* right = pendingRight_ ? VisibleAfter(pendingRight_->eventPos) : nullptr) {
    if (pendingRight_->styleRight != 0 && (pendingRight_->flags & Chain_HasRegion) &&
        pendingRight_->regionRight == right) {
      AppendChainVertex(pendingRight_->regionPiece, pendingRight_, true);
      AppendChainVertex(pendingRight_->regionPiece, right, false);
    }
  }

  // The records now hold this line's regions; the line's marks are spent.
  for (uint64_t i = 0; i < pendingPrev_.Size(); ++i) pendingPrev_[i]->flags &= uint16_t(~Chain_HasRegion);
  for (uint64_t i = 0; i < crossingRegions_.Size(); ++i) {
    const Region& r = crossingRegions_[i];
    r.left->flags = uint16_t((r.left->flags | Chain_HasRegion) & ~Chain_Continues);
    r.left->regionRight = r.right;
    r.left->regionStyle = uint16_t(r.style);
    r.left->regionPiece = r.piece;
    r.left->regionPos = r.left->eventPos;
  }
  for (uint64_t i = 0; i < marked_.Size(); ++i) marked_[i]->flags &= uint16_t(~Chain_NeedsVertex);
  for (uint64_t p = spanLo_; p <= spanHi_; ++p) working_[p]->flags &= uint16_t(~(Chain_OnLine | Chain_Crossed));
}

void TessellatorCore::EndCrossingLines() {
  // The next full line finds the last line's regions by their left chains' index into the
  // list, in their order on that line.
  ChainList& lefts = pendingPrev_;
  lefts.Clear();
  for (uint64_t p = 0; p < working_.Size(); ++p) {
    Chain* chain = working_[p];
    chain->region = kNone;
    if ((chain->flags & Chain_HasRegion) && !lefts.PushBack(chain)) {
      Fail(Status_OutOfMemory);
      return;
    }
  }
  QuickSort(lefts, 0, lefts.Size(), [](const Chain* a, const Chain* b) { return a->regionPos < b->regionPos; });
  prevRegions_->Clear();
  for (uint64_t i = 0; i < lefts.Size(); ++i) {
    Chain* left = lefts[i];
    left->region = uint32_t(i);
    if (!prevRegions_->PushBack(Region{left, left->regionRight, left->regionStyle, left->regionPiece, false})) {
      Fail(Status_OutOfMemory);
      return;
    }
  }
  for (uint64_t i = 0; i < lineVertexChains_.Size(); ++i) lineVertexChains_[i]->lineVertex = kNone;
  lineVertexChains_.Clear();
}

}  // namespace Calyxa::Render
