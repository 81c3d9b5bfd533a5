// flash.geom.ColorTransform: the eight values are slots; color, concat and toString are natives.

#include "uikit/orl/as3/classes/geom/color_transform.h"

#include "uikit/orl/as3/classes/geom/geom_support.h"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace Calyxa::Orl::AS3 {

// E.g. new ColorTransform(0.5, 2) sets redMultiplier 0.5 and greenMultiplier 2. blue and alpha
// keep 1, and every offset keeps 0.
void ColorTransformInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // This list is in argument order: multipliers red to alpha, then offsets. It is not the fields'
  // memory order, which the slot table below follows.
  ConvertNumbers(argv, argc,
                 {&redMultiplier, &greenMultiplier, &blueMultiplier, &alphaMultiplier, &redOffset, &greenOffset, &blueOffset,
                  &alphaOffset});
}

Render::Cxform ColorTransformInstance::ToCxform(const ColorTransformInstance* t) {
  Render::Cxform cx;
  // With null, the Cxform is returned as its default constructor leaves it.
  if (!t) return cx;
  // Multipliers and offsets are narrowed to float unscaled; the offsets are still in 0..255 units
  // here.
  cx.M[Render::Cxform::Mult][0] = float(t->redMultiplier);
  cx.M[Render::Cxform::Mult][1] = float(t->greenMultiplier);
  cx.M[Render::Cxform::Mult][2] = float(t->blueMultiplier);
  cx.M[Render::Cxform::Mult][3] = float(t->alphaMultiplier);
  cx.M[Render::Cxform::Add][0] = float(t->redOffset);
  cx.M[Render::Cxform::Add][1] = float(t->greenOffset);
  cx.M[Render::Cxform::Add][2] = float(t->blueOffset);
  cx.M[Render::Cxform::Add][3] = float(t->alphaOffset);
  // Runs once, after all four offsets are written, so that each offset gets the same rescale.
  cx.NormalizeAdd();
  return cx;
}

ColorTransformInstance* AsColorTransform(const Value& value) {
  // The IsObject check comes first, so a primitive value never reaches GetObject.
  return value.IsObject() && value.GetObject() ? dynamic_cast<ColorTransformInstance*>(value.GetObject()) : nullptr;
}

namespace ColorTransformNatives {

// An offset's low eight bits after truncation toward zero: 256 reads as 0, -1 as 255. Values an
// int cannot hold (NaN, infinities, beyond 2^31) read as 0, as the machine's int conversion
// gives them.
uint32_t OffsetByte(double offset) {
  int32_t whole = 0;
  // The conversion result is ignored; `whole` starts at 0, so a failed conversion reads as 0. E.g.
  // 300.7 truncates to 300, whose low byte is 44.
  Value(offset).ToInt32(whole);
  return uint32_t(whole) & 0xFF;
}

void GetColor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = GeomThis<ColorTransformInstance>(vm, thisValue)) {
    // Packs the offsets as 0xRRGGBB; multipliers and alpha play no part. E.g. offsets 255, 128, 0
    // give 0xFF8000.
    result.SetUInt32(OffsetByte(self->redOffset) << 16 | OffsetByte(self->greenOffset) << 8 | OffsetByte(self->blueOffset));
  }
}

void SetColor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* self = GeomThis<ColorTransformInstance>(vm, thisValue);
  uint32_t color = 0;
  // A bad receiver or a failed conversion leaves every field as it was.
  if (!self || !argv[0].ToUInt32(color)) return;
  // Zeroed multipliers make the colour replace the source RGB entirely. The alpha multiplier and
  // alpha offset are not touched.
  self->redMultiplier = self->greenMultiplier = self->blueMultiplier = 0;
  // Bits above the low 24 are dropped, e.g. 0x336699 gives offsets 51, 102, 153.
  self->redOffset = double((color >> 16) & 0xFF);
  self->greenOffset = double((color >> 8) & 0xFF);
  self->blueOffset = double(color & 0xFF);
}

