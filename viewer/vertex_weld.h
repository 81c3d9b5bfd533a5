#pragma once
// Vertices of a non-indexed block that are equal byte for byte become one vertex with an index
// list: a mesh whose normals or texture coordinates are stored by polygon vertex repeats each
// inner corner of a grid six times, and a software rasteriser shades every vertex it is given.
// Equal bytes make equal vertices, so the welded draw produces the same pixels.
#include <cstdint>
#include <vector>

struct WeldedVertices {
  std::vector<uint8_t> vertices;  // the distinct vertices, in the order of their first use
  std::vector<uint32_t> indices;  // one per vertex of the block, in its order
  uint32_t count = 0;             // distinct vertices
};

// False (out untouched) when the block is empty, its stride is no multiple of 4 bytes or no
// vertex repeats: the block is drawn as it is then.
bool WeldVertices(const void* vertices, uint32_t count, uint32_t stride, WeldedVertices& out);
