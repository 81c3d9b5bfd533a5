/*
 * Copies and destroys fills and swaps their image and gradient, keeping one counted reference to
 * each object held.
 */
#include "uikit/render/image/paint_fill.h"

#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/image.h"

namespace Calyxa::Render {

PaintFill::PaintFill(const PaintFill& source)
    : RefCountBase(), FillMatrix(source.FillMatrix), FillMode(source.FillMode), ImageIndex(source.ImageIndex) {
  SetImage(source.image_);
  SetGradient(source.gradient_);
}

PaintFill::~PaintFill() {
  if (image_) image_->Release();
  if (gradient_) gradient_->Release();
}

void PaintFill::SetImage(Image* image) {
  // Counting the new object before dropping the old one means setting the object already held
  // cannot free it in between.
  if (image) image->AddRef();
  if (image_) image_->Release();
  image_ = image;
}

void PaintFill::SetGradient(GradientData* gradient) {
  if (gradient) gradient->AddRef();
  if (gradient_) gradient_->Release();
  gradient_ = gradient;
}

}  // namespace Calyxa::Render
