// flash.filters.DropShadowFilter, GlowFilter and BevelFilter: the handles of the render filters
// of kinds 1, 2 and 3, which share one parameter block (colours, blur, strength, distance and
// angle, flags).

#include "uikit/orl/as3/classes/filters/filter_natives.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace ShadowFilterNatives {

using namespace FilterNatives;

// One pass, 4 x 4 pixels at 4 pixels and 45 degrees, opaque black (the glow changes these).
Render::Filter* MakeDefault(int32_t kind) {
  // Allocated on GlobalHeap; on failure the instance has no render filter and its constructor
  // stores nothing.
  auto* filter = new (GlobalHeap) Render::Filter(kind);
  if (!filter) return nullptr;
  // Mode starts as the kind value, and the flag bits are added to it later.
  filter->Mode = uint32_t(kind);
  // 80 twentieths of a pixel, read back as the 4 pixel script default.
  filter->BlurX = filter->BlurY = 80;
  filter->Color = 0xFF000000u;
  return filter;
}

// The drop shadow alone of the MakeDefault users here adds no other settings: distance 80 (4
// pixels) at 45 degrees.
Render::Filter* MakeDropShadow() {
  Render::Filter* filter = MakeDefault(Render::Filter::Type_DropShadow);
  if (filter) filter->SetDistanceAngle(80, FilterUnits::ToRadians(45));
  return filter;
}

// The glow has no offset: its blur is 120 (6 pixels), its strength 2 and its colour opaque red,
// matching kGlowParams' defaults.
Render::Filter* MakeGlow() {
  Render::Filter* filter = MakeDefault(Render::Filter::Type_Glow);
  if (!filter) return nullptr;
  filter->BlurX = filter->BlurY = 120;
  filter->Strength = 2;
  filter->Color = 0xFFFF0000u;
  return filter;
}

Render::Filter* MakeBevel() {
  Render::Filter* filter = MakeDefault(Render::Filter::Type_Bevel);
  if (!filter) return nullptr;
  filter->SetDistanceAngle(80, FilterUnits::ToRadians(45));
  // The highlight colour is opaque white.
  filter->Color2 = 0xFFFFFFFFu;
  // A bevel starts as inner and drawn on top, added to the kind bits already in Mode.
  filter->Mode |= Render::Filter::Mode_Inner | Render::Filter::Mode_OnTop;
  return filter;
}

// The bevel keeps the script angle plus 180 degrees: its shadow falls opposite a drop shadow's.
void GetBevelAngle(const Render::Filter& f, Value& v) { v.SetNumber(FilterUnits::ToDegrees(f.Angle) - 180); }
// Keeps the current distance and changes only the angle: a script angle of 45 is stored as 225
// degrees and reads back as 225 - 180 = 45.
void SetBevelAngle(Render::Filter& f, const Value& v) { f.SetDistanceAngle(f.Distance, FilterUnits::ToRadians(v.AsNumber() + 180)); }
// Wraps the two render-filter functions into a Field, so the bevel angle can be used wherever
// kAngle could.
constexpr Field kBevelAngle = kFilterField<&GetBevelAngle, &SetBevelAngle>;

// The constructors' parameters (each also the order in which they are stored) and the clones'
// copies.
constexpr Param kDropShadowParams[] = {
    {&kDistance, Arg_Number, 4, nullptr}, {&kAngle, Arg_Number, 45, nullptr},     {&kColor, Arg_UInt, 0, nullptr},
    {&kAlpha, Arg_Number, 1, nullptr},    {&kBlurX, Arg_Number, 4, nullptr},      {&kBlurY, Arg_Number, 4, nullptr},
    {&kStrength, Arg_Number, 1, nullptr}, {&kQuality, Arg_Int, 1, nullptr},       {&kInner, Arg_Boolean, 0, nullptr},
    {&kKnockout, Arg_Boolean, 0, nullptr}, {&kHideObject, Arg_Boolean, 0, nullptr},
};
// Same fields, same order as kDropShadowParams.
constexpr const Field* kDropShadowCloned[] = {&kDistance, &kAngle,    &kColor,   &kAlpha,    &kBlurX,     &kBlurY,
                                              &kStrength, &kQuality, &kInner,   &kKnockout, &kHideObject};
