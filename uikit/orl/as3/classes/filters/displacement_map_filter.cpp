// flash.filters.DisplacementMapFilter: the handle of a displacement-map render filter (kind 10),
// which moves each pixel by two colour channels of a map bitmap.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/bitmap_data.h"
#include "uikit/orl/as3/classes/filters/filter_natives.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/render/image/image.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace DisplacementMapFilterNatives {

using namespace FilterNatives;

// The modes' names by their stored number.
constexpr const char* kModeNames[] = {"wrap", "clamp", "ignore", "color"};

// Components 1 and 1, everything else 0.
Render::Filter* MakeDefault() {
  auto* filter = new (GlobalHeap) Render::Filter(Render::Filter::Type_DisplacementMap);
  // The mode field gets the filter's kind, as the colour-matrix filter does.
  if (filter) filter->Mode = Render::Filter::Type_DisplacementMap;
  return filter;
}

class DisplacementMapInstance : public BitmapFilterInstance {
 public:
  explicit DisplacementMapInstance(InstanceTraits* traits) : BitmapFilterInstance(traits, MakeDefault()) {}
  // The bitmap object is reachable only through mapBitmap_, so the collector must visit it here to
  // keep it alive while the filter refers to its pixels.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    BitmapFilterInstance::VisitChildren(collector, visit);
    mapBitmap_.Visit(collector, visit);
  }
  Object* GetMapBitmap() const { return mapBitmap_.Get(); }
  // Keeps the bitmap object and hands its pixels to the render filter.
  void SetMapBitmap(Object* bitmap) {
    // Any object is kept, but only a BitmapData gives the render filter a map image; anything else
    // clears the render filter's map.
    mapBitmap_ = GcPtr<Object>(bitmap);
    // AsBitmapData takes a Value, so the object is wrapped in one first.
    Value held;
    held.AssignObject(bitmap);
    BitmapDataInstance* data = AsBitmapData(held);
    // Without a render filter only the script object is stored.
    if (Render::Filter* filter = GetFilter()) filter->SetDisplacementMap(data ? data->GetDrawableImage() : nullptr);
  }
  void AS3Constructor(unsigned argc, const Value* argv) override;

 private:
  GcPtr<Object> mapBitmap_;
};

// The static_cast relies on these accessors being bound only to this final class.
DisplacementMapInstance& AsMap(BitmapFilterInstance& o) { return static_cast<DisplacementMapInstance&>(o); }

// The alpha byte in single precision: trunc(float(alpha) x 255), its low eight bits.
uint8_t MapAlphaByte(double alpha) { return uint8_t(SaturatingTrunc<int64_t>(double(NarrowToFloat(alpha) * 255.0f)) & 0xFF); }
void GetAlpha(const Render::Filter& f, Value& v) {
  const uint32_t byte = f.MapColor >> 24;
  // A zero byte reads as exactly 0; other bytes are divided in single precision, so 128 reads as
  // float(128/255) widened, not the double quotient.
  v.SetNumber(byte == 0 ? 0.0 : double(float(byte) / 255.0f));
}
// Only the alpha byte of MapColor changes; 0.5 gives trunc(127.5) = 127.
void SetAlpha(Render::Filter& f, const Value& v) { f.MapColor = FilterUnits::WithAlpha(f.MapColor, MapAlphaByte(v.AsNumber())); }
void GetColor(const Render::Filter& f, Value& v) { v.SetUInt32(f.MapColor & 0x00FFFFFFu); }
// Only the RGB bytes change, so colour and alpha can be written in either order without
// overwriting each other.
void SetColor(Render::Filter& f, const Value& v) { f.MapColor = FilterUnits::WithRgb(f.MapColor, v.AsUInt()); }
void GetComponentX(const Render::Filter& f, Value& v) { v.SetUInt32(f.ComponentX); }
// Component channel numbers are stored as given, with no range check.
void SetComponentX(Render::Filter& f, const Value& v) { f.ComponentX = v.AsUInt(); }
void GetComponentY(const Render::Filter& f, Value& v) { v.SetUInt32(f.ComponentY); }
void SetComponentY(Render::Filter& f, const Value& v) { f.ComponentY = v.AsUInt(); }
void GetScaleX(const Render::Filter& f, Value& v) { v.SetNumber(double(f.ScaleX)); }
void SetScaleX(Render::Filter& f, const Value& v) { f.ScaleX = NarrowToFloat(v.AsNumber()); }
void GetScaleY(const Render::Filter& f, Value& v) { v.SetNumber(double(f.ScaleY)); }
void SetScaleY(Render::Filter& f, const Value& v) { f.ScaleY = NarrowToFloat(v.AsNumber()); }

