#pragma once
// The property natives the working filter classes share: each reads or writes one field of the
// object (mostly of its render filter) under the package's unit conventions, and the
// constructor and clone steps that go through those fields in a class's order.

#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>

namespace Calyxa::Orl::AS3::FilterNatives {

// The receiver with its render filter, or null with TypeError 1034 pending.
inline BitmapFilterInstance* FilterObjectOf(VM& vm, const Value& thisValue) {
  BitmapFilterInstance* self = AsBitmapFilter(thisValue);
  if (!self || !self->GetFilter()) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return nullptr;
  }
  return self;
}

// A property's script value and its setter, for the getters, setters, constructors and clones.
// Both run only on objects that hold a render filter.
struct Field {
  void (*get)(VM&, BitmapFilterInstance&, Value&);
  void (*set)(VM&, BitmapFilterInstance&, const Value&);  // the value converted to the field's type already
};

// A field that lives in the render filter alone.
template <void (*G)(const Render::Filter&, Value&)>
void ReadFilter(VM&, BitmapFilterInstance& o, Value& v) {
  G(*o.GetFilter(), v);
}
template <void (*S)(Render::Filter&, const Value&)>
void WriteFilter(VM&, BitmapFilterInstance& o, const Value& v) {
  S(*o.GetFilter(), v);
}
template <void (*G)(const Render::Filter&, Value&), void (*S)(Render::Filter&, const Value&)>
constexpr Field kFilterField{&ReadFilter<G>, &WriteFilter<S>};

inline void GetBlurX(const Render::Filter& f, Value& v) { v.SetNumber(FilterUnits::ToPixels(f.BlurX)); }
inline void SetBlurX(Render::Filter& f, const Value& v) { f.BlurX = FilterUnits::BlurToTwips(v.AsNumber()); }
inline void GetBlurY(const Render::Filter& f, Value& v) { v.SetNumber(FilterUnits::ToPixels(f.BlurY)); }
inline void SetBlurY(Render::Filter& f, const Value& v) { f.BlurY = FilterUnits::BlurToTwips(v.AsNumber()); }
inline void GetQuality(const Render::Filter& f, Value& v) { v.SetSInt32(int32_t(f.Passes)); }
inline void SetQuality(Render::Filter& f, const Value& v) { f.Passes = FilterUnits::Quality(v.AsInt()); }
inline void GetStrength(const Render::Filter& f, Value& v) { v.SetNumber(double(f.Strength)); }
inline void SetStrength(Render::Filter& f, const Value& v) { f.Strength = NarrowToFloat(v.AsNumber()); }
inline void GetColor(const Render::Filter& f, Value& v) { v.SetUInt32(f.Color & 0x00FFFFFFu); }
inline void SetColor(Render::Filter& f, const Value& v) { f.Color = FilterUnits::WithRgb(f.Color, v.AsUInt()); }
inline void GetAlpha(const Render::Filter& f, Value& v) { v.SetNumber(FilterUnits::AlphaOf(f.Color)); }
inline void SetAlpha(Render::Filter& f, const Value& v) { f.Color = FilterUnits::WithAlpha(f.Color, FilterUnits::AlphaByte(v.AsNumber())); }
inline void GetColor2(const Render::Filter& f, Value& v) { v.SetUInt32(f.Color2 & 0x00FFFFFFu); }
inline void SetColor2(Render::Filter& f, const Value& v) { f.Color2 = FilterUnits::WithRgb(f.Color2, v.AsUInt()); }
inline void GetAlpha2(const Render::Filter& f, Value& v) { v.SetNumber(FilterUnits::AlphaOf(f.Color2)); }
inline void SetAlpha2(Render::Filter& f, const Value& v) {
  f.Color2 = FilterUnits::WithAlpha(f.Color2, FilterUnits::AlphaByte(v.AsNumber()));
}
// Distance in pixels, angle in degrees; each setter recomputes the offsets from both.
inline void GetDistance(const Render::Filter& f, Value& v) { v.SetNumber(FilterUnits::ToPixels(f.Distance)); }
inline void SetDistance(Render::Filter& f, const Value& v) { f.SetDistanceAngle(FilterUnits::ToTwips(v.AsNumber()), f.Angle); }
inline void GetAngle(const Render::Filter& f, Value& v) { v.SetNumber(FilterUnits::ToDegrees(f.Angle)); }
inline void SetAngle(Render::Filter& f, const Value& v) { f.SetDistanceAngle(f.Distance, FilterUnits::ToRadians(v.AsNumber())); }
template <uint32_t Bit>
void GetFlag(const Render::Filter& f, Value& v) {
  v.SetBool((f.Mode & Bit) != 0);
}
template <uint32_t Bit>
void SetFlag(Render::Filter& f, const Value& v) {
  f.Mode = v.AsBool() ? (f.Mode | Bit) : (f.Mode & ~Bit);
}
// The bevel and gradient type: "full" (bit 7) before "inner" (bit 5), else "outer"; any text
// but "inner" and "outer" sets "full".
void GetType(VM& vm, BitmapFilterInstance& o, Value& v);
void SetType(VM& vm, BitmapFilterInstance& o, const Value& v);

