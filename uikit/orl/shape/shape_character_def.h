#pragma once
// The definition of a DefineShape character: it owns the shape data (counted) and the mesh
// provider that the movie layer makes over it. Display objects ask it for bounds, hit tests
// (also under a scale9 grid) and a mesh provider, one per resource binding when the shape's
// images are bound per movie. Every movie also holds an empty one over an empty glyph outline.

#include "uikit/orl/character_def.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/shape/shape_mesh_provider.h"

namespace Calyxa::Render {
class Scale9GridMapper;
}

namespace Calyxa::Orl {

class ResourceBinding;

class ShapeCharacterDef : public CharacterDef {
 public:
  // Keeps a reference to `shape`, which may be null, and makes its provider.
  explicit ShapeCharacterDef(ShapeData* shape);

  uint32_t GetResourceTypeCode() const override { return ResourceType_ShapeDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Shape; }
  ShapeData* GetShape() const { return shape_; }

  // The shape's stored bounds, or the provider's when they are empty; for a morph at a ratio
  // other than 0, the blended shape's bounds.
  RectF GetBoundsLocal(float morphRatio = 0) const override;
  // The stored edge bounds, or GetBoundsLocal when they are empty.
  RectF GetRectBoundsLocal(float morphRatio = 0) const override;
  void SetRectBoundsLocal(const RectF& rect);
  bool DefPointTestLocal(float x, float y, bool testShape) const override {
    return PointTestLocal(x, y, testShape, nullptr);
  }
  bool DefPointTestLocalAt(float x, float y, bool testShape, float morphRatio) const override {
    return PointTestLocal(x, y, testShape, nullptr, morphRatio);
  }
  // With the display object's scale9 grid (null without one): the bounds are mapped through it
  // and so is the precise test. Points on the bounds' edges are inside. A morph at a ratio
  // other than 0 is tested as the blended shape.
  bool PointTestLocal(float x, float y, bool testShape, const Render::Scale9GridMapper* grid, float morphRatio = 0) const;

  // Whether a fill's image is bound per movie.
  bool NeedsResourceBinding() const { return shape_ && (shape_->GetFlags() & ShapeData::Flag_ImageToBind); }
  // A counted provider: the stored one, or, for a binding of per-movie images, a new one over a
  // bound copy of the shape. Null without one.
  ShapeMeshProvider* GetMeshProvider(ResourceBinding* binding) const;

 protected:
  ~ShapeCharacterDef() override;

 private:
  RectF ProviderBounds() const { return provider_ ? provider_->GetIdentityBounds() : RectF(); }

  ShapeData* shape_;
  ShapeMeshProvider* provider_ = nullptr;
};

}  // namespace Calyxa::Orl
