#pragma once
// A render image held in a movie's resource table or binding (resource type 0x100 | use): the
// images of image tags, and the images that bitmap fills and texture glyphs show. Making them
// from image tags and files belongs to the image tag loaders.

#include "uikit/orl/resource.h"
#include "uikit/render/image/image.h"

#include <cstdint>

namespace Calyxa::Orl {

class ImageResource : public Resource {
 public:
  // Keeps a reference to the image, which may be null.
  ImageResource(Render::Image* image, uint32_t use) : image_(image), use_(use & 0xFF) {
    if (image_) image_->AddRef();
  }

  uint32_t GetResourceTypeCode() const override { return ResourceType_Image | use_; }
  uint32_t GetUse() const { return use_; }
  Render::Image* GetImage() const { return image_; }

 protected:
  ~ImageResource() override {
    if (image_) image_->Release();
  }

 private:
  Render::Image* image_;
  uint32_t use_;
};

}  // namespace Calyxa::Orl
