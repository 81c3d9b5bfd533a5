// flash.filters.GlowFilter: the handle of a glow render filter (kind 2).

#include "uikit/orl/as3/classes/filters/filter_natives.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace GlowFilterNatives {

using namespace FilterNatives;

// Each Field pairs a FilterNatives getter with its setter; the property thunks, the constructor
// and the clone all reach the render filter through these pairs.
constexpr Field kColor{&GetColor, &SetColor};
constexpr Field kAlpha{&GetAlpha, &SetAlpha};
constexpr Field kBlurX{&GetBlurX, &SetBlurX};
constexpr Field kBlurY{&GetBlurY, &SetBlurY};
constexpr Field kStrength{&GetStrength, &SetStrength};
constexpr Field kQuality{&GetQuality, &SetQuality};
// Inner and knockout are bits of the filter's Mode word, read and written by GetFlag and SetFlag
// instantiated on that bit.
constexpr Field kInner{&GetFlag<Render::Filter::Mode_Inner>, &SetFlag<Render::Filter::Mode_Inner>};
constexpr Field kKnockout{&GetFlag<Render::Filter::Mode_Knockout>, &SetFlag<Render::Filter::Mode_Knockout>};
// The constructor's parameters and the clone's copies, in this order.
constexpr const Field* kFields[] = {&kColor, &kAlpha, &kBlurX, &kBlurY, &kStrength, &kQuality, &kInner, &kKnockout};
// Runs parallel to kFields: argument i is converted as kArgTypes[i] before it is stored through
// kFields[i], so the two arrays must keep the same length and order.
constexpr ArgType kArgTypes[] = {Arg_UInt, Arg_Number, Arg_Number, Arg_Number, Arg_Number, Arg_Int, Arg_Boolean, Arg_Boolean};

// Mode 2, one pass, 6 x 6 pixels, strength 2, opaque red.
Render::Filter* MakeDefault() {
  // Allocated on GlobalHeap; a failed allocation returns null, and the instance then runs with no
  // render filter.
  auto* filter = new (GlobalHeap) Render::Filter(Render::Filter::Type_Glow);
  if (!filter) return nullptr;
  // Mode starts as the kind value 2; the inner and knockout setters change its flag bits.
  filter->Mode = Render::Filter::Type_Glow;
  // The blur is kept in twentieths of a pixel: 120 reads back as 6, the script default.
  filter->BlurX = filter->BlurY = 120;
  filter->Strength = 2;
  // The alpha byte is 0xFF and the colour 0xFF0000, which read back as alpha 1 and red.
  filter->Color = 0xFFFF0000u;
  return filter;
}

class GlowFilterInstance : public BitmapFilterInstance {
 public:
  // Starts from MakeDefault's filter, so any parameter the script leaves out keeps its default.
  explicit GlowFilterInstance(InstanceTraits* traits) : BitmapFilterInstance(traits, MakeDefault()) {}
  void AS3Constructor(unsigned argc, const Value* argv) override {
    VM& vm = GetVM();
    // More arguments than parameters raises error 1063 before anything is stored.
    if (argc > std::size(kFields)) {
      vm.ThrowArgumentError(VM::Error(vm, 1063));
      return;
    }
    Render::Filter* filter = GetFilter();
    // With no render filter (failed allocation) nothing is stored. Otherwise the loop stops at the
    // first argument whose store fails, leaving the earlier fields set and the later ones at their
    // defaults.
    for (unsigned i = 0; filter && i < argc; ++i) {
      if (!StoreArgument(*filter, argv[i], kArgTypes[i], *kFields[i])) return;
    }
  }
};

// The clone copies every field through kFields, so it goes through the same conversions as the
// script setters.
void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  CloneThrough(vm, thisValue, result, kFields, std::size(kFields));
}

// Slot 0 of each list types the result. The setter lists leave it null and type their single value
// in slot 1.
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kNumberArg[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kIntResult[1] = {&kIntType};
const ClassTypeRecord* const kIntArg[2] = {nullptr, &kIntType};
const ClassTypeRecord* const kUIntResult[1] = {&kUIntType};
const ClassTypeRecord* const kUIntArg[2] = {nullptr, &kUIntType};
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kBooleanArg[2] = {nullptr, &kBooleanType};
const ClassTypeRecord* const kFilterResult[1] = {&kBitmapFilterType};
// One packed word for all getters and one for all setters, shared by every property entry below.
constexpr uint32_t kGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

// Entries are listed by name, each getter before its setter, with clone last; kGlowFilterType
// takes its method count from this array's size.
const MethodThunkEntry kMethods[] = {
    {&Getter<kAlpha>, kNumberResult, "alpha", nullptr, kGet, nullptr},
    {&Setter<kAlpha>, kNumberArg, "alpha", nullptr, kSet, nullptr},
    {&Getter<kBlurX>, kNumberResult, "blurX", nullptr, kGet, nullptr},
    {&Setter<kBlurX>, kNumberArg, "blurX", nullptr, kSet, nullptr},
    {&Getter<kBlurY>, kNumberResult, "blurY", nullptr, kGet, nullptr},
    {&Setter<kBlurY>, kNumberArg, "blurY", nullptr, kSet, nullptr},
    {&Getter<kColor>, kUIntResult, "color", nullptr, kGet, nullptr},
    {&Setter<kColor>, kUIntArg, "color", nullptr, kSet, nullptr},
    {&Getter<kInner>, kBooleanResult, "inner", nullptr, kGet, nullptr},
    {&Setter<kInner>, kBooleanArg, "inner", nullptr, kSet, nullptr},
    {&Getter<kKnockout>, kBooleanResult, "knockout", nullptr, kGet, nullptr},
    {&Setter<kKnockout>, kBooleanArg, "knockout", nullptr, kSet, nullptr},
    {&Getter<kQuality>, kIntResult, "quality", nullptr, kGet, nullptr},
    {&Setter<kQuality>, kIntArg, "quality", nullptr, kSet, nullptr},
    {&Getter<kStrength>, kNumberResult, "strength", nullptr, kGet, nullptr},
    {&Setter<kStrength>, kNumberArg, "strength", nullptr, kSet, nullptr},
    {&Clone, kFilterResult, "clone", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, 0), nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  // Builds the class with GlowFilterInstance as the native instance type and kGlowFilterClassInfo
  // as its description.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<GlowFilterInstance>>(out, vm, kGlowFilterClassInfo, 0);
}

}  // namespace GlowFilterNatives

// Final and derived from BitmapFilter; the instance size must be that of GlowFilterInstance, the
// type the factory constructs.
const ClassTypeRecord kGlowFilterType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                         sizeof(GlowFilterNatives::GlowFilterInstance),
                                         0,
                                         0,
                                         uint16_t(std::size(GlowFilterNatives::kMethods)),
                                         0,
                                         "GlowFilter",
                                         "flash.filters",
                                         &kBitmapFilterType,
                                         kNoInterfaces};
// Ties the type record to its factory and its method table.
const ClassInfoRecord kGlowFilterClassInfo = {&kGlowFilterType, &GlowFilterNatives::Factory, nullptr, nullptr,
                                              GlowFilterNatives::kMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
