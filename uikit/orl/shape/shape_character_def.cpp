/*
 * Answers a shape character's bounds and point tests, and hands out mesh providers. The
 * constructor holds a reference to the shape and, when the movie layer supplies a factory, makes a
 * provider that the destructor releases. Bounds fall back in order: a morph's blended bounds, then
 * the stored bounds, then the provider's identity bounds.
 */
#include "uikit/orl/shape/shape_character_def.h"

#include "uikit/render/mesh/scale9_grid.h"

namespace Calyxa::Orl {

ShapeCharacterDef::ShapeCharacterDef(ShapeData* shape) : shape_(shape) {
  if (!shape_) return;
  shape_->AddRef();
  // Without a factory the provider stays null, so ProviderBounds gives an empty rectangle.
  if (GetShapeServices().MakeProvider) provider_ = GetShapeServices().MakeProvider(shape_);
}

ShapeCharacterDef::~ShapeCharacterDef() {
  if (shape_) shape_->Release();
  if (provider_) provider_->Release();
}

RectF ShapeCharacterDef::GetBoundsLocal(float morphRatio) const {
  // A morph between its ends: the blended shape's own bounds.
  if (morphRatio != 0 && provider_ && provider_->GetMorphData()) {
    Render::Matrix2x4 identity;
    identity.SetIdentity();
    const RectF b = provider_->GetCorrectBoundsAt(identity, morphRatio);
    // A blended rectangle with zero or negative width or height is ignored, and the stored bounds
    // are used instead.
    if (b.x1 < b.x2 && b.y1 < b.y2) return b;
  }
  const RectF stored = shape_ ? shape_->GetBounds() : RectF();
  return stored.IsEmpty() ? ProviderBounds() : stored;
}

RectF ShapeCharacterDef::GetRectBoundsLocal(float morphRatio) const {
  const RectF edges = shape_ ? shape_->GetEdgeBounds() : RectF();
  return edges.IsEmpty() ? GetBoundsLocal(morphRatio) : edges;
}

void ShapeCharacterDef::SetRectBoundsLocal(const RectF& rect) {
  if (shape_) shape_->SetEdgeBounds(rect);
}

bool ShapeCharacterDef::PointTestLocal(float x, float y, bool testShape, const Render::Scale9GridMapper* grid,
                                       float morphRatio) const {
  // Under a grid, the morph ratio does not affect the bounds. The provider's bounds are mapped
  // through the grid instead of the stored bounds.
  const RectF bounds = grid ? grid->TransformBounds(ProviderBounds()) : GetBoundsLocal(morphRatio);
  if (!(x >= bounds.x1 && x <= bounds.x2 && y >= bounds.y1 && y <= bounds.y2)) return false;
  if (!testShape) return true;
  if (morphRatio != 0 && provider_ && provider_->GetMorphData()) {
    Render::Matrix2x4 identity;
    identity.SetIdentity();
    return provider_->HitTest(identity, x, y, morphRatio, grid, true);
  }
  // Without a shape or a point service, any point inside the bounds counts as a hit.
  if (!shape_ || !GetShapeServices().PointInShape) return true;
  return GetShapeServices().PointInShape(*shape_, grid, x, y);
}

ShapeMeshProvider* ShapeCharacterDef::GetMeshProvider(ResourceBinding* binding) const {
  if (!NeedsResourceBinding() || !binding || !GetShapeServices().MakeProvider) {
    // Each caller receives its own reference to the shared provider.
    if (provider_) provider_->AddRef();
    return provider_;
  }
  // shape_ is non-null here, because NeedsResourceBinding returned true.
  ShapeData* copy = shape_->Clone();
  if (!copy) return nullptr;
  copy->BindImages(binding);
  ShapeMeshProvider* provider = GetShapeServices().MakeProvider(copy);
  copy->Release();
  return provider;
}

}  // namespace Calyxa::Orl
