#pragma once
// The complex part of a fill or stroke style: a bitmap fill's image, or a gradient, with the
// matrix from shape space (twips) into fill space and the sampling mode. A bitmap whose image is
// bound per movie keeps the index of its slot in the movie's resource binding until then.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {

class GradientData;
class Image;

class PaintFill : public RefCountBase {
 public:
  enum Mode : uint8_t { Mode_Clamp = 0x1, Mode_Smooth = 0x2 };
  static constexpr uint32_t kNoImageIndex = 0xFFFFFFFFu;

  // No image, no gradient, the identity matrix, mode 0, no image index.
  PaintFill() { FillMatrix.SetIdentity(); }
  // Shares the source's image and gradient (counted).
  PaintFill(const PaintFill& source);
  PaintFill& operator=(const PaintFill&) = delete;

  Image* GetImage() const { return image_; }
  // Each takes a reference to the new object and drops the old one.
  void SetImage(Image* image);
  GradientData* GetGradient() const { return gradient_; }
  void SetGradient(GradientData* gradient);

  Matrix2x4 FillMatrix;
  uint8_t FillMode = 0;
  uint32_t ImageIndex = kNoImageIndex;

 protected:
  ~PaintFill() override;

 private:
  Image* image_ = nullptr;
  GradientData* gradient_ = nullptr;
};

}  // namespace Calyxa::Render
