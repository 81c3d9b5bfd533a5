#pragma once
// A render image held in a movie's resource table or binding (resource type 0x100 | use): the
// images of image tags and image files, and the images that bitmap fills and texture glyphs
// show. A sub-image resource shows a rectangle of another image.

#include "uikit/orl/image/proxy_image.h"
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
  // The same, keyed in a resource library by a copy of `key`.
  ImageResource(Render::Image* image, const ResourceKey& key, uint32_t use) : ImageResource(image, use) { key_ = key; }

  ResourceKey GetKey() override { return key_; }
  uint32_t GetResourceTypeCode() const override { return ResourceType_Image | use_; }
  uint32_t GetUse() const { return use_; }
  Render::Image* GetImage() const { return image_; }
  // Shows another image from now on (scripts replace bitmaps through it); the image's texture
  // goes with the old image.
  void SetImage(Render::Image* image) {
    if (image == image_) return;
    if (image) image->AddRef();
    if (image_) image_->Release();
    image_ = image;
  }
  // Shows `image` through the resource's proxy from now on: the first call makes the proxy the
  // resource's image, so that what holds it follows every later swap. The wrapped image keeps
  // exactly one reference from the proxy however often it is set.
  void SetProxyTarget(Render::Image* image) {
    if (!proxy_) {
      proxy_ = new ProxyImage(image);
      if (!proxy_) return;
    } else {
      proxy_->SetTarget(image);
    }
    SetImage(proxy_);
  }
  ProxyImage* GetProxy() const { return proxy_; }

 protected:
  ~ImageResource() override {
    if (image_) image_->Release();
    if (proxy_) proxy_->Release();
  }

 private:
  Render::Image* image_;
  ProxyImage* proxy_ = nullptr;
  uint32_t use_;
  ResourceKey key_;
};

// A rectangle, in pixels, of a base image.
class SubImageResource : public ImageResource {
 public:
  // Over `view`, the sub-image of the base image that shows the rectangle.
  SubImageResource(Render::Image* view, const Render::Rect& rect) : ImageResource(view, 1), rect_(rect) {}

  const Render::Rect& GetRect() const { return rect_; }
  uint32_t GetIndex() const { return index_; }

 private:
  Render::Rect rect_;
  uint32_t index_ = 0;
};

}  // namespace Calyxa::Orl
