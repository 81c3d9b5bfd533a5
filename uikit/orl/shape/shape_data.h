#pragma once
// The loaded form of a vector outline: shapes, morphs and font glyphs. Reading shape records and
// styles belongs to the shape readers; a glyph's outline carries no styles and no bounds.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class ShapeData : public RefCountBase {
 public:
  const uint8_t* GetRecords() const { return records_; }
  uint8_t GetFlags() const { return flags_; }

 protected:
  const uint8_t* records_ = nullptr;  // in the movie's page allocator
  uint8_t flags_ = 0;
};

class GlyphShapeData : public ShapeData {};

}  // namespace Calyxa::Orl
