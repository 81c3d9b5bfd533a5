#include "uikit/orl/as3/classes/display/bitmap.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/bitmap_data.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

constexpr const char* kSnappingNames[] = {"never", "always", "auto"};

}  // namespace

void BitmapInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  DisplayObjectInstance::VisitChildren(collector, visit);
  bitmapData_.Visit(collector, visit);
}

void BitmapInstance::SetPixelSnapping(const Value& text) {
  pixelSnapping_ = Snap_Never;
  ASString s = GetVM().MakeString("");
  if (!text.ToString(s)) return;
  for (int32_t mode = 0; mode < int32_t(std::size(kSnappingNames)); ++mode) {
    if (std::strcmp(s.ToCStr(), kSnappingNames[mode]) == 0) {
      pixelSnapping_ = mode;
      return;
    }
  }
  GetVM().ThrowArgumentError(VM::Error(GetVM(), 2008));
}

void BitmapInstance::AS3Constructor(unsigned argc, const Value* argv) {
  if (argc > 0 && AsBitmapData(argv[0])) SetBitmapData(argv[0].GetObject());
  if (argc > 1) {
    SetPixelSnapping(argv[1]);
    if (GetVM().IsExceptionPending()) return;
  }
  if (argc > 2) smoothing_ = argv[2].ToBoolean();
}

BitmapInstance* AsBitmap(const Value& v) {
  if (!v.IsObject() || !v.GetObject() || v.GetObject()->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<BitmapInstance*>(v.GetObject());
}

namespace {

BitmapInstance* BitmapOfThis(VM& vm, const Value& thisValue) {
  BitmapInstance* bitmap = AsBitmap(thisValue);
  if (!bitmap) vm.ThrowTypeError(VM::Error(vm, 1034));
  return bitmap;
}

void BitmapDataGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  if (!bitmap) return;
  if (Object* data = bitmap->GetBitmapDataObject()) {
    result.AssignObject(data);
  } else {
    result.SetNull();
  }
}

void BitmapDataSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  if (bitmap && argc) bitmap->SetBitmapData(AsBitmapData(argv[0]) ? argv[0].GetObject() : nullptr);
}

void PixelSnappingGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  if (bitmap) result.AssignString(vm.MakeString(kSnappingNames[bitmap->GetPixelSnapping()]));
}

void PixelSnappingSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  if (bitmap && argc) bitmap->SetPixelSnapping(argv[0]);
}

void SmoothingGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (BitmapInstance* bitmap = BitmapOfThis(vm, thisValue)) result.SetBool(bitmap->GetSmoothing());
}

void SmoothingSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  if (bitmap && argc) bitmap->SetSmoothing(argv[0].ToBoolean());
}

const ClassTypeRecord* const kBitmapDataAccessor[2] = {&kBitmapDataType, &kBitmapDataType};
const ClassTypeRecord* const kStringAccessor[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kBooleanAccessor[2] = {&kBooleanType, &kBooleanType};
constexpr uint32_t kBitmapGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kBitmapSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

const MethodThunkEntry kBitmapMethods[] = {
    {&BitmapDataGet, kBitmapDataAccessor, "bitmapData", nullptr, kBitmapGetter, nullptr},
    {&BitmapDataSet, kBitmapDataAccessor, "bitmapData", nullptr, kBitmapSetter, nullptr},
    {&PixelSnappingGet, kStringAccessor, "pixelSnapping", nullptr, kBitmapGetter, nullptr},
    {&PixelSnappingSet, kStringAccessor, "pixelSnapping", nullptr, kBitmapSetter, nullptr},
    {&SmoothingGet, kBooleanAccessor, "smoothing", nullptr, kBitmapGetter, nullptr},
    {&SmoothingSet, kBooleanAccessor, "smoothing", nullptr, kBitmapSetter, nullptr},
};

extern const ClassInfoRecord kBitmapClassInfo;

GcPtr<ClassTraits>& BitmapFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<EventDispatcherClassTraits, NativeInstanceTraits<BitmapInstance>>(out, vm, kBitmapClassInfo,
                                                                                          Traits::Type_Bitmap);
}

}  // namespace

const ClassTypeRecord kBitmapType = {ClassTypeRecord::Flag_Present, sizeof(BitmapInstance), 0, 0,
                                     uint16_t(std::size(kBitmapMethods)), 0, "Bitmap", "flash.display",
                                     &kDisplayObjectType, kNoInterfaces};

namespace {

const ClassInfoRecord kBitmapClassInfo = {&kBitmapType, &BitmapFactory, nullptr, nullptr, kBitmapMethods, nullptr};

}  // namespace

const ClassInfoRecord* const kBitmapClassList[] = {&kBitmapDataClassInfo, &kBitmapClassInfo, &kBitmapDataChannelClassInfo};
const size_t kBitmapClassCount = std::size(kBitmapClassList);

}  // namespace Calyxa::Orl::AS3
