// flash.filters.GradientGlowFilter and GradientBevelFilter: the handles of the gradient render
// filter in its kinds 4 and 5, coloured by gradient data built from three script arrays.

#include "uikit/orl/as3/classes/filters/filter_natives.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/render/image/gradient_data.h"

#include <algorithm>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace GradientFilterNatives {

using namespace FilterNatives;

// The gradient data's record count is 16 bits wide: longer colour lists keep their first
// colours.
constexpr uint32_t kMaxRecords = 0xFFFF;

// Gradient filters start with a 4 pixel blur (80 twentieths), distance 80 at 45 degrees and opaque
// black. Mode is set to the kind, and no gradient data is attached until the arrays are given.
Render::Filter* MakeDefault(int32_t kind) {
  auto* filter = new (GlobalHeap) Render::Filter(kind);
  if (!filter) return nullptr;
  filter->Mode = uint32_t(kind);
  filter->BlurX = filter->BlurY = 80;
  filter->SetDistanceAngle(80, FilterUnits::ToRadians(45));
  filter->Color = 0xFF000000u;
  return filter;
}

// The alpha byte of a script alpha: trunc(alpha x 255) taken as unsigned and capped at 255, so
// that a negative alpha is 255 and NaN 0.
uint8_t GradientAlpha(double alpha) {
  // Worked examples: 0.5 gives 127.5, truncated to 127; 2.0 gives 510, capped to 255; -0.1 gives
  // -25, which as unsigned is huge and is capped to 255.
  const uint32_t byte = uint32_t(SaturatingTrunc<int32_t>(alpha * 255));
  return uint8_t(std::min<uint32_t>(byte, 255));
}

// A ratio in single precision: not below 255 (NaN included) is 255, negative is 0.
uint8_t GradientRatio(double ratio) {
  // The ratio is narrowed to float before it is compared. The cast truncates, so 127.6 gives 127,
  // 300 gives 255 and -3 gives 0.
  const float r = NarrowToFloat(ratio);
  if (!(r < 255.0f)) return 255;
  return r < 0 ? 0 : uint8_t(r);
}

}  // namespace GradientFilterNatives

// Keeps the three script arrays beside the render filter. The filter's gradient data is derived
// from them and is rebuilt after each array is set and at the end of construction.
class GradientFilterInstance : public BitmapFilterInstance {
 public:
  GradientFilterInstance(InstanceTraits* traits, int32_t kind)
      : BitmapFilterInstance(traits, GradientFilterNatives::MakeDefault(kind)) {}

  // The arrays are collector references, so they are visited here in addition to the base class's
  // children; otherwise the getters could hand back reclaimed arrays.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    BitmapFilterInstance::VisitChildren(collector, visit);
    colors_.Visit(collector, visit);
    alphas_.Visit(collector, visit);
    ratios_.Visit(collector, visit);
  }

  enum Which { Colors, Alphas, Ratios };
  Object* GetArray(Which which) const { return Slot(which).Get(); }
  // Only stores the array; callers rebuild the gradient afterwards.
  void SetArray(Which which, Object* array) { Slot(which) = GcPtr<Object>(array); }

  // New gradient data from the arrays when both colours and alphas are there, else none.
  // False with a conversion's exception pending (the filter then has no gradient).
  bool RebuildGradient();

  void AS3Constructor(unsigned argc, const Value* argv) override;

 private:
  // Any value other than Colors or Alphas selects ratios_.
  GcPtr<Object>& Slot(Which which) { return which == Colors ? colors_ : which == Alphas ? alphas_ : ratios_; }
  const GcPtr<Object>& Slot(Which which) const { return which == Colors ? colors_ : which == Alphas ? alphas_ : ratios_; }

  GcPtr<Object> colors_;
  GcPtr<Object> alphas_;
  GcPtr<Object> ratios_;
};

