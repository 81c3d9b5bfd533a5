#pragma once
// The definition of an image shown as a shape (an image file loaded as a movie): a rectangle of
// the image's size in twips, filled with the image, clamped and scaled from twips to pixels.
// The rectangle's drawable path comes with the movie layer's path data; until then the
// definition answers its bounds and its fill.

#include "uikit/orl/character_def.h"

#include <cstdint>

namespace Calyxa::Render {
class ImageCreator;
class PaintFill;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class ImageResource;

class ImageShapeCharacterDef : public CharacterDef {
 public:
  // Without an image resource or a render image the definition is empty (a warning is logged).
  ImageShapeCharacterDef(ImageResource* image, Render::ImageCreator* creator, bool smooth);

  uint32_t GetResourceTypeCode() const override { return ResourceType_ShapeDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Shape; }
  RectF GetBoundsLocal(float morphRatio = 0) const override { return (void)morphRatio, bounds_; }
  RectF GetRectBoundsLocal(float morphRatio = 0) const override { return (void)morphRatio, bounds_; }
  // Points on the edges are inside.
  bool DefPointTestLocal(float x, float y, bool testShape) const override;

  // The image fill, or null when the definition is empty.
  Render::PaintFill* GetFill() const { return fill_; }

 protected:
  ~ImageShapeCharacterDef() override;

 private:
  Render::PaintFill* fill_ = nullptr;
  RectF bounds_;
};

}  // namespace Calyxa::Orl
