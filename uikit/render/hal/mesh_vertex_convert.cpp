/*
 * Converts vertex arrays element by element from one described format to another, driven by the
 * destination's elements, and offsets 16-bit indices by a base. Each attribute word packs a
 * component count, a type code and a usage; a destination element with no source of the same
 * usage, or with an unknown type, is left unwritten.
 */
#include "uikit/render/hal/mesh_vertex_convert.h"

#include "uikit/render/mesh/vertex_format.h"

#include <cstring>

namespace Calyxa::Render {
namespace {

// An attribute holds the component count in bits 0-3, the type code in bits 4-7 and the usage byte
// in bits 8-15; for example 0x0132 gives 2 components of type 3 with usage 1.
uint32_t Components(uint32_t attribute) { return attribute & 0xF; }
uint32_t Type(uint32_t attribute) { return (attribute >> 4) & 0xF; }
uint32_t Usage(uint32_t attribute) { return (attribute >> 8) & 0xFF; }  // usage and usage index

// Type codes 1-2 are one byte, 3-4 two and 5-6 four; any other code gives 0, which makes the
// element skipped.
uint32_t TypeBytes(uint32_t type) {
  switch (type) {
    case 1:
    case 2: return 1;
    case 3:
    case 4: return 2;
    case 5:
    case 6: return 4;
    default: return 0;
  }
}

const VertexElement* FindSource(const VertexFormat& source, uint32_t usage) {
  // Element lists end at an entry whose Attribute is 0; a null list finds nothing.
  for (const VertexElement* e = source.Elements; e && e->Attribute; ++e) {
    if (Usage(e->Attribute) == usage && TypeBytes(Type(e->Attribute))) return e;
  }
  return nullptr;
}

}  // namespace

void ConvertVertices(const VertexFormat& source, const void* sourceData, const VertexFormat& destination, void* destinationData,
                     uint32_t count, uint8_t batchIndex) {
  const auto* src = static_cast<const uint8_t*>(sourceData);
  auto* dst = static_cast<uint8_t*>(destinationData);
  for (const VertexElement* d = destination.Elements; d && d->Attribute; ++d) {
    const uint32_t dType = Type(d->Attribute);
    const uint32_t dBytes = TypeBytes(dType) * Components(d->Attribute);
    if (!dBytes) continue;
    // Only the low four bits of the usage byte are tested, and every byte of the element is set to
    // batchIndex.
    if (((d->Attribute >> 8) & 0xF) == 4) {
      // The batch index: a constant per mesh.
      for (uint32_t v = 0; v < count; ++v) std::memset(dst + size_t(v) * destination.Size + d->Offset, batchIndex, dBytes);
      continue;
    }
    const VertexElement* s = FindSource(source, Usage(d->Attribute));
    if (!s) continue;
    const uint32_t sType = Type(s->Attribute);
    const uint32_t sBytes = TypeBytes(sType) * Components(s->Attribute);
    for (uint32_t v = 0; v < count; ++v) {
      const uint8_t* from = src + size_t(v) * source.Size + s->Offset;
      uint8_t* to = dst + size_t(v) * destination.Size + d->Offset;
      // Two 16-bit integers become two floats, e.g. (-3, 7) becomes (-3.0, 7.0).
      if (sType == 3 && Components(s->Attribute) == 2 && dType == 6 && Components(d->Attribute) == 2) {
        int16_t xy[2];
        std::memcpy(xy, from, 4);
        const float f[2] = {float(xy[0]), float(xy[1])};
        std::memcpy(to, f, 8);
      } else if (sType == 3 && Components(s->Attribute) == 2 && dType == 3 && Components(d->Attribute) == 3) {
        // Bytes are assembled low byte first, and the third component is 0.
        const int16_t xyz[3] = {int16_t(from[0] | from[1] << 8), int16_t(from[2] | from[3] << 8), 0};
        std::memcpy(to, xyz, 6);
      } else if ((sType == 5 && dType <= 2 && Components(d->Attribute) == 4) || (sType <= 2 && Components(s->Attribute) == 4 && dType == 5)) {
        // Bytes 0 and 2 trade places: source bytes a b c d become c b a d.
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
      } else {
        // Sizes may differ; only the shorter length is copied, and the rest of the destination
        // element keeps its bytes.
        std::memcpy(to, from, sBytes < dBytes ? sBytes : dBytes);
      }
    }
  }
}

void RebaseIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint16_t base) {
  // Each index is read before its slot is written, so source and destination may be the same
  // array; e.g. 65535 with base 2 gives 1.
  for (uint32_t i = 0; i < count; ++i) destination[i] = uint16_t(source[i] + base);
}

}  // namespace Calyxa::Render
