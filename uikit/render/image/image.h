#pragma once
// A render image: what a bitmap fill, a bitmap character or a glyph texture shows. The image
// classes (raw, texture and sub-images, decoding, mip levels) belong to the image layer, which
// builds on this counted base.

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Render {

class Image : public RefCountBase {
 public:
  Image() = default;

 protected:
  ~Image() override = default;
};

}  // namespace Calyxa::Render
