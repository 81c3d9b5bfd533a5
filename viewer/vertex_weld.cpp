#include "viewer/vertex_weld.h"

#include <cstring>

namespace {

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

bool WeldVertices(const void* vertices, uint32_t count, uint32_t stride, WeldedVertices& out) {
  if (!vertices || count == 0 || stride == 0 || stride % 4 != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(vertices);
  // Open addressing, at most half full; a slot holds a distinct vertex's number plus one.
  size_t size = 16;
  while (size < size_t(count) * 2) size *= 2;
  std::vector<uint32_t> slots(size, 0);
  std::vector<uint32_t> firsts;  // the block's vertex that each distinct vertex first was
  std::vector<uint32_t> indices(count);
  for (uint32_t v = 0; v < count; ++v) {
    const uint8_t* vertex = bytes + size_t(v) * stride;
    size_t slot = WeldHash(vertex, stride) & (size - 1);
    for (;;) {
      const uint32_t entry = slots[slot];
      if (entry == 0) {
        firsts.push_back(v);
        slots[slot] = static_cast<uint32_t>(firsts.size());
        indices[v] = static_cast<uint32_t>(firsts.size() - 1);
        break;
      }
      if (std::memcmp(bytes + size_t(firsts[entry - 1]) * stride, vertex, stride) == 0) {
        indices[v] = entry - 1;
        break;
      }
      slot = (slot + 1) & (size - 1);
    }
  }
  if (firsts.size() == count) return false;
  out.count = static_cast<uint32_t>(firsts.size());
  out.vertices.resize(size_t(out.count) * stride);
  for (uint32_t i = 0; i < out.count; ++i) {
    std::memcpy(&out.vertices[size_t(i) * stride], bytes + size_t(firsts[i]) * stride, stride);
  }
  out.indices = std::move(indices);
  return true;
}
