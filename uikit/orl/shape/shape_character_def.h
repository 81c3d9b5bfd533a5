#pragma once
// The definition of a DefineShape character: it owns the shape data (counted). Every movie also
// holds an empty one over an empty glyph outline. Bounds, hit tests and meshes belong to the shape
// layer.

#include "uikit/orl/character_def.h"
#include "uikit/orl/shape/shape_data.h"

namespace Calyxa::Orl {

class ShapeCharacterDef : public CharacterDef {
 public:
  // Keeps a reference to `shape`, which may be null.
  explicit ShapeCharacterDef(ShapeData* shape) : shape_(shape) {
    if (shape_) shape_->AddRef();
  }

  uint32_t GetResourceTypeCode() const override { return ResourceType_ShapeDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Shape; }
  ShapeData* GetShape() const { return shape_; }

 protected:
  ~ShapeCharacterDef() override {
    if (shape_) shape_->Release();
  }

 private:
  ShapeData* shape_;
};

}  // namespace Calyxa::Orl