// this becomes `second` followed by this; a null argument is TypeError 1009 and changes nothing.
void Concat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* self = GeomThis<ColorTransformInstance>(vm, thisValue);
  // With no receiver, the argument is not examined.
  auto* second = self ? GeomArg<ColorTransformInstance>(vm, argv[0]) : nullptr;
  if (!second) return;
  // The offsets must be updated before the multipliers, since each uses this transform's old
  // multiplier. E.g. red multiplier 2 and offset 10, concatenated with multiplier 0.5 and offset
  // 4, gives offset 2*4+10=18 and multiplier 1.
  self->redOffset = self->redMultiplier * second->redOffset + self->redOffset;
  self->greenOffset = self->greenMultiplier * second->greenOffset + self->greenOffset;
  self->blueOffset = self->blueMultiplier * second->blueOffset + self->blueOffset;
  self->alphaOffset = self->alphaMultiplier * second->alphaOffset + self->alphaOffset;
  self->redMultiplier *= second->redMultiplier;
  self->greenMultiplier *= second->greenMultiplier;
  self->blueMultiplier *= second->blueMultiplier;
  self->alphaMultiplier *= second->alphaMultiplier;
}

void ToText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* s = GeomThis<ColorTransformInstance>(vm, thisValue);
  if (!s) return;
  // Fields are listed in argument order, multipliers first, not in slot order.
  GeomText(vm, result,
           {{"redMultiplier=", s->redMultiplier},
            {"greenMultiplier=", s->greenMultiplier},
            {"blueMultiplier=", s->blueMultiplier},
            {"alphaMultiplier=", s->alphaMultiplier},
            {"redOffset=", s->redOffset},
            {"greenOffset=", s->greenOffset},
            {"blueOffset=", s->blueOffset},
            {"alphaOffset=", s->alphaOffset}});
}

// The getter's list holds only the uint result. The setter's and concat's lists start with a null
// entry, then hold the argument type.
const ClassTypeRecord* const kColorResult[1] = {&kUIntType};
const ClassTypeRecord* const kColorArg[2] = {nullptr, &kUIntType};
const ClassTypeRecord* const kConcatArgs[2] = {nullptr, &kColorTransformType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};

// Both color entries share the name; one is registered as a getter, the other as a setter.
const MethodThunkEntry kMethods[] = {
    {&GetColor, kColorResult, "color", nullptr, GeomGetter(), nullptr},
    {&SetColor, kColorArg, "color", nullptr, GeomSetter(), nullptr},
    {&Concat, kConcatArgs, "concat", nullptr, GeomMethod(1, 1), nullptr},
    {&ToText, kStringResult, "toString", nullptr, GeomMethod(0, 0), nullptr},
};

// Slot index n must match the nth double field in ColorTransformInstance's declaration order
// (alphaMultiplier first, redOffset last). Reordering either side breaks the mapping.
const MemberSlotEntry kMembers[] = {
    {"alphaMultiplier", nullptr, GeomNumberSlot(0)}, {"alphaOffset", nullptr, GeomNumberSlot(1)},
    {"blueMultiplier", nullptr, GeomNumberSlot(2)},  {"blueOffset", nullptr, GeomNumberSlot(3)},
    {"greenMultiplier", nullptr, GeomNumberSlot(4)}, {"greenOffset", nullptr, GeomNumberSlot(5)},
    {"redMultiplier", nullptr, GeomNumberSlot(6)},   {"redOffset", nullptr, GeomNumberSlot(7)},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  // Instances of this class are ColorTransformInstance objects, which AsColorTransform and
  // GeomThis then recognise.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ColorTransformInstance>>(out, vm, kColorTransformClassInfo,
                                                                                            0);
}

}  // namespace ColorTransformNatives

// The method and member counts come from the tables through std::size, so they stay in step with
// them. The base class is Object, with no interfaces.
const ClassTypeRecord kColorTransformType = {ClassTypeRecord::Flag_Present,
                                             sizeof(ColorTransformInstance),
                                             0,
                                             0,
                                             uint16_t(std::size(ColorTransformNatives::kMethods)),
                                             uint16_t(std::size(ColorTransformNatives::kMembers)),
                                             "ColorTransform",
                                             "flash.geom",
                                             &kObjectType,
                                             kNoInterfaces};
// Joins the type, factory and both tables; this record is the one kGeomClassList lists.
const ClassInfoRecord kColorTransformClassInfo = {&kColorTransformType,         &ColorTransformNatives::Factory, nullptr, nullptr,
                                                  ColorTransformNatives::kMethods, ColorTransformNatives::kMembers};

}  // namespace Calyxa::Orl::AS3
