/*
 * Turns a stream of vertices into distinct vertices plus one index per vertex added. Add hashes
 * each vertex and probes an open-addressed table. It reuses an earlier vertex whose hash and bytes
 * match, or else appends the vertex to a growing block. The vertex block grows by doubling from
 * 1024 up to the count. The table is kept at most half full. The release calls hand the blocks
 * over and set mCount to mAdded, which stops further adds.
 */
#include "viewer/vertex_weld.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"

namespace {

constexpr uint32_t kWeldFirstCapacity = 1024;

// Each 4-byte word is XORed in and then multiplied. The final shift brings high bits down, because
// the table index uses only the low bits.
uint32_t WeldHash(const uint8_t* vertex, uint32_t stride) {
  uint32_t hash = 2166136261u;
  for (uint32_t i = 0; i < stride; i += 4) {
    uint32_t word;
    std::memcpy(&word, vertex + i, 4);
    hash = (hash ^ word) * 16777619u;
  }
  return hash ^ (hash >> 15);
}

}  // namespace

VertexWelder::VertexWelder(uint32_t stride, uint32_t count) : mStride(stride), mCount(count) {
  // A zero or unaligned stride, or a zero count, leaves mIndices null, so IsValid is false and Add
  // refuses every vertex.
  if (count == 0 || stride == 0 || stride % 4 != 0) return;
  mIndices = static_cast<uint32_t*>(ZnxMalloc(size_t(count) * sizeof(uint32_t)));
}

VertexWelder::~VertexWelder() {
  ZnxFree(mVertices);
  ZnxFree(mIndices);
}

void VertexWelder::GrowTable() {
  // A power-of-two size lets the mask replace a modulo. Example: with 8 distinct vertices in 16
  // slots, the next add needs 18 and grows the table to 32.
  size_t size = mSlots.empty() ? 16 : mSlots.size() * 2;
  while (size < size_t(mDistinct + 1) * 2) size *= 2;
  std::vector<Slot> grown(size, Slot{0, 0});
  for (const Slot& slot : mSlots) {
    if (slot.entry == 0) continue;
    size_t at = slot.hash & (size - 1);
    while (grown[at].entry != 0) at = (at + 1) & (size - 1);
    grown[at] = slot;
  }
  mSlots.swap(grown);
}

bool VertexWelder::GrowVertices() {
  uint64_t capacity = mCapacity ? uint64_t(mCapacity) * 2 : kWeldFirstCapacity;
  // There can be no more distinct vertices than the count: a count of 1500 grows from 1024 to
  // 1500.
  if (capacity > mCount) capacity = mCount;
  void* grown = ZnxRealloc(mVertices, size_t(capacity) * mStride);
  if (!grown) return false;
  mVertices = static_cast<uint8_t*>(grown);
  mCapacity = static_cast<uint32_t>(capacity);
  return true;
}

bool VertexWelder::Add(const void* vertex) {
  if (!mIndices || mAdded >= mCount) return false;
  const auto* bytes = static_cast<const uint8_t*>(vertex);
  // The table grows before probing so the empty slot found below stays in the table that is used.
  if (size_t(mDistinct + 1) * 2 > mSlots.size()) GrowTable();
  const size_t mask = mSlots.size() - 1;
  const uint32_t hash = WeldHash(bytes, mStride);
  size_t at = hash & mask;
  for (; mSlots[at].entry != 0; at = (at + 1) & mask) {
    const Slot& slot = mSlots[at];
    if (slot.hash == hash && std::memcmp(mVertices + size_t(slot.entry - 1) * mStride, bytes, mStride) == 0) {
      mIndices[mAdded++] = slot.entry - 1;
      return true;
    }
  }
  // If growth fails, nothing is recorded and mAdded is unchanged.
  if (mDistinct == mCapacity && !GrowVertices()) return false;
  std::memcpy(mVertices + size_t(mDistinct) * mStride, bytes, mStride);
  // The stored entry is the number plus one, so 0 keeps meaning empty.
  mSlots[at] = Slot{++mDistinct, hash};
  mIndices[mAdded++] = mDistinct - 1;
  return true;
}

uint8_t* VertexWelder::ReleaseVertices() {
  if (mVertices && mDistinct < mCapacity) {
    // Trimmed in place where the allocator can; the larger block stays otherwise.
    if (void* trimmed = ZnxRealloc(mVertices, size_t(mDistinct ? mDistinct : 1) * mStride)) {
      mVertices = static_cast<uint8_t*>(trimmed);
    }
  }
  uint8_t* vertices = mVertices;
  mVertices = nullptr;
  mCapacity = 0;
  mCount = mAdded;  // no vertex is taken after a hand-over
  std::vector<Slot>().swap(mSlots);
  return vertices;
}

uint32_t* VertexWelder::ReleaseIndices() {
  uint32_t* indices = mIndices;
  mIndices = nullptr;
  mCount = mAdded;
  return indices;
}
