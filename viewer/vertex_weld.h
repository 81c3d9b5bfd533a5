#pragma once
// Vertices of a non-indexed block that are equal byte for byte become one vertex with an index
// list: a mesh whose normals or texture coordinates are stored by polygon vertex repeats each
// inner corner of a grid six times, and a software rasteriser shades every vertex it is given.
// Equal bytes make equal vertices, so the welded draw produces the same pixels.
#include <cstdint>
#include <vector>

// Welds a block while it is being written, one vertex at a time, so that the whole block never
// exists at once: the distinct vertices and the hash table grow as vertices turn up, the index
// list is sized once. Its blocks come from ZnxMalloc and can be handed over.
class VertexWelder {
 public:
  // stride: bytes per vertex, a multiple of 4; count: the block's vertices.
  VertexWelder(uint32_t stride, uint32_t count);
  ~VertexWelder();
  VertexWelder(const VertexWelder&) = delete;
  VertexWelder& operator=(const VertexWelder&) = delete;

  // Whether the welder can take the block (stride and count usable, memory there). A welder
  // that is not valid takes no vertex.
  bool IsValid() const { return mIndices != nullptr; }
  // The block's next vertex; false past the block's count or when memory ran out.
  bool Add(const void* vertex);
  uint32_t GetAddedCount() const { return mAdded; }
  uint32_t GetDistinctCount() const { return mDistinct; }
  const uint8_t* GetVertices() const { return mVertices; }
  const uint32_t* GetIndices() const { return mIndices; }
  // Hand the blocks over (to ZnxFree): the distinct vertices, trimmed to their size, and the
  // index list of the vertices added. The counts stay; no vertex is taken afterwards.
  uint8_t* ReleaseVertices();
  uint32_t* ReleaseIndices();

 private:
  void GrowTable();
  bool GrowVertices();

  uint32_t mStride = 0;
  uint32_t mCount = 0;
  uint32_t mAdded = 0;
  uint32_t mDistinct = 0;
  uint32_t mCapacity = 0;
  uint8_t* mVertices = nullptr;
  uint32_t* mIndices = nullptr;
  // Open addressing, at most half full; a slot holds a distinct vertex's number plus one
  // (0: empty) and its hash, so that a probe compares vertices only when the hashes agree.
  struct Slot {
    uint32_t entry;
    uint32_t hash;
  };
  std::vector<Slot> mSlots;
};

