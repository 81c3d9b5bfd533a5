/*
 * Implements the script classes flash.display.Bitmap, PixelSnapping and BlendMode, and lists them
 * in one class list together with BitmapData and BitmapDataChannel. A BitmapInstance holds a
 * garbage-collected reference to its bitmap data, a snapping mode and a smoothing flag. Each
 * setter stores its value and calls Update, which hands the data's image resource to the
 * ImageObject bound as the instance's display object. The native getter and setter thunks check
 * their receiver through BitmapOfThis and forward to those members. The method table, type record
 * and class info tie the thunks to the class factory.
 */
#include "uikit/orl/as3/classes/display/bitmap.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/bitmap_data.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/bitmap_symbol_data.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Indexed by the PixelSnapping enum: 0 is Snap_Never, 1 Snap_Always and 2 Snap_Auto. The index of
// a matched name is stored as the mode, and the getter reads the name back with the mode as index.
constexpr const char* kSnappingNames[] = {"never", "always", "auto"};

}  // namespace

// Marks the bitmap data reachable after the base class's children, so a BitmapData referenced only
// by this Bitmap survives a collection.
void BitmapInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  DisplayObjectInstance::VisitChildren(collector, visit);
  bitmapData_.Visit(collector, visit);
}

void BitmapInstance::SetPixelSnapping(const Value& text) {
  // Reset first, so a failed conversion or an unknown name leaves Snap_Never in place.
  pixelSnapping_ = Snap_Never;
  ASString s = GetVM().MakeString("");
  // A value that will not convert to a string returns here without ArgumentError 2008.
  if (!text.ToString(s)) return;
  // The match is exact and case-sensitive: "Auto" finds no entry and falls through to the error.
  for (int32_t mode = 0; mode < int32_t(std::size(kSnappingNames)); ++mode) {
    if (std::strcmp(s.ToCStr(), kSnappingNames[mode]) == 0) {
      pixelSnapping_ = mode;
      return;
    }
  }
  // Reached only when no name matched; callers test IsExceptionPending before going on.
  GetVM().ThrowArgumentError(VM::Error(GetVM(), 2008));
}

uint32_t BitmapInstance::GetDisplayKind() const { return AS3Support::kKindImage; }

void BitmapInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // Recorded before the base constructor runs: true when no display object was bound before
  // construction. The base constructor may bind one, which is why the test below checks again
  // afterwards.
  const bool made = GetDisplayObject() == nullptr;
  DisplayObjectInstance::AS3Constructor(argc, argv);
  VM& vm = GetVM();
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  // Only an instance that was unbound before construction and is still unbound gets an empty
  // AS3Bitmap. Without a movie root nothing is made, and Update later finds no ImageObject and
  // does nothing.
  if (made && root && !GetDisplayObject()) {
    // No image symbol is linked to the class: an empty image object, shown once data comes.
    if (auto* object = new (root->GetHeap()) AS3Bitmap(nullptr, root, nullptr, 0)) {
      BindCreated(object);
      // The reference returned by new is released once the object is bound.
      object->Release();
    }
  }
  // A class linked to an image symbol shows a BitmapData of that image.
  auto* image = dynamic_cast<ImageObject*>(GetDisplayObject());
  // Only for an instance that was unbound before construction and whose display object is an image
  // with a resource. The app domain is passed only for ABC traits, otherwise null.
  if (made && image && image->GetImageResource() && root && root->GetMovieImpl()) {
    VMAppDomain* domain = GetTraits()->IsAbcTraits() ? GetTraits()->GetAppDomain() : nullptr;
    AttachSymbolBitmapData(vm, image, this, root->GetMovieImpl()->GetMovieDef(), domain);
  }
  // A first argument that is not a BitmapData is ignored and bitmapData_ stays empty.
  // SetBitmapData already calls Update.
  if (argc > 0 && AsBitmapData(argv[0])) SetBitmapData(argv[0].GetObject());
  if (argc > 1) {
    SetPixelSnapping(argv[1]);
    // An invalid snapping name stops construction before smoothing is read and before the final
    // Update.
    if (vm.IsExceptionPending()) return;
  }
  if (argc > 2) smoothing_ = argv[2].ToBoolean();
  // A Bitmap the movie placed keeps its image until the runtime hands it the data.
  if (made || bitmapData_) Update();
}

void BitmapInstance::SetBitmapData(Object* data) {
  // Any object is stored as given; Update shows nothing for it unless it is a BitmapData.
  bitmapData_ = GcPtr<Object>(data);
  Update();
}

void BitmapInstance::SetSmoothing(bool smoothing) {
  smoothing_ = smoothing;
  Update();
}

void BitmapInstance::Update() {
  auto* image = dynamic_cast<ImageObject*>(GetDisplayObject());
  if (!image) return;
  // The stored object is wrapped in a Value so AsBitmapData's class-object and type checks apply.
  // A null or non-BitmapData object yields null, and the image is given no resource.
  BitmapDataInstance* data = AsBitmapData(Value(bitmapData_.Get()));
  // GetImageResource may create the pixels and the resource on first use.
  image->UpdateImage(data ? data->GetImageResource() : nullptr);
}

