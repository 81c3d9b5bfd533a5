#include "uikit/orl/as3/runtime/image_substitution.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/as3/runtime/bitmap_holders.h"
#include "uikit/orl/as3/runtime/image_object.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/render/image/image.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

namespace {

// A property of the element in the public namespace; false when the get failed (an exception a
// getter raised is printed and dropped: the element is the script's, its failure is not).
bool ReadProperty(VM& vm, Object& element, const char* name, Value& out) {
  Value key;
  key.AssignString(vm.MakeString(name));
  const Multiname multiname(vm.GetPublicNamespace(), key);
  const bool got = element.GetProperty(multiname, out);
  if (vm.IsExceptionPending()) {
    vm.OutputAndIgnoreException();
    return false;
  }
  return got;
}

bool ReadText(VM& vm, Object& element, const char* name, ASString& out) {
  Value v;
  if (!ReadProperty(vm, element, name, v)) return false;
  if (v.ToString(out)) return true;
  if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
  return false;
}

// Pixels as the script gave them.
bool ReadNumber(VM& vm, Object& element, const char* name, double& out) {
  Value v;
  if (!ReadProperty(vm, element, name, v)) return false;
  if (v.ToNumber(out)) return true;
  if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
  return false;
}

// UTF-16 code units of a UTF-8 text: one per character, two beyond the basic plane.
size_t Utf16Units(const char* text) {
  size_t n = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if ((*p & 0xC0) != 0x80) n += *p >= 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace

bool ProceedImageSubstitution(TextField* field, VM& vm, int32_t index, const Value& element) {
  if (!field || !element.IsObject() || !element.GetObject()) return false;
  Object& object = *element.GetObject();
  TextField::ImageSubstitutionRequest request;

  // The field checks what is missing or wrong, in the order of the reads, and reports it.
  ASString subString = vm.MakeString("");
  if (!ReadText(vm, object, "subString", subString)) return field->ProceedImageSubstitution(request, index);
  request.SubString = subString.ToCStr();
  if (Utf16Units(request.SubString) > 15) return field->ProceedImageSubstitution(request, index);

  Render::Image* image = nullptr;
  Value imageValue;
  if (ReadProperty(vm, object, "image", imageValue)) {
    image = RenderImageOfBitmapData(field, vm, imageValue, "ImageCreator is null in ProceedImageSubstitution");
  }
  request.Image = image;

  request.HasWidth = ReadNumber(vm, object, "width", request.Width);
  request.HasHeight = ReadNumber(vm, object, "height", request.Height);
  request.HasBaseLineX = ReadNumber(vm, object, "baseLineX", request.BaseLineX);
  request.HasBaseLineY = ReadNumber(vm, object, "baseLineY", request.BaseLineY);
  ASString id = vm.MakeString("");
  if (ReadText(vm, object, "id", id)) request.Id = id.ToCStr();

  const bool added = field->ProceedImageSubstitution(request, index);
  if (image) image->Release();
  return added;
}

Render::Image* RenderImageOfBitmapData(TextField* field, VM& vm, const Value& value, const char* noCreator) {
  if (!field || !vm.IsOfTypeName(value, vm.MakeString("flash.display.BitmapData"), vm.GetFrontDomain())) return nullptr;
  auto* holder = dynamic_cast<BitmapImageHolder*>(value.GetObject());
  ImageResource* resource = holder ? holder->GetImageResource() : nullptr;
  if (!resource || !resource->GetImage()) return nullptr;
  return CreateRenderImage(resource->GetImage(), field->GetMovieImpl(), vm.GetHeap(), field->GetLog(), noCreator, nullptr);
}

}  // namespace Calyxa::Orl::AS3