bool GradientFilterInstance::RebuildGradient() {
  using namespace GradientFilterNatives;
  Render::Filter* filter = GetFilter();
  // With no render filter there is nothing to build, which is not a failure.
  if (!filter) return true;
  // The old gradient is dropped first, so every early return below leaves the filter with no
  // gradient data.
  filter->SetGradient(nullptr);
  Value colorsValue, alphasValue, ratiosValue;
  colorsValue.AssignObject(colors_.Get());
  alphasValue.AssignObject(alphas_.Get());
  ratiosValue.AssignObject(ratios_.Get());
  // AsArray yields null for a null slot or for an object that is not an Array.
  const ArrayInstance* colors = AsArray(colorsValue);
  const ArrayInstance* alphas = AsArray(alphasValue);
  const ArrayInstance* ratios = AsArray(ratiosValue);
  // Ratios are optional; without colours or alphas there is no gradient.
  if (!colors || !alphas) return true;
  // No colours, no ramp to draw from: the filter draws as one without gradient data.
  const uint32_t count = std::min(colors->GetLength(), kMaxRecords);
  if (count == 0) return true;
  auto* gradient = new (GlobalHeap) Render::GradientData(Render::GradientData::Kind_Linear, uint16_t(count), false);
  // A record count other than the one asked for is treated like a failed allocation: the data is
  // released and a memory error raised.
  if (!gradient || gradient->GetRecordCount() != count) {
    if (gradient) gradient->Release();
    GetVM().RaiseMemoryError();
    return false;
  }
  Render::GradientRecord* records = gradient->GetRecords();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t rgb = 0;
    // Without a ratios array the ratios are spread evenly: with 3 colours they are 0, 127.5 and
    // 255, stored as the bytes 0, 127 and 255. A single colour gets 255.
    double alpha = 0, ratio = count > 1 ? 255.0 / (count - 1) * i : 255.0;
    // The arrays' elements may run script (valueOf) and change the arrays: they are read again
    // for every element, and a shorter array reads undefined.
    if (!colors->At(i).ToUInt32(rgb) || !alphas->At(i).ToNumber(alpha) || (ratios && !ratios->At(i).ToNumber(ratio))) {
      // A conversion threw: the partly filled data is released and the filter keeps no gradient.
      gradient->Release();
      return false;
    }
    // The alpha byte goes into the top 8 bits and the colour into the low 24: rgb 0x12345678 with
    // alpha 1 gives 0xFF345678.
    records[i].Color = (uint32_t(GradientAlpha(alpha)) << 24) | (rgb & 0x00FFFFFFu);
    records[i].Ratio = GradientRatio(ratio);
  }
  filter->SetGradient(gradient);
  // The reference from new is released once the filter has been given the data.
  gradient->Release();
  return true;
}

namespace GradientFilterNatives {

// The array fields appear only in the gradient classes' method table, so the instance they receive
// is a GradientFilterInstance.
GradientFilterInstance& AsGradient(BitmapFilterInstance& o) { return static_cast<GradientFilterInstance&>(o); }

template <GradientFilterInstance::Which W>
void GetArray(VM&, BitmapFilterInstance& o, Value& v) {
  v.AssignObject(AsGradient(o).GetArray(W));
}
template <GradientFilterInstance::Which W>
void SetArray(VM&, BitmapFilterInstance& o, const Value& v) {
  // A non-object value stores null. RebuildGradient's result is ignored, so a conversion exception
  // stays pending for the caller.
  AsGradient(o).SetArray(W, v.IsObject() ? v.GetObject() : nullptr);
  AsGradient(o).RebuildGradient();
}
constexpr Field kColors{&GetArray<GradientFilterInstance::Colors>, &SetArray<GradientFilterInstance::Colors>};
constexpr Field kAlphas{&GetArray<GradientFilterInstance::Alphas>, &SetArray<GradientFilterInstance::Alphas>};
constexpr Field kRatios{&GetArray<GradientFilterInstance::Ratios>, &SetArray<GradientFilterInstance::Ratios>};

// The numbers, the text and the flag after the arrays, in the order they are stored.
constexpr Param kParams[] = {
    {&kDistance, Arg_Number, 4, nullptr}, {&kAngle, Arg_Number, 45, nullptr},    {nullptr, Arg_Number, 0, nullptr},
    {nullptr, Arg_Number, 0, nullptr},    {nullptr, Arg_Number, 0, nullptr},     {&kBlurX, Arg_Number, 4, nullptr},
    {&kBlurY, Arg_Number, 4, nullptr},    {&kStrength, Arg_Number, 1, nullptr}, {&kQuality, Arg_Int, 1, nullptr},
    {&kType, Arg_String, 0, "inner"},     {&kKnockout, Arg_Boolean, 0, nullptr},
};
// Same order as the constructor's parameters, with the three arrays in their places after distance
// and angle.
constexpr const Field* kCloned[] = {&kDistance, &kAngle,    &kColors,   &kAlphas, &kRatios,   &kBlurX,
                                    &kBlurY,    &kStrength, &kQuality, &kType,   &kKnockout};

}  // namespace GradientFilterNatives

