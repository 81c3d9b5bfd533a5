#include "uikit/orl/text/rect_packer.h"

#include <algorithm>

namespace Calyxa::Orl {

namespace {

constexpr uint32_t kPlaced = 0x80000000u;
constexpr uint32_t kNoWidth = 0xFFFFFFFFu;
// Bins up to this height find their first fitting rectangle through a table by height.
constexpr uint32_t kMaxTabledHeight = 1u << 16;

}  // namespace

bool RectPacker::AddRect(uint32_t width, uint32_t height, uint32_t id) {
  if (width == 0 || height == 0 || id > kMaxId) return false;
  // Doubling, so that adding n rectangles copies fewer than n.
  const size_t size = rects_.GetSize();
  if (size == rects_.GetCapacity() && !rects_.Reserve(size < 64 ? 64 : 2 * size)) return false;
  return rects_.PushBack({width, height, id});
}

void RectPacker::Clear() {
  rects_.Truncate(0);
  results_.Truncate(0);
  bins_.Truncate(0);
  leftOut_.Truncate(0);
  placedCount_ = 0;
}

void RectPacker::MarkPlaced(uint32_t i) {
  rects_[i].Id |= kPlaced;
  ++placedCount_;
  uint32_t k = leaves_ + i;
  widths_[k] = kNoWidth;
  // An ancestor whose least width stays the same leaves those above it as they are.
  for (k >>= 1; k; k >>= 1) {
    const uint32_t least = std::min(widths_[2 * k], widths_[2 * k + 1]);
    if (widths_[k] == least) break;
    widths_[k] = least;
  }
}

bool RectPacker::Before(const Rect& a, const Rect& b) {
  if (a.Height != b.Height) return a.Height > b.Height;
  return a.Width != b.Width ? a.Width > b.Width : a.Id < b.Id;
}

void RectPacker::SortRects() {
  const size_t count = rects_.GetSize();
  Rect* rects = rects_.GetData();
  // Small sets, and a set with no memory for the radix sort's second array, sort in place.
  if (count < 256 || !scratch_.Resize(count)) {
    std::sort(rects, rects + count, Before);
    return;
  }
  // Least significant digit first, each pass stable: the id's bytes rising, then the width's and
  // the height's falling. Linear in the count, so the time per rectangle stays flat as sets grow;
  // a digit every rectangle shares (the high bytes of small sizes and ids) costs no pass.
  auto digit = [](const Rect& r, unsigned k) -> unsigned {
    if (k < 4) return (r.Id >> (8 * k)) & 255;
    if (k < 8) return 255 - ((r.Width >> (8 * (k - 4))) & 255);
    return 255 - ((r.Height >> (8 * (k - 8))) & 255);
  };
  constexpr unsigned kDigits = 12;
  uint32_t counts[kDigits][256] = {};
  for (size_t i = 0; i < count; ++i) {
    for (unsigned k = 0; k < kDigits; ++k) ++counts[k][digit(rects[i], k)];
  }
  Rect* from = rects;
  Rect* to = scratch_.GetData();
  for (unsigned k = 0; k < kDigits; ++k) {
    uint32_t* c = counts[k];
    if (c[digit(from[0], k)] == count) continue;
    uint32_t at = 0;
    for (unsigned d = 0; d < 256; ++d) {
      const uint32_t n = c[d];
      c[d] = at;
      at += n;
    }
    for (size_t i = 0; i < count; ++i) to[c[digit(from[i], k)]++] = from[i];
    std::swap(from, to);
  }
  if (from != rects) std::copy(from, from + count, rects);
}

uint32_t RectPacker::FindFit(uint32_t first, uint32_t w, uint32_t h) const {
  const uint32_t count = uint32_t(rects_.GetSize());
  // Heights fall with the index: skip those too tall for the node.
  uint32_t start;
  if (h < heightStart_.GetSize()) {
    start = std::max(first, heightStart_[h]);
  } else {
    const Rect* rects = rects_.GetData();
    const Rect* low = std::lower_bound(rects + first, rects + count, h,
                                       [](const Rect& r, uint32_t height) { return r.Height > height; });
    start = uint32_t(low - rects);
  }
  if (start >= count) return count;
  // Leftmost leaf from `start` on whose width fits: climb to the first subtree with one, then
  // descend into it.
  uint32_t k = leaves_ + start;
  while (widths_[k] > w) {
    while (k & 1) k >>= 1;
    if (k == 0) return count;
    ++k;
  }
  while (k < leaves_) k = widths_[2 * k] <= w ? 2 * k : 2 * k + 1;
  return k - leaves_;
}

bool RectPacker::FillBin(bool* placedAny) {
  *placedAny = false;
  nodes_.Truncate(0);
  pending_.Truncate(0);
  if (!nodes_.PushBack({0, 0, binWidth_, binHeight_, -1, -1, -1}) || !pending_.PushBack({0, 0})) return false;
  const uint32_t count = uint32_t(rects_.GetSize());
  // The right part of a split is filled before the lower one, from the rectangle just placed on;
  // an explicit stack keeps the depth off the call stack.
  while (pending_.GetSize()) {
    const Pending p = pending_[pending_.GetSize() - 1];
    pending_.Truncate(pending_.GetSize() - 1);
    const Node n = nodes_[p.Node];
    if (n.Width < smallestWidth_ || n.Height < smallestHeight_) continue;
    const uint32_t i = FindFit(p.First, n.Width, n.Height);
    if (i >= count) continue;
    const Rect r = rects_[i];
    const auto right = int32_t(nodes_.GetSize());
    if (!nodes_.PushBack({n.X + r.Width, n.Y, n.Width - r.Width, r.Height, -1, -1, -1}) ||
        !nodes_.PushBack({n.X, n.Y + r.Height, n.Width, n.Height - r.Height, -1, -1, -1})) {
      return false;
    }
    Node& placed = nodes_[p.Node];
    placed.Width = r.Width;
    placed.Height = r.Height;
    placed.Id = int32_t(r.Id);
    placed.Right = right;
    placed.Lower = right + 1;
    MarkPlaced(i);
    *placedAny = true;
    if (!pending_.PushBack({uint32_t(right + 1), p.First}) || !pending_.PushBack({uint32_t(right), i})) return false;
  }
  return true;
}

bool RectPacker::Pack() {
  results_.Truncate(0);
  bins_.Truncate(0);
  nodes_.Truncate(0);
  leftOut_.Truncate(0);
  placedCount_ = 0;
  const uint32_t count = uint32_t(rects_.GetSize());
  if (count == 0) return true;
  Rect* rects = rects_.GetData();
  for (uint32_t i = 0; i < count; ++i) rects[i].Id &= ~kPlaced;
  // Equal sizes go by id, so a set packs the same whatever order it came in.
  SortRects();
  smallestWidth_ = kNoWidth;
  for (uint32_t i = 0; i < count; ++i) smallestWidth_ = std::min(smallestWidth_, rects[i].Width);
  smallestHeight_ = rects[count - 1].Height;
  // Where the rectangles no taller than each node height start, for bins of ordinary heights.
  heightStart_.Truncate(0);
  if (binHeight_ <= kMaxTabledHeight && heightStart_.Resize(size_t(binHeight_) + 1)) {
    uint32_t i = count;
    for (uint32_t h = 0; h <= binHeight_; ++h) {
      while (i > 0 && rects[i - 1].Height <= h) --i;
      heightStart_[h] = i;
    }
  }

  leaves_ = 1;
  while (leaves_ < count) leaves_ *= 2;
  widths_.Truncate(0);
  if (!widths_.Resize(2 * size_t(leaves_))) return false;
  for (uint32_t k = 0; k < leaves_; ++k) widths_[leaves_ + k] = k < count ? rects[k].Width : kNoWidth;
  for (uint32_t k = leaves_; --k;) widths_[k] = std::min(widths_[2 * k], widths_[2 * k + 1]);

  // A bin's nodes are its root and two per rectangle placed; the stack holds no more. Reserved
  // once, they keep their storage from bin to bin.
  const size_t most = 2 * size_t(count) + 1;
  if (!results_.Reserve(count) || !nodes_.Reserve(most) || !pending_.Reserve(most)) return false;
  bool ok = true;
  while (placedCount_ < count) {
    bool placedAny = false;
    ok = FillBin(&placedAny);
    // A fresh bin that takes nothing will never take the rest: they are all too large.
    if (!placedAny) break;
    const Bin bin = {uint32_t(results_.GetSize()), 0};
    for (size_t k = 0; k < nodes_.GetSize(); ++k) {
      const Node& n = nodes_[k];
      if (n.Id < 0) continue;
      if (!results_.PushBack({n.X, n.Y, uint32_t(n.Id)})) return false;
    }
    if (!bins_.PushBack({bin.First, uint32_t(results_.GetSize()) - bin.First})) return false;
    if (!ok) break;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!(rects_[i].Id & kPlaced) && !leftOut_.PushBack(rects_[i].Id)) return false;
  }
  return ok;
}

}  // namespace Calyxa::Orl