constexpr Field kBlurX = kFilterField<&GetBlurX, &SetBlurX>;
constexpr Field kBlurY = kFilterField<&GetBlurY, &SetBlurY>;
constexpr Field kQuality = kFilterField<&GetQuality, &SetQuality>;
constexpr Field kStrength = kFilterField<&GetStrength, &SetStrength>;
constexpr Field kColor = kFilterField<&GetColor, &SetColor>;
constexpr Field kAlpha = kFilterField<&GetAlpha, &SetAlpha>;
constexpr Field kColor2 = kFilterField<&GetColor2, &SetColor2>;
constexpr Field kAlpha2 = kFilterField<&GetAlpha2, &SetAlpha2>;
constexpr Field kDistance = kFilterField<&GetDistance, &SetDistance>;
constexpr Field kAngle = kFilterField<&GetAngle, &SetAngle>;
constexpr Field kKnockout = kFilterField<&GetFlag<Render::Filter::Mode_Knockout>, &SetFlag<Render::Filter::Mode_Knockout>>;
constexpr Field kInner = kFilterField<&GetFlag<Render::Filter::Mode_Inner>, &SetFlag<Render::Filter::Mode_Inner>>;
constexpr Field kHideObject = kFilterField<&GetFlag<Render::Filter::Mode_HideObject>, &SetFlag<Render::Filter::Mode_HideObject>>;
constexpr Field kType{&GetType, &SetType};

template <const Field& F>
void Getter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (BitmapFilterInstance* self = FilterObjectOf(vm, thisValue)) F.get(vm, *self, result);
}
template <const Field& F>
void Setter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  if (BitmapFilterInstance* self = FilterObjectOf(vm, thisValue)) F.set(vm, *self, argv[0]);
}

// The type lists of property entries: [0] a getter's result, [1] a setter's parameter.
template <const ClassTypeRecord& T>
inline const ClassTypeRecord* const kResultOf[1] = {&T};
template <const ClassTypeRecord& T>
inline const ClassTypeRecord* const kArgumentOf[2] = {nullptr, &T};
constexpr uint32_t kGetterWord = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSetterWord = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kCloneWord = PackMethod(MethodThunkEntry::Code_Method, 0, 0);
// The getter and setter entries of a property over `field` of script type `type`.
#define CALYXA_FILTER_PROPERTY(name, field, type)                                                            \
  {&::Calyxa::Orl::AS3::FilterNatives::Getter<field>, ::Calyxa::Orl::AS3::FilterNatives::kResultOf<type>, name, \
   nullptr, ::Calyxa::Orl::AS3::FilterNatives::kGetterWord, nullptr},                                        \
  {                                                                                                          \
    &::Calyxa::Orl::AS3::FilterNatives::Setter<field>, ::Calyxa::Orl::AS3::FilterNatives::kArgumentOf<type>, name, \
        nullptr, ::Calyxa::Orl::AS3::FilterNatives::kSetterWord, nullptr                                     \
  }

// A constructor parameter: its field, its conversion and its default (`number` for the numeric
// and Boolean kinds, `text` for a String).
enum ArgType { Arg_Number, Arg_UInt, Arg_Int, Arg_Boolean, Arg_String };
struct Param {
  const Field* field;
  ArgType type;
  double number;
  const char* text;
};
// Converts `argument` to `type` into `out`; false with the conversion's exception pending.
bool ConvertArgument(VM& vm, const Value& argument, ArgType type, Value& out);
// The parameter's default as a value of its type.
void DefaultArgument(VM& vm, const Param& param, Value& out);
// The common constructor: more arguments than parameters throw ArgumentError 1063; the given
// arguments are converted in order (a failure stores nothing); then every parameter, given or
// defaulted, is stored through its field in order.
void ConstructFields(BitmapFilterInstance& self, unsigned argc, const Value* argv, const Param* params, size_t count);

// A copy through the source's own instance traits (the class's default render filter), then the
// fields read from the source and written to the copy in order.
void CloneThrough(VM& vm, const Value& thisValue, Value& result, const Field* const* fields, size_t count);

}  // namespace Calyxa::Orl::AS3::FilterNatives