constexpr Param kGlowParams[] = {
    {&kColor, Arg_UInt, 0xFF0000, nullptr}, {&kAlpha, Arg_Number, 1, nullptr},  {&kBlurX, Arg_Number, 6, nullptr},
    {&kBlurY, Arg_Number, 6, nullptr},      {&kStrength, Arg_Number, 2, nullptr}, {&kQuality, Arg_Int, 1, nullptr},
    {&kInner, Arg_Boolean, 0, nullptr},     {&kKnockout, Arg_Boolean, 0, nullptr},
};
// Same fields, same order as kGlowParams.
constexpr const Field* kGlowCloned[] = {&kColor, &kAlpha, &kBlurX, &kBlurY, &kStrength, &kQuality, &kInner, &kKnockout};
// The highlight is the second colour, the shadow the first.
constexpr Param kBevelParams[] = {
    {&kDistance, Arg_Number, 4, nullptr},   {&kBevelAngle, Arg_Number, 45, nullptr}, {&kColor2, Arg_UInt, 0xFFFFFF, nullptr},
    {&kAlpha2, Arg_Number, 1, nullptr},     {&kColor, Arg_UInt, 0, nullptr},         {&kAlpha, Arg_Number, 1, nullptr},
    {&kBlurX, Arg_Number, 4, nullptr},      {&kBlurY, Arg_Number, 4, nullptr},       {&kStrength, Arg_Number, 1, nullptr},
    {&kQuality, Arg_Int, 1, nullptr},       {&kType, Arg_String, 0, "inner"},        {&kKnockout, Arg_Boolean, 0, nullptr},
};
// Same fields, same order as kBevelParams, with the bevel's own angle field.
constexpr const Field* kBevelCloned[] = {&kDistance, &kBevelAngle, &kColor2,   &kAlpha2, &kColor, &kAlpha,
                                         &kBlurX,    &kBlurY,      &kStrength, &kQuality, &kType,  &kKnockout};

// One instance type serves all three classes: Make supplies the starting filter, and Params and
// Count are the constructor table handed to ConstructFields.
template <Render::Filter* (*Make)(), const Param* Params, size_t Count>
class ShadowInstance : public BitmapFilterInstance {
 public:
  explicit ShadowInstance(InstanceTraits* traits) : BitmapFilterInstance(traits, Make()) {}
  // Params and Count must describe the same array, as the three aliases below make sure by passing
  // std::size of it.
  void AS3Constructor(unsigned argc, const Value* argv) override { ConstructFields(*this, argc, argv, Params, Count); }
};
using DropShadowInstance = ShadowInstance<&MakeDropShadow, kDropShadowParams, std::size(kDropShadowParams)>;
using GlowInstance = ShadowInstance<&MakeGlow, kGlowParams, std::size(kGlowParams)>;
using BevelInstance = ShadowInstance<&MakeBevel, kBevelParams, std::size(kBevelParams)>;

// One clone thunk per field list, so each class copies exactly the fields in its own cloned list.
template <const Field* const* Fields, size_t Count>
void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  CloneThrough(vm, thisValue, result, Fields, Count);
}

