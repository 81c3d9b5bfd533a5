#pragma once
// What the movie runtime asks of the script side of bitmaps: a BitmapData's image and the
// attaching of a library image to it; a Bitmap's bitmap data and its smoothing flag. The display
// classes implement these (they sit above the runtime), and the runtime finds them on a script
// object by a cross cast.

namespace Calyxa::Orl {
class ImageResource;
class MovieDefImpl;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class Object;

class BitmapImageHolder {
 public:
  // The image that fills and displays show, made on first request (not counted for the
  // caller); null when none can be had.
  virtual ImageResource* GetImageResource() = 0;
  // Shows a library image from now on; `movieDef` (may be null) is the definition that supplied
  // it and stays loaded while the holder keeps it. False when there is no image to attach.
  virtual bool AttachImage(ImageResource* resource, MovieDefImpl* movieDef) = 0;

 protected:
  ~BitmapImageHolder() = default;
};

class BitmapDisplayHolder {
 public:
  // The bitmap data shown, or null.
  virtual Object* GetBitmapDataObject() const = 0;
  // Shows `data` (a BitmapData, or null for nothing).
  virtual void SetBitmapData(Object* data) = 0;
  virtual bool GetSmoothing() const = 0;

 protected:
  ~BitmapDisplayHolder() = default;
};

}  // namespace Calyxa::Orl::AS3