void GetMode(VM& vm, BitmapFilterInstance& o, Value& v) {
  const uint32_t mode = o.GetFilter()->MapMode;
  // A stored number past the table reads as wrap, so the getter returns one of the four names.
  v = Value(vm.MakeConstString(kModeNames[mode < std::size(kModeNames) ? mode : 0]));
}
// Compared exactly; any other text is wrap.
void SetMode(VM&, BitmapFilterInstance& o, const Value& v) {
  // Null, non-string and unmatched values all leave 0, the wrap mode; matching is case-sensitive,
  // so "Clamp" also gives wrap.
  uint32_t mode = 0;
  if (v.IsString() && !v.IsNullString()) {
    const ASString text = v.AsString();
    for (uint32_t i = 0; i < std::size(kModeNames); ++i) {
      if (text.GetSize() == std::strlen(kModeNames[i]) && std::memcmp(text.ToCStr(), kModeNames[i], text.GetSize()) == 0) mode = i;
    }
  }
  // The stored number is the index in kModeNames, so "color" stores 3, an order unlike the
  // alphabetical DisplacementMapFilterMode constants.
  o.GetFilter()->MapMode = mode;
}

void GetMapBitmap(VM&, BitmapFilterInstance& o, Value& v) { v.AssignObject(AsMap(o).GetMapBitmap()); }
// A non-object value such as null clears both the kept object and the render filter's map.
void SetMapBitmap(VM&, BitmapFilterInstance& o, const Value& v) { AsMap(o).SetMapBitmap(v.IsObject() ? v.GetObject() : nullptr); }
// In pixels, single precision.
void GetMapPoint(VM& vm, BitmapFilterInstance& o, Value& v) {
  const Render::Filter& f = *o.GetFilter();
  // Each read builds a point from the stored single-precision values, so 0.1 reads back as
  // float(0.1) widened.
  MakePoint(vm, v, double(f.MapPointX), double(f.MapPointY));
}
void SetMapPoint(VM&, BitmapFilterInstance& o, const Value& v) {
  Render::Filter& f = *o.GetFilter();
  const PointInstance* point = AsPoint(v);
  // A null value or one that is not a Point puts the map point at 0, 0.
  f.MapPointX = point ? NarrowToFloat(point->x) : 0.0f;
  f.MapPointY = point ? NarrowToFloat(point->y) : 0.0f;
}

// These wrap the filter-level accessors above as Fields, the shape the constructor, clone and
// property table all use.
constexpr Field kMapAlpha = kFilterField<&GetAlpha, &SetAlpha>;
constexpr Field kMapColor = kFilterField<&GetColor, &SetColor>;
constexpr Field kComponentX = kFilterField<&GetComponentX, &SetComponentX>;
constexpr Field kComponentY = kFilterField<&GetComponentY, &SetComponentY>;
constexpr Field kScaleX = kFilterField<&GetScaleX, &SetScaleX>;
constexpr Field kScaleY = kFilterField<&GetScaleY, &SetScaleY>;
constexpr Field kMode{&GetMode, &SetMode};
constexpr Field kMapBitmap{&GetMapBitmap, &SetMapBitmap};
constexpr Field kMapPoint{&GetMapPoint, &SetMapPoint};
// clone copies the fields in this order, colour before alpha, and the bitmap before the point.
constexpr const Field* kCloned[] = {&kMapAlpha,  &kMapColor, &kComponentX, &kComponentY, &kMapBitmap,
                                    &kMapPoint, &kMode,     &kScaleX,     &kScaleY};
