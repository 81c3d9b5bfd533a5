/*
 * Compares vertex layouts element by element and hands out the two fixed layouts: 12-byte shape
 * vertices and 4-byte position-only fills. Each layout is a static element table ended by an
 * element of attribute 0.
 */
#include "uikit/render/mesh/vertex_format.h"

namespace Calyxa::Render {

namespace {

bool IsSkippedType(uint32_t attribute) {
  const uint32_t type = (attribute >> 4) & 0xF;
  return type == 7 || type == 8;
}

const VertexElement kDefaultElements[] = {{0, 0x132}, {4, 0x251}, {8, 0x1211}, {9, 0x2211}, {0, 0}};
const VertexElement kPositionElements[] = {{0, 0x132}, {0, 0}};
const VertexFormat kDefaultFormat{12, kDefaultElements};
const VertexFormat kPositionFormat{4, kPositionElements};

}  // namespace

bool VertexFormat::Equals(const VertexFormat& other) const {
  const VertexElement* a = Elements;
  const VertexElement* b = other.Elements;
  // Two formats without element lists are equal only when both lack one.
  if (!a || !b) return a == b;
  for (;;) {
    // Only one type-7 or type-8 element is stepped over on each side per pass. For example
    // {0,0x132},{4,0x371} equals {0,0x132}: after the first pair matches, the 0x371 element is
    // skipped and both lists end together.
    if (a->Attribute && IsSkippedType(a->Attribute)) ++a;
    if (b->Attribute && IsSkippedType(b->Attribute)) ++b;
    if (a->Attribute == 0 || b->Attribute == 0) return a->Attribute == 0 && b->Attribute == 0;
    if (a->Offset != b->Offset || a->Attribute != b->Attribute) return false;
    ++a;
    ++b;
  }
}

const VertexFormat* GetDefaultVertexFormat() { return &kDefaultFormat; }
const VertexFormat* GetPositionVertexFormat() { return &kPositionFormat; }

}  // namespace Calyxa::Render
