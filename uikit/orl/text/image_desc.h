#pragma once
// An inline image of styled text, as a text format names it: the formats compare, hash and
// release it; the text field's image handling and the HTML reader fill it.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {
class Image;
}

namespace Calyxa::Orl {

class ImageDesc : public RefCountBaseNTS {
 public:
  enum Align : uint8_t { Align_Baseline = 0, Align_Right = 1, Align_Left = 2 };

  float Width = 0, Height = 0;  // twips
  int32_t VSpace = 0, HSpace = 0;  // twips
  uint32_t Extra = 0;
  String Source;
  String Id;
  uint8_t Alignment = Align_Baseline;
  // Where the layout places the render image: the baseline offset and the placement matrix that
  // scales the image to the descriptor's size.
  float BaselineOffset = 0;
  // A substitution's baseline x, pixels (its matrix already moves the image by it).
  float BaselineX = 0;
  Render::Matrix2x4 Matrix;

  ImageDesc() { Matrix.SetIdentity(); }
  // Counted; null allowed.
  void SetRenderImage(Render::Image* image);
  Render::Image* GetRenderImage() const { return renderImage_; }

  // Width and height take no part: an image resized by layout is still the same image.
  bool Equals(const ImageDesc& other) const;
  uint64_t GetHash() const;

 protected:
  ~ImageDesc() override;

 private:
  Render::Image* renderImage_ = nullptr;
};

}  // namespace Calyxa::Orl