// Drop shadow properties, listed by name with clone last.
const MethodThunkEntry kDropShadowMethods[] = {
    CALYXA_FILTER_PROPERTY("alpha", kAlpha, kNumberType),
    CALYXA_FILTER_PROPERTY("angle", kAngle, kNumberType),
    CALYXA_FILTER_PROPERTY("blurX", kBlurX, kNumberType),
    CALYXA_FILTER_PROPERTY("blurY", kBlurY, kNumberType),
    CALYXA_FILTER_PROPERTY("color", kColor, kUIntType),
    CALYXA_FILTER_PROPERTY("distance", kDistance, kNumberType),
    CALYXA_FILTER_PROPERTY("hideObject", kHideObject, kBooleanType),
    CALYXA_FILTER_PROPERTY("inner", kInner, kBooleanType),
    CALYXA_FILTER_PROPERTY("knockout", kKnockout, kBooleanType),
    CALYXA_FILTER_PROPERTY("quality", kQuality, kIntType),
    CALYXA_FILTER_PROPERTY("strength", kStrength, kNumberType),
    {&Clone<kDropShadowCloned, std::size(kDropShadowCloned)>, kResultOf<kBitmapFilterType>, "clone", nullptr, kCloneWord, nullptr},
};
// Glow properties: the drop shadow's set without distance, angle or hideObject.
const MethodThunkEntry kGlowMethods[] = {
    CALYXA_FILTER_PROPERTY("alpha", kAlpha, kNumberType),
    CALYXA_FILTER_PROPERTY("blurX", kBlurX, kNumberType),
    CALYXA_FILTER_PROPERTY("blurY", kBlurY, kNumberType),
    CALYXA_FILTER_PROPERTY("color", kColor, kUIntType),
    CALYXA_FILTER_PROPERTY("inner", kInner, kBooleanType),
    CALYXA_FILTER_PROPERTY("knockout", kKnockout, kBooleanType),
    CALYXA_FILTER_PROPERTY("quality", kQuality, kIntType),
    CALYXA_FILTER_PROPERTY("strength", kStrength, kNumberType),
    {&Clone<kGlowCloned, std::size(kGlowCloned)>, kResultOf<kBitmapFilterType>, "clone", nullptr, kCloneWord, nullptr},
};
// The bevel names its colour fields shadow and highlight: shadow maps to kColor and kAlpha,
// highlight to kColor2 and kAlpha2, and angle goes through kBevelAngle.
const MethodThunkEntry kBevelMethods[] = {
    CALYXA_FILTER_PROPERTY("angle", kBevelAngle, kNumberType),
    CALYXA_FILTER_PROPERTY("blurX", kBlurX, kNumberType),
    CALYXA_FILTER_PROPERTY("blurY", kBlurY, kNumberType),
    CALYXA_FILTER_PROPERTY("distance", kDistance, kNumberType),
    CALYXA_FILTER_PROPERTY("highlightAlpha", kAlpha2, kNumberType),
    CALYXA_FILTER_PROPERTY("highlightColor", kColor2, kUIntType),
    CALYXA_FILTER_PROPERTY("knockout", kKnockout, kBooleanType),
    CALYXA_FILTER_PROPERTY("quality", kQuality, kIntType),
    CALYXA_FILTER_PROPERTY("shadowAlpha", kAlpha, kNumberType),
    CALYXA_FILTER_PROPERTY("shadowColor", kColor, kUIntType),
    CALYXA_FILTER_PROPERTY("strength", kStrength, kNumberType),
    CALYXA_FILTER_PROPERTY("type", kType, kStringType),
    {&Clone<kBevelCloned, std::size(kBevelCloned)>, kResultOf<kBitmapFilterType>, "clone", nullptr, kCloneWord, nullptr},
};

// Each factory pairs a class description with its ShadowInstance alias.
GcPtr<ClassTraits>& DropShadowFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<DropShadowInstance>>(out, vm, kDropShadowFilterClassInfo, 0);
}
GcPtr<ClassTraits>& GlowFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<GlowInstance>>(out, vm, kGlowFilterClassInfo, 0);
}
GcPtr<ClassTraits>& BevelFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<BevelInstance>>(out, vm, kBevelFilterClassInfo, 0);
}

// All three shadow classes are final.
constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

}  // namespace ShadowFilterNatives

namespace Shadow = ShadowFilterNatives;

// Each type record takes its method count from its own table and its instance size from its own
// alias.
const ClassTypeRecord kDropShadowFilterType = {
    Shadow::kFinal, sizeof(Shadow::DropShadowInstance), 0, 0, uint16_t(std::size(Shadow::kDropShadowMethods)), 0, "DropShadowFilter", "flash.filters",
    &kBitmapFilterType, kNoInterfaces};
const ClassTypeRecord kGlowFilterType = {
    Shadow::kFinal, sizeof(Shadow::GlowInstance), 0, 0, uint16_t(std::size(Shadow::kGlowMethods)), 0, "GlowFilter", "flash.filters", &kBitmapFilterType,
    kNoInterfaces};
const ClassTypeRecord kBevelFilterType = {
    Shadow::kFinal, sizeof(Shadow::BevelInstance), 0, 0, uint16_t(std::size(Shadow::kBevelMethods)), 0, "BevelFilter", "flash.filters", &kBitmapFilterType,
    kNoInterfaces};
// The class info records tie each type to its factory and method table.
const ClassInfoRecord kDropShadowFilterClassInfo = {&kDropShadowFilterType, &Shadow::DropShadowFactory, nullptr, nullptr,
                                                    Shadow::kDropShadowMethods, nullptr};
const ClassInfoRecord kGlowFilterClassInfo = {&kGlowFilterType, &Shadow::GlowFactory, nullptr, nullptr, Shadow::kGlowMethods, nullptr};
const ClassInfoRecord kBevelFilterClassInfo = {&kBevelFilterType, &Shadow::BevelFactory, nullptr, nullptr, Shadow::kBevelMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
