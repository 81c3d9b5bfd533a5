/*
 * Builds a BitmapData for a Bitmap's script object from a display object's image. The BitmapData
 * is sized to the image and constructed from the class the movie links to the image's id, or else
 * the builtin flash.display.BitmapData. It is then given the image and handed to the script
 * object. Constructor errors are printed and dropped. Any failed step returns false and leaves the
 * script object untouched, because SetBitmapData runs only last.
 */
#include "uikit/orl/as3/runtime/bitmap_symbol_data.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/as3/runtime/bitmap_holders.h"
#include "uikit/orl/as3/runtime/image_object.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl::AS3 {

bool AttachSymbolBitmapData(VM& vm, ImageObject* bitmap, Object* script, MovieDefImpl* movieDef, VMAppDomain* domain) {
  auto* holder = dynamic_cast<BitmapDisplayHolder*>(script);
  Resource* resource = bitmap ? bitmap->GetImageResource() : nullptr;
  if (!holder || holder->GetBitmapDataObject() || !resource) return false;
  // Only the high byte of the type code is compared, so any resource of the image family passes.
  if ((resource->GetResourceTypeCode() & 0xFF00) != ResourceType_Image) return false;
  auto* image = static_cast<ImageResource*>(resource);
  if (!image->GetImage()) return false;
  const Render::ImageSize size = image->GetImage()->GetSize();
  Value args[2] = {Value(size.Width), Value(size.Height)};

  GcPtr<Object> made;
  String linked;
  if (movieDef && movieDef->GetDataDef() && movieDef->GetDataDef()->GetLinkedClassName(resource->GetId(), &linked)) {
    Class* linkedClass = vm.GetClassTraits(vm.MakeString(linked.ToCStr()), domain ? domain : vm.GetFrontDomain());
    // A linked name that finds no class leaves made null, which ends in false below.
    if (linkedClass) vm.ConstructInstance(made, *linkedClass, 2, args);
  } else {
    bool ok = false;
    vm.ConstructBuiltinInstance(ok, made, vm.MakeString("flash.display.BitmapData"), 2, args);
  }
  // Clearing the error here lets the cast below decide by whatever was made.
  if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
  auto* data = dynamic_cast<BitmapImageHolder*>(made.Get());
  if (!data || !data->AttachImage(image, movieDef)) return false;
  holder->SetBitmapData(made.Get());
  return true;
}

}  // namespace Calyxa::Orl::AS3
