#pragma once
// flash.display.BitmapData: the size, transparency and fill colour a script gives, the pixels in
// a drawable image made on first use (or over a library image attached before the constructor
// ran), and the image resource that fills, text substitutions and Bitmaps show. Every pixel
// method is one drawable-image operation (bitmap_data_natives.cpp).

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/bitmap_holders.h"

#include <cstdint>

namespace Calyxa::Render {
class DrawableImage;
class Image;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {
class Resource;
}

namespace Calyxa::Orl::AS3 {

class BitmapDataInstance : public ObjectInstance, public BitmapImageHolder {
 public:
  // Images are made only within these sides and this many pixels.
  static constexpr uint32_t kMaxSide = 8191;
  static constexpr uint32_t kMaxPixels = 0xFFFFFF;

  explicit BitmapDataInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  ~BitmapDataInstance() override;
  // new BitmapData(width, height, transparent = true, fillColor = 0xFFFFFFFF): ArgumentError 1063
  // with fewer than two arguments, 2015 for a side that is not positive. An instance of a class
  // linked to a library bitmap takes the bitmap's size and pixels. No pixels are made yet.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // The attached image's size when there is one, else the size the script gave.
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  bool IsTransparent() const { return transparent_; }
  uint32_t GetFillColor() const { return fillColor_; }
  // The pixels: an image over the attached library image, else a new one of the script's size
  // filled with its colour (opaque images get alpha 0xFF); null beyond the size limits.
  Render::Image* GetDrawableImage();
  // The pixels as a drawable image, or null (over the limits, or no image at all).
  Render::DrawableImage* GetDrawable();
  // Releases the pixels; the size reads 0 afterwards.
  void Dispose();
  // A clone's settings: the size, transparency and fill colour of `source`.
  void CopySettings(const BitmapDataInstance& source);
  // Only while the image is not made yet: it is made with this setting.
  void SetTransparentBeforeImage(bool transparent) { transparent_ = transparent; }

  ImageResource* GetImageResource() override;
  bool AttachImage(ImageResource* resource, MovieDefImpl* movieDef) override;
  Resource* GetSourceMovie() const { return sourceMovie_; }

 private:
  // The image of the library symbol the instance's class is linked to, when there is one.
  void AttachClassImage();

  ImageResource* imageResource_ = nullptr;
  Render::Image* image_ = nullptr;
  Resource* sourceMovie_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool transparent_ = true;
  uint32_t fillColor_ = 0;
};

// The bitmap data behind a value, or null.
BitmapDataInstance* AsBitmapData(const Value& v);

extern const ClassTypeRecord kBitmapDataType;
extern const ClassInfoRecord kBitmapDataClassInfo;
extern const ClassInfoRecord kBitmapDataChannelClassInfo;

}  // namespace Calyxa::Orl::AS3