void GradientFilterInstance::AS3Constructor(unsigned argc, const Value* argv) {
  using namespace GradientFilterNatives;
  VM& vm = GetVM();
  // Eleven parameters; more arguments raise error 1063 before anything is read.
  constexpr unsigned kCount = unsigned(std::size(kParams));
  if (argc > kCount) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  // Scalar arguments are converted into values first and stored only once every conversion has
  // succeeded, so a failure leaves the scalars at their defaults. Arrays are stored on the spot
  // and stay set even if a later conversion fails.
  Value values[kCount];
  for (unsigned i = 0; i < kCount; ++i) {
    const Param& p = kParams[i];
    if (!p.field) {
      // An array argument: null, or an Array stored at once.
      if (i >= argc || argv[i].IsNullObject()) continue;
      // Any other value that is not an Array raises error 1034.
      if (!AsArray(argv[i])) {
        vm.ThrowTypeError(VM::Error(vm, 1034));
        return;
      }
      // The null-field parameters sit at positions 2, 3 and 4: colours, alphas and ratios.
      SetArray(i == 2 ? Colors : i == 3 ? Alphas : Ratios, argv[i].GetObject());
      continue;
    }
    if (i >= argc) {
      // A missing scalar takes the entry's default number, or its text for the type ("inner").
      DefaultArgument(vm, p, values[i]);
    } else if (!ConvertArgument(vm, argv[i], p.type, values[i])) {
      return;
    }
  }
  // Without a render filter the conversions above still run, but nothing is stored.
  if (!GetFilter()) return;
  for (unsigned i = 0; i < kCount; ++i) {
    if (kParams[i].field) kParams[i].field->set(vm, *this, values[i]);
  }
  // Built once, after every scalar has been stored.
  RebuildGradient();
}

namespace GradientFilterNatives {

// Fixes the render kind in the type, so the factory can construct instances from their traits
// alone.
template <int32_t Kind>
class KindInstance : public GradientFilterInstance {
 public:
  explicit KindInstance(InstanceTraits* traits) : GradientFilterInstance(traits, Kind) {}
};
using GlowInstance = KindInstance<Render::Filter::Type_GradientGlow>;
using BevelInstance = KindInstance<Render::Filter::Type_GradientBevel>;

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  CloneThrough(vm, thisValue, result, kCloned, std::size(kCloned));
}

// One method table serves both gradient classes, and both type records take their method count
// from it.
const MethodThunkEntry kMethods[] = {
    CALYXA_FILTER_PROPERTY("alphas", kAlphas, kArrayType),
    CALYXA_FILTER_PROPERTY("angle", kAngle, kNumberType),
    CALYXA_FILTER_PROPERTY("blurX", kBlurX, kNumberType),
    CALYXA_FILTER_PROPERTY("blurY", kBlurY, kNumberType),
    CALYXA_FILTER_PROPERTY("colors", kColors, kArrayType),
    CALYXA_FILTER_PROPERTY("distance", kDistance, kNumberType),
    CALYXA_FILTER_PROPERTY("knockout", kKnockout, kBooleanType),
    CALYXA_FILTER_PROPERTY("quality", kQuality, kIntType),
    CALYXA_FILTER_PROPERTY("ratios", kRatios, kArrayType),
    CALYXA_FILTER_PROPERTY("strength", kStrength, kNumberType),
    CALYXA_FILTER_PROPERTY("type", kType, kStringType),
    {&Clone, kResultOf<kBitmapFilterType>, "clone", nullptr, kCloneWord, nullptr},
};

GcPtr<ClassTraits>& GlowFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<GlowInstance>>(out, vm, kGradientGlowFilterClassInfo, 0);
}
GcPtr<ClassTraits>& BevelFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<BevelInstance>>(out, vm, kGradientBevelFilterClassInfo, 0);
}

// Both gradient classes are final.
constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

}  // namespace GradientFilterNatives

namespace Gradient = GradientFilterNatives;

// GradientGlowFilter: the instance size must match GlowInstance, the type GlowFactory builds.
const ClassTypeRecord kGradientGlowFilterType = {
    Gradient::kFinal,   sizeof(Gradient::GlowInstance), 0, 0, uint16_t(std::size(Gradient::kMethods)), 0, "GradientGlowFilter",
    "flash.filters", &kBitmapFilterType,            kNoInterfaces};
// GradientBevelFilter: the instance size must match BevelInstance, the type BevelFactory builds.
const ClassTypeRecord kGradientBevelFilterType = {
    Gradient::kFinal,   sizeof(Gradient::BevelInstance), 0, 0, uint16_t(std::size(Gradient::kMethods)), 0, "GradientBevelFilter",
    "flash.filters", &kBitmapFilterType,             kNoInterfaces};
const ClassInfoRecord kGradientGlowFilterClassInfo = {&kGradientGlowFilterType, &Gradient::GlowFactory, nullptr, nullptr,
                                                      Gradient::kMethods, nullptr};
const ClassInfoRecord kGradientBevelFilterClassInfo = {&kGradientBevelFilterType, &Gradient::BevelFactory, nullptr, nullptr,
                                                       Gradient::kMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