// The parameters after the bitmap and the point, in the order they are stored after them.
constexpr Param kParams[] = {
    {&kComponentX, Arg_UInt, 0, nullptr}, {&kComponentY, Arg_UInt, 0, nullptr}, {&kScaleX, Arg_Number, 0, nullptr},
    {&kScaleY, Arg_Number, 0, nullptr},   {&kMode, Arg_String, 0, "wrap"},       {&kMapColor, Arg_UInt, 0, nullptr},
    {&kMapAlpha, Arg_Number, 0, nullptr},
};

void DisplacementMapInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  // The bitmap and the point must be of their classes (or null); arguments past the ninth are
  // not looked at.
  const Value* bitmap = argc > 0 && !argv[0].IsNullOrUndefined() ? &argv[0] : nullptr;
  const Value* point = argc > 1 && !argv[1].IsNullOrUndefined() ? &argv[1] : nullptr;
  // A non-null argument of the wrong class throws before anything is converted; null or undefined
  // counts as absent.
  if ((bitmap && !AsBitmapData(*bitmap)) || (point && !AsPoint(*point))) {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
    return;
  }
  constexpr unsigned kCount = unsigned(std::size(kParams));
  Value values[kCount];
  // All seven later arguments are converted before anything is stored, so a failed conversion
  // returns with the filter unchanged; absent ones take their defaults, "wrap" for the mode.
  for (unsigned i = 0; i < kCount; ++i) {
    const Param& p = kParams[i];
    // Argument i + 2 feeds parameter i: with argc 4, i = 0 and 1 read argv[2] and argv[3], and
    // from i = 2 on the defaults are used.
    if (i + 2 >= argc) {
      DefaultArgument(vm, p, values[i]);
    } else if (!ConvertArgument(vm, argv[i + 2], p.type, values[i])) {
      return;
    }
  }
  // Without a render filter the converted values are dropped.
  if (!GetFilter()) return;
  SetMapBitmap(bitmap ? bitmap->GetObject() : nullptr);
  Value pointValue;
  pointValue.SetNull();
  // A null value sends the point through SetMapPoint to 0, 0.
  SetMapPoint(vm, *this, point ? *point : pointValue);
  // The setters run in kParams order, so the colour's RGB is written before the alpha byte.
  for (unsigned i = 0; i < kCount; ++i) kParams[i].field->set(vm, *this, values[i]);
}

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  CloneThrough(vm, thisValue, result, kCloned, std::size(kCloned));
}

const MethodThunkEntry kMethods[] = {
    CALYXA_FILTER_PROPERTY("alpha", kMapAlpha, kNumberType),
    CALYXA_FILTER_PROPERTY("color", kMapColor, kUIntType),
    CALYXA_FILTER_PROPERTY("componentX", kComponentX, kUIntType),
    CALYXA_FILTER_PROPERTY("componentY", kComponentY, kUIntType),
    CALYXA_FILTER_PROPERTY("mapBitmap", kMapBitmap, kBitmapDataType),
    CALYXA_FILTER_PROPERTY("mapPoint", kMapPoint, kPointType),
    CALYXA_FILTER_PROPERTY("mode", kMode, kStringType),
    CALYXA_FILTER_PROPERTY("scaleX", kScaleX, kNumberType),
    CALYXA_FILTER_PROPERTY("scaleY", kScaleY, kNumberType),
    {&Clone, kResultOf<kBitmapFilterType>, "clone", nullptr, kCloneWord, nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<DisplacementMapInstance>>(out, vm,
                                                                                             kDisplacementMapFilterClassInfo, 0);
}

}  // namespace DisplacementMapFilterNatives

// Final, with its size taken from the native instance class, which carries the extra bitmap
// pointer.
const ClassTypeRecord kDisplacementMapFilterType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                                    sizeof(DisplacementMapFilterNatives::DisplacementMapInstance),
                                                    0,
                                                    0,
                                                    uint16_t(std::size(DisplacementMapFilterNatives::kMethods)),
                                                    0,
                                                    "DisplacementMapFilter",
                                                    "flash.filters",
                                                    &kBitmapFilterType,
                                                    kNoInterfaces};
const ClassInfoRecord kDisplacementMapFilterClassInfo = {&kDisplacementMapFilterType, &DisplacementMapFilterNatives::Factory,
                                                         nullptr, nullptr, DisplacementMapFilterNatives::kMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
