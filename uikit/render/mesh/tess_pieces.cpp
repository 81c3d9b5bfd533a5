// The tessellator's piece builder. At every event line of the sweep the visible chains, left to
// right, bound regions of one style; a region whose two bounding chains and style are the same
// as on the line before goes on growing its piece, any other region starts a piece of its own,
// and a region that does not go on closes its piece on the line. Each piece is thereby
// y-monotone: a left and a right run of vertices, recorded as one list in sweep order with the
// side in bit 31 of every reference.
//
// A chain gets an output vertex on a line only where something happens there: a vertex of its
// path, a crossing, or a region beside it that starts or closes. The vertex then goes into the
// pieces on both sides of the chain, and a piece that starts or closes on a line takes every
// vertex of that line between its two chains, so that neighbouring pieces always share their
// corners: no vertex lies inside another piece's edge, which the fringes rely on to tell inner
// edges from the outline.

#include "uikit/render/mesh/tessellator.h"

#include <cmath>
#include <utility>

namespace Calyxa::Render {

uint32_t TessellatorCore::NewPiece(uint32_t style) {
  const uint64_t index = pieces_.Size();
  if (!pieces_.PushBack(Piece{kNone, kNone, style, 0, 0, 0})) {
    Fail(Status_OutOfMemory);
    return kNone;
  }
  return uint32_t(index);
}

void TessellatorCore::AppendVertex(uint32_t piece, uint32_t ref) {
  Piece& p = pieces_[piece];
  // A reference repeated at once (side included) adds nothing.
  if (p.last != kNone && nodes_[p.last].ref == ref) return;
  const uint64_t index = nodes_.Size();
  if (index >= kNone || !nodes_.PushBack(Node{ref, ref & kIndexMask, kNone})) {
    Fail(Status_OutOfMemory);
    return;
  }
  if (p.last == kNone) {
    p.first = uint32_t(index);
  } else {
    nodes_[p.last].next = uint32_t(index);
  }
  p.last = uint32_t(index);
}

void TessellatorCore::AppendChainVertex(uint32_t piece, const Chain* chain, bool left) {
  if (piece == kNone || chain->lineVertex == kNone) return;
  AppendVertex(piece, chain->lineVertex | (left ? kLeft : 0));
}

void TessellatorCore::AppendLineBetween(uint32_t piece, const ChainList& list, const Region& region, bool left) {
  if (piece == kNone) return;
  for (uint64_t i = uint64_t(region.left->eventPos) + 1; i < region.right->eventPos; ++i) {
    if (list[i]->lineVertex != kNone) AppendVertex(piece, list[i]->lineVertex | (left ? kLeft : 0));
  }
}

void TessellatorCore::AddEventVertex(Chain& chain, float y) {
  const float x = SegmentXAt(chain.curSeg, chain, y);
  // Points of one line arrive left to right; one that is not right of the last (within the
  // epsilon) is that vertex, so that rounding never orders two vertices of a line backwards.
  if (lastVertex_ != kNone && x - lastX_ <= std::fabs(y) * epsilon_) {
    chain.lineVertex = lastVertex_;
    return;
  }
  const uint32_t v = NewOutputVertex(x, y, TessVertex::kNoStyle, TessVertex::kNoStyle, TessVertex::Flag_FullCoverage, 0);
  if (v == kNone) return;
  lastX_ = x;
  lastVertex_ = v;
  chain.lineVertex = v;
}

void TessellatorCore::CollectRegions(ChainList& list) {
  curRegions_->Clear();
  Chain* left = nullptr;
  for (uint64_t i = 0; i < list.Size(); ++i) {
    Chain* chain = list[i];
    if ((chain->flags & Chain_Ended) || !(chain->flags & Chain_Visible)) continue;
    if (left && left->styleRight != 0) {
      Region region{left, chain, left->styleRight, kNone, false};
      if (left->region != kNone) {
        Region& before = (*prevRegions_)[left->region];
        if (before.right == chain && before.style == region.style) {
          before.goesOn = region.goesOn = true;
          region.piece = before.piece;
        }
      }
      if (!curRegions_->PushBack(region)) {
        Fail(Status_OutOfMemory);
        return;
      }
    }
    left = chain;
  }
}

void TessellatorCore::EmitEvent(ChainList& list, float y) {
  if (Failed()) return;
  CollectRegions(list);
  if (Failed()) return;
  // Which chains need a vertex on this line.
  auto mark = [](Chain* chain, bool always) {
    if (always || (chain->flags & (Chain_OnLine | Chain_Crossed))) chain->flags |= Chain_NeedsVertex;
  };
  for (RegionList* regions : {prevRegions_, curRegions_}) {
    for (uint64_t i = 0; i < regions->Size(); ++i) {
      const Region& r = (*regions)[i];
      mark(r.left, !r.goesOn);
      mark(r.right, !r.goesOn);
    }
  }
  lastX_ = -1e30f;
  lastVertex_ = kNone;
  // The line's marks are read here for the last time on this line, so they go in the same
  // pass: the list is walked once per event line.
  const uint64_t count = list.Size();
  for (uint64_t i = 0; i < count && !Failed(); ++i) {
    Chain& chain = *list[i];
    chain.lineVertex = kNone;
    chain.eventPos = uint32_t(i);
    const uint16_t flags = chain.flags;
    chain.flags = uint16_t(flags & ~(Chain_OnLine | Chain_Crossed | Chain_NeedsVertex));
    if (flags & Chain_NeedsVertex) AddEventVertex(chain, y);
  }
  // Closing pieces get their last line, going-on ones whatever their chains brought, new ones
  // their first line.
  for (uint64_t i = 0; i < prevRegions_->Size() && !Failed(); ++i) {
    Region& r = (*prevRegions_)[i];
    r.left->region = kNone;
    if (r.goesOn) continue;
    // The closing line, left to right: the vertices between go on the left side, after the
    // left end.
    AppendChainVertex(r.piece, r.left, true);
    AppendLineBetween(r.piece, list, r, true);
    AppendChainVertex(r.piece, r.right, false);
  }
  for (uint64_t i = 0; i < curRegions_->Size() && !Failed(); ++i) {
    Region& r = (*curRegions_)[i];
    if (!r.goesOn) r.piece = NewPiece(r.style);
    AppendChainVertex(r.piece, r.left, true);
    // The opening line, left to right: the vertices between go on the right side.
    if (!r.goesOn) AppendLineBetween(r.piece, list, r, false);
    AppendChainVertex(r.piece, r.right, false);
    r.goesOn = false;
    r.left->region = uint32_t(i);
  }
  std::swap(prevRegions_, curRegions_);
}

}  // namespace Calyxa::Render
