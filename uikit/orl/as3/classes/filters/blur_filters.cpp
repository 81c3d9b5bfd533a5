// flash.filters.BlurFilter: the handle of a blur render filter (kind 0).

#include "uikit/orl/as3/classes/filters/filter_natives.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace BlurFilterNatives {

using namespace FilterNatives;

// Kind and mode 0, one pass, 4 x 4 pixels.
Render::Filter* MakeDefault() {
  auto* filter = new (GlobalHeap) Render::Filter(Render::Filter::Type_Blur);
  // 80 twips is 4 pixels at 20 twips per pixel; a failed allocation returns null and leaves the
  // instance without a render filter.
  if (filter) filter->BlurX = filter->BlurY = 80;
  return filter;
}

class BlurFilterInstance : public BitmapFilterInstance {
 public:
  // The default filter exists before AS3Constructor runs, so the script constructor only
  // overwrites its fields.
  explicit BlurFilterInstance(InstanceTraits* traits) : BitmapFilterInstance(traits, MakeDefault()) {}
  // blurX, blurY, quality; the quality keeps the low 16 bits of its int, signed.
  void AS3Constructor(unsigned argc, const Value* argv) override {
    VM& vm = GetVM();
    // More than three arguments throws before anything is converted or stored.
    if (argc > 3) {
      vm.ThrowArgumentError(VM::Error(vm, 1063));
      return;
    }
    // Missing arguments default to 4, 4 and 1, the same values the default filter already holds.
    Value blurX(4.0), blurY(4.0);
    int32_t quality = 1;
    if (argc > 0 && !ConvertArgument(vm, argv[0], Arg_Number, blurX)) return;
    if (argc > 1 && !ConvertArgument(vm, argv[1], Arg_Number, blurY)) return;
    // Every conversion runs before any field is written, so a failing one returns with its
    // exception pending and leaves the filter unchanged.
    if (argc > 2 && !argv[2].ToInt32(quality)) return;
    Render::Filter* filter = GetFilter();
    if (!filter) return;
    SetBlurX(*filter, blurX);
    SetBlurY(*filter, blurY);
    // The low 16 bits are read as signed: 65537 becomes 1 pass, and 65535 becomes -1, which
    // Quality turns into 15.
    filter->Passes = FilterUnits::Quality(int16_t(uint16_t(uint32_t(quality))));
  }
};

// The properties clone copies into the new object, in this order.
constexpr const Field* kCloned[] = {&kBlurX, &kBlurY, &kQuality};

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  CloneThrough(vm, thisValue, result, kCloned, std::size(kCloned));
}

const MethodThunkEntry kMethods[] = {
    CALYXA_FILTER_PROPERTY("blurX", kBlurX, kNumberType),
    CALYXA_FILTER_PROPERTY("blurY", kBlurY, kNumberType),
    CALYXA_FILTER_PROPERTY("quality", kQuality, kIntType),
    {&Clone, kResultOf<kBitmapFilterType>, "clone", nullptr, kCloneWord, nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<BlurFilterInstance>>(out, vm, kBlurFilterClassInfo, 0);
}

}  // namespace BlurFilterNatives

// Final, so scripts cannot derive from BlurFilter. The method count comes from kMethods, so the
// record follows the table when entries are added.
const ClassTypeRecord kBlurFilterType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                         sizeof(BlurFilterNatives::BlurFilterInstance),
                                         0,
                                         0,
                                         uint16_t(std::size(BlurFilterNatives::kMethods)),
                                         0,
                                         "BlurFilter",
                                         "flash.filters",
                                         &kBitmapFilterType,
                                         kNoInterfaces};
const ClassInfoRecord kBlurFilterClassInfo = {&kBlurFilterType, &BlurFilterNatives::Factory, nullptr, nullptr,
                                              BlurFilterNatives::kMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
