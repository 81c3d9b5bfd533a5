#pragma once
// Vertex conversion between the providers' formats and the GPU formats of the cache items, and
// the rebasing of 16-bit indices when meshes are merged into one item. Each destination element
// takes the source element of the same usage and usage index: positions of two 16-bit integers
// become floats or three integers, packed colours swap their red and blue bytes to byte colours
// and back, the batch index gets the mesh's place in its item, and anything else is copied.

#include <cstdint>

namespace Calyxa::Render {

struct VertexFormat;

void ConvertVertices(const VertexFormat& source, const void* sourceData, const VertexFormat& destination, void* destinationData,
                     uint32_t count, uint8_t batchIndex);
// destination[i] = source[i] + base, wrapping at 16 bits.
void RebaseIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint16_t base);

}  // namespace Calyxa::Render
