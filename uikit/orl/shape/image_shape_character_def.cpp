/*
 * Builds the definition for an image shown as a shape. The constructor wraps the resource's render
 * image in a clamped PaintFill whose matrix scales by 0.05. It sizes bounds_ to the image's pixel
 * rectangle, mapped through the image's matrix, times 20. The destructor releases the fill, and
 * the point test checks against bounds_. Without a resource or a render image, fill_ stays null
 * and bounds_ keeps its default.
 */
#include "uikit/orl/shape/image_shape_character_def.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/paint_fill.h"

namespace Calyxa::Orl {

ImageShapeCharacterDef::ImageShapeCharacterDef(ImageResource* resource, Render::ImageCreator* creator, bool smooth) {
  if (!resource) {
    Log::LogGlobalMessage(LogMessageId::Warning, "Image is null in ImageShapeCharacterDef ctor.");
    return;
  }
  Render::Image* image = resource->GetImage();
  if (!image) {
    if (!creator) {
      Log::LogGlobalMessage(LogMessageId::Warning, "ImageCreator is null in ImageShapeCharacterDef ctor");
    }
    Log::LogGlobalMessage(LogMessageId::Warning, "Image is not created.");
    return;
  }
  fill_ = new Render::PaintFill;
  if (!fill_) return;
  fill_->SetImage(image);
  fill_->FillMatrix.SetIdentity();
  // 0.05 is 1/20, so twip coordinates map onto image pixels.
  fill_->FillMatrix.M[0][0] = fill_->FillMatrix.M[1][1] = 0.05f;
  fill_->FillMode = uint8_t(Render::PaintFill::Mode_Clamp | (smooth ? Render::PaintFill::Mode_Smooth : 0));
  // The pixel rectangle through the image's own matrix.
  const Render::Rect r = image->GetRect();
  const RectF pixels{float(r.x1), float(r.y1), float(r.x2), float(r.y2)};
  Render::Matrix2x4 m;
  image->GetMatrix(&m);
  RectF mapped;
  m.EncloseTransform(&mapped, pixels);
  // The bounds always start at (0, 0), wherever the mapped rectangle lies; for example, a 10 by 4
  // pixel image under an identity matrix gives 200 by 80 twips.
  bounds_ = RectF{0, 0, 20.0f * (mapped.x2 - mapped.x1), 20.0f * (mapped.y2 - mapped.y1)};
}

ImageShapeCharacterDef::~ImageShapeCharacterDef() {
  if (fill_) fill_->Release();
}

bool ImageShapeCharacterDef::DefPointTestLocal(float x, float y, bool testShape) const {
  (void)testShape;  // the rectangle is its own shape
  // An empty definition, one with a null fill, never reports a hit.
  return fill_ && x >= bounds_.x1 && x <= bounds_.x2 && y >= bounds_.y1 && y <= bounds_.y2;
}

}  // namespace Calyxa::Orl
