#pragma once
// flash.display.Bitmap, as far as images from script and from image symbols need it: the bitmap
// data it shows, its pixel-snapping mode and its smoothing flag. Its instance is a display
// instance (DisplayObject's members answer on it); a Bitmap's image changes reach the display
// object through the runtime's ImageObject.

#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/runtime/bitmap_holders.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class BitmapInstance : public DisplayObjectInstance, public BitmapDisplayHolder {
 public:
  enum PixelSnapping : int32_t { Snap_Never = 0, Snap_Always = 1, Snap_Auto = 2 };

  explicit BitmapInstance(InstanceTraits* traits) : DisplayObjectInstance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // new Bitmap(bitmapData = null, pixelSnapping = "auto", smoothing = false): a first argument
  // that is no BitmapData is ignored; an unknown snapping text throws ArgumentError 2008.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  Object* GetBitmapDataObject() const override { return bitmapData_.Get(); }
  void SetBitmapData(Object* data) override { bitmapData_ = GcPtr<Object>(data); }
  bool GetSmoothing() const override { return smoothing_; }
  void SetSmoothing(bool smoothing) { smoothing_ = smoothing; }
  int32_t GetPixelSnapping() const { return pixelSnapping_; }
  // "never", "always" or "auto"; any other text throws ArgumentError 2008 and leaves "never".
  void SetPixelSnapping(const Value& text);

 private:
  GcPtr<Object> bitmapData_;
  int32_t pixelSnapping_ = Snap_Never;
  bool smoothing_ = true;
};

BitmapInstance* AsBitmap(const Value& v);

extern const ClassTypeRecord kBitmapType;
// The bitmap classes of flash.display (BitmapData and Bitmap).
extern const ClassInfoRecord* const kBitmapClassList[];
extern const size_t kBitmapClassCount;

}  // namespace Calyxa::Orl::AS3
