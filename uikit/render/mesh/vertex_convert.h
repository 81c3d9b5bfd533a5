#pragma once
// Vertex format conversion for filling mesh cache items: each destination element is filled by
// the first converter of its usage that fits (a position widened to three 16-bit values or to
// floats, a colour between one packed word and four bytes, a constant batch index), otherwise
// copied as bytes from the source element of the same usage and usage index. Also the 16-bit
// index rebasing (vector additions where the alignment allows) and a strided element copy.

#include "uikit/render/mesh/vertex_format.h"

#include "uikit/kernel/render_matrix.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

// Attribute codes: bits 0-3 component count, 4-7 type, 8-11 usage, 12-15 usage index, bit 16
// "no source needed".
enum VertexAttribute : uint32_t {
  VertexType_Byte = 0x10,
  VertexType_Short = 0x30,   // signed 16-bit
  VertexType_Packed = 0x50,  // one 32-bit colour word
  VertexType_Float = 0x60,
  VertexUsage_Position = 0x100,
  VertexUsage_Color = 0x200,
  VertexUsage_TexCoord = 0x300,
  VertexUsage_Batch = 0x400,
  VertexAttr_NoSource = 0x10000,
};

// Bytes of one component of the type in attribute bits 4-7 (0 for the skipped types 7 and 8 and
// unknown ones).
uint32_t VertexComponentSize(uint32_t attribute);

// `count` vertices from the source format into the destination format. A byte copy takes no
// more than the source element holds; what neither a converter nor a source element fills is
// zeroed. Conversions that only move bytes between vertices of up to 16 bytes run as one byte
// shuffle per vertex (SSSE3 where the processor has it), and write the destination's gap bytes
// as zeros. `batch` is the constant of the
// batch index element (the mesh's place within its item).
void ConvertVertices(const VertexFormat& source, const void* sourceData, const VertexFormat& destination,
                     void* destinationData, uint32_t count, uint8_t batch);
// The same through an 8 KB stack buffer, chunk by chunk, for destinations that must be written
// in order (mapped GPU memory). Returns the bytes written; with count 0, the chunk size in
// vertices.
uint32_t ConvertVerticesChunked(const VertexFormat& source, const void* sourceData, const VertexFormat& destination,
                                void* destinationData, uint32_t count, uint8_t batch);

// The same with every position mapped through `positions` on the way: the destination's
// position element must hold at least two floats (what the back ends' formats hold), else the
// positions are left as converted. For meshes whose provider writes its vertices in a box of
// its own: they land in the space their items draw in.
uint32_t ConvertVerticesMapped(const VertexFormat& source, const void* sourceData, const VertexFormat& destination,
                               void* destinationData, uint32_t count, uint8_t batch, const Matrix2x4& positions);

// destination[i] = source[i] + base, wrapping at 16 bits. With the two at the same alignment
// modulo 16 the middle goes eight at a time in vector additions.
void RebaseIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint16_t base);
// The plain loop, which every path must equal.
void RebaseIndicesScalar(uint16_t* destination, const uint16_t* source, uint32_t count, uint16_t base);

// `count` elements of `size` bytes between strided arrays.
void CopyStrided(const void* source, uint32_t sourceStride, void* destination, uint32_t destinationStride,
                 uint32_t size, uint32_t count);

}  // namespace Calyxa::Render
