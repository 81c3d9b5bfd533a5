#pragma once
// The layout of a vertex: its size and its elements (byte offset and attribute code), ended by
// an element of code 0. The back end keeps its own data for a format in HalData.

#include <cstdint>

namespace Calyxa::Render {

struct VertexElement {
  uint32_t Offset = 0;
  uint32_t Attribute = 0;
};

struct VertexFormat {
  uint32_t Size = 0;
  const VertexElement* Elements = nullptr;
  mutable void* HalData = nullptr;

  // Element by element, each side first stepping over one element of type 7 or 8 (attribute
  // bits 4-7); equal when both lists end together.
  bool Equals(const VertexFormat& other) const;
};

// The 12-byte format of shape vertices: position, colour, two factors.
const VertexFormat* GetDefaultVertexFormat();
// The 4-byte format of vertex-colour fills: position only.
const VertexFormat* GetPositionVertexFormat();

}  // namespace Calyxa::Render
