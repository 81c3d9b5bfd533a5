#pragma once
// The definition of a DefineMorphShape or DefineMorphShape2 character: a start and an end shape
// of the same structure whose styles pair up, fill i of the start with fill i of the end. It is
// a shape definition over its start shape (bounds, hit tests, the provider when the movie layer
// has no morph provider), with the end shape beside it.

#include "uikit/orl/shape/shape_character_def.h"
#include "uikit/orl/shape/shape_style_reader.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieLoadTask;
struct TagInfo;

class MorphCharacterDef : public ShapeCharacterDef {
 public:
  // Keeps references to both shapes.
  MorphCharacterDef(ShapeData* start, ShapeData* end);

  ShapeData* GetStartShape() const { return GetShape(); }
  ShapeData* GetEndShape() const { return end_; }
  // A side's bitmap left to the binding marks both shapes.
  bool NeedsResourceBinding() const;

  // Reads the rest of the tag (after the id) into a new definition, or none when memory is short.
  static MorphCharacterDef* Read(MovieLoadTask* task, uint32_t tagType);

 protected:
  ~MorphCharacterDef() override;

 private:
  ShapeData* end_;
};

// The morph style arrays: fills and strokes of both sides, pair by pair. Flags gathers
// ShapeData::Flag_HasImage and Flag_ImageToBind of either side.
struct MorphStyleTables {
  ShapeStyleTables Start;
  ShapeStyleTables End;
  uint8_t Flags = 0;
};
void ReadMorphFillStyles(MovieLoadTask* task, uint32_t tagType, MorphStyleTables* tables);
void ReadMorphStrokeStyles(MovieLoadTask* task, uint32_t tagType, MorphStyleTables* tables);

// DefineMorphShape (46) and DefineMorphShape2 (84): the definition under its id, unless inside a
// sprite.
void Orl_MorphShapeLoader(MovieLoadTask* task, const TagInfo& info);

}  // namespace Calyxa::Orl
