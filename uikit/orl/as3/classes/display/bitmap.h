#pragma once
// flash.display.Bitmap: the display object that shows a BitmapData, with its pixel-snapping mode
// and smoothing flag; and the constant classes PixelSnapping and BlendMode. A script-made Bitmap
// gets the runtime's image display object (its class's linked image symbol, shown through a
// BitmapData of that image, or an empty one); every change of what it shows rebuilds that
// object's render node.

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
  uint32_t GetDisplayKind() const override;

  Object* GetBitmapDataObject() const override { return bitmapData_.Get(); }
  void SetBitmapData(Object* data) override;
  bool GetSmoothing() const override { return smoothing_; }
  void SetSmoothing(bool smoothing);
  // Rebuilds what the display object shows from the bitmap data's image (nothing without one).
  void Update();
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
// The bitmap classes of flash.display (BitmapData, Bitmap, their channel, snapping and blend
// constants).
extern const ClassInfoRecord* const kBitmapClassList[];
extern const size_t kBitmapClassCount;

}  // namespace Calyxa::Orl::AS3