BitmapInstance* AsBitmap(const Value& v) {
  // Class objects are refused before the cast, so a class object never passes as a Bitmap
  // instance.
  if (!v.IsObject() || !v.GetObject() || v.GetObject()->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<BitmapInstance*>(v.GetObject());
}

namespace {

// Throws TypeError 1034 and returns null for any receiver that is not a Bitmap instance; each
// thunk then returns at once.
BitmapInstance* BitmapOfThis(VM& vm, const Value& thisValue) {
  BitmapInstance* bitmap = AsBitmap(thisValue);
  if (!bitmap) vm.ThrowTypeError(VM::Error(vm, 1034));
  return bitmap;
}

void BitmapDataGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  if (!bitmap) return;
  // A Bitmap without data answers null rather than undefined.
  if (Object* data = bitmap->GetBitmapDataObject()) {
    result.AssignObject(data);
  } else {
    result.SetNull();
  }
}

void BitmapDataSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  // A non-BitmapData argument, null included, detaches the data. A call with no argument changes
  // nothing.
  if (bitmap && argc) bitmap->SetBitmapData(AsBitmapData(argv[0]) ? argv[0].GetObject() : nullptr);
}

void PixelSnappingGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  // The mode indexes kSnappingNames directly; SetPixelSnapping only ever stores 0, 1 or 2.
  if (bitmap) result.AssignString(vm.MakeString(kSnappingNames[bitmap->GetPixelSnapping()]));
}

void PixelSnappingSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapInstance* bitmap = BitmapOfThis(vm, thisValue);
  if (!bitmap || !argc) return;
  bitmap->SetPixelSnapping(argv[0]);
  // Update runs only after a valid name. After an invalid one the mode already reads "never", but
  // the display object is not rebuilt.
  if (!vm.IsExceptionPending()) bitmap->Update();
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
// Getters take no arguments; setters take exactly one.
constexpr uint32_t kBitmapGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kBitmapSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

// Each property has a getter entry and a setter entry under the same name. The method count in
// kBitmapType is the size of this table.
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
  // Bitmap gets event-dispatcher class traits and instance traits specialised on BitmapInstance.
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

namespace BitmapConstants {

// String constants after the class object's fields.
constexpr unsigned kTexts = sizeof(Class);
// Writes the Count string pointers of Texts into the memory just past the Class fields, which is
// where the Text slots of the member tables read.
template <const char* const* Texts, size_t Count>
class TextsClass : public Class {
 public:
  explicit TextsClass(ClassTraits* traits) : Class(traits) {
    auto* texts = reinterpret_cast<const char**>(reinterpret_cast<char*>(this) + kTexts);
    for (size_t i = 0; i < Count; ++i) texts[i] = Texts[i];
  }
};
// Slots are 8 bytes apart from kTexts on, stored as constants: for example Text(2) lies at kTexts
// + 16.
constexpr uint32_t Text(unsigned i) { return PackMember(kTexts + i * 8, Storage_Const, true); }

// Kept in the same order as kSnappingMembers, so ALWAYS reads slot 0 and gets "always". This order
// is separate from kSnappingNames, which follows the enum.
constexpr const char* kSnapping[] = {"always", "auto", "never"};
const MemberSlotEntry kSnappingMembers[] = {{"ALWAYS", nullptr, Text(0)}, {"AUTO", nullptr, Text(1)}, {"NEVER", nullptr, Text(2)}};
// Entry i here is what slot i of kBlendMembers reads, so both tables need the same order and
// length.
constexpr const char* kBlend[] = {"add",    "alpha",  "darken",  "difference", "erase",  "hardlight", "invert",
                                  "layer",  "lighten", "multiply", "normal",   "overlay", "screen",   "subtract"};
const MemberSlotEntry kBlendMembers[] = {
    {"ADD", nullptr, Text(0)},      {"ALPHA", nullptr, Text(1)},     {"DARKEN", nullptr, Text(2)},  {"DIFFERENCE", nullptr, Text(3)},
    {"ERASE", nullptr, Text(4)},    {"HARDLIGHT", nullptr, Text(5)}, {"INVERT", nullptr, Text(6)},  {"LAYER", nullptr, Text(7)},
    {"LIGHTEN", nullptr, Text(8)},  {"MULTIPLY", nullptr, Text(9)},  {"NORMAL", nullptr, Text(10)}, {"OVERLAY", nullptr, Text(11)},
    {"SCREEN", nullptr, Text(12)},  {"SUBTRACT", nullptr, Text(13)},
};
constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;
const ClassTypeRecord kSnappingType = {kFinal, 64, 0, uint16_t(std::size(kSnappingMembers)), 0, 0, "PixelSnapping", "flash.display",
                                       &kObjectType, kNoInterfaces};
const ClassTypeRecord kBlendType = {kFinal, 64, 0, uint16_t(std::size(kBlendMembers)), 0, 0, "BlendMode", "flash.display",
                                    &kObjectType, kNoInterfaces};
extern const ClassInfoRecord kSnappingInfo;
extern const ClassInfoRecord kBlendInfo;
GcPtr<ClassTraits>& SnappingFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Count comes from the array itself, so the constructor writes exactly as many texts as the
  // member table addresses.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, TextsClass<kSnapping, std::size(kSnapping)>>(out, vm, kSnappingInfo, 0);
}
GcPtr<ClassTraits>& BlendFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, TextsClass<kBlend, std::size(kBlend)>>(out, vm, kBlendInfo, 0);
}
const ClassInfoRecord kSnappingInfo = {&kSnappingType, &SnappingFactory, nullptr, kSnappingMembers, nullptr, nullptr};
const ClassInfoRecord kBlendInfo = {&kBlendType, &BlendFactory, nullptr, kBlendMembers, nullptr, nullptr};

}  // namespace BitmapConstants

// Five class records: BitmapData and BitmapDataChannel come first and third; kBitmapClassCount is
// derived from this list.
const ClassInfoRecord* const kBitmapClassList[] = {&kBitmapDataClassInfo, &kBitmapClassInfo, &kBitmapDataChannelClassInfo,
                                                   &BitmapConstants::kSnappingInfo, &BitmapConstants::kBlendInfo};
const size_t kBitmapClassCount = std::size(kBitmapClassList);

}  // namespace Calyxa::Orl::AS3
