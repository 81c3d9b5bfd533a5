#pragma once
// An image that decodes when first needed, seen as a source, so that an image creator can make
// its own image from it: decoded now into a raw image, or the same image shared when the
// creator's arguments let it decode later.

#include "uikit/render/image/image.h"

namespace Calyxa::Orl {

class DeferredImageSource : public Render::ImageSource {
 public:
  // Keeps a reference to the image.
  explicit DeferredImageSource(Render::Image* image) : image_(image) { image_->AddRef(); }

  Render::ImageFormat GetFormat() const override { return image_->GetFormat(); }
  Render::ImageSize GetSize() const override { return image_->GetSize(); }
  uint32_t GetMipmapCount() const override { return image_->GetMipmapCount(); }
  bool Decode(Render::ImageData* dest, Render::ScanlineFunc f, void* arg) const override {
    return image_->Decode(dest, f, arg);
  }
  Render::Image* CreateImage(const Render::ImageCreateArgs& args) override {
    if (!CanDecodeOnDemand(args) || (args.Format && args.Format != image_->GetFormat())) {
      return ImageSource::CreateImage(args);
    }
    image_->AddRef();
    return image_;
  }

 protected:
  ~DeferredImageSource() override { image_->Release(); }

 private:
  Render::Image* image_;
};

}  // namespace Calyxa::Orl
