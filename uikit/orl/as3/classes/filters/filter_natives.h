#pragma once
// The property natives the working filter classes share: each reads or writes one field of the
// object's render filter under the package's unit conventions.

#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3::FilterNatives {

// The render filter of the receiver, or null with TypeError 1034 pending.
inline Render::Filter* FilterOf(VM& vm, const Value& thisValue) {
  BitmapFilterInstance* self = AsBitmapFilter(thisValue);
  Render::Filter* filter = self ? self->GetFilter() : nullptr;
  if (!filter) vm.ThrowTypeError(VM::Error(vm, 1034));
  return filter;
}

// A field's script value and its setter, for the getters, setters, constructors and clones.
struct Field {
  void (*get)(const Render::Filter&, Value&);
  void (*set)(Render::Filter&, const Value&);  // the value converted to the field's type already
};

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
template <uint32_t Bit>
void GetFlag(const Render::Filter& f, Value& v) {
  v.SetBool((f.Mode & Bit) != 0);
}
template <uint32_t Bit>
void SetFlag(Render::Filter& f, const Value& v) {
  f.Mode = v.AsBool() ? (f.Mode | Bit) : (f.Mode & ~Bit);
}

template <const Field& F>
void Getter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (Render::Filter* filter = FilterOf(vm, thisValue)) F.get(*filter, result);
}
template <const Field& F>
void Setter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  if (Render::Filter* filter = FilterOf(vm, thisValue)) F.set(*filter, argv[0]);
}

// Converts argument `i` to the type of `typeOf` and stores it through `field`; false with the
// conversion's exception pending.
enum ArgType { Arg_Number, Arg_UInt, Arg_Int, Arg_Boolean };
bool StoreArgument(Render::Filter& filter, const Value& argument, ArgType type, const Field& field);

// A copy through the source's own instance traits (the class's default render filter), then the
// fields read from the source and written to the copy in order.
void CloneThrough(VM& vm, const Value& thisValue, Value& result, const Field* const* fields, size_t count);

}  // namespace Calyxa::Orl::AS3::FilterNatives
