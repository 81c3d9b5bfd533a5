// flash.filters.BlurFilter: the handle of a blur render filter (kind 0).

#include "uikit/orl/as3/classes/filters/filter_natives.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace BlurFilterNatives {

using namespace FilterNatives;

// Kind and mode 0, one pass, 4 x 4 pixels.
Render::Filter* MakeDefault() {
  auto* filter = new (GlobalHeap) Render::Filter(Render::Filter::Type_Blur);
  if (filter) filter->BlurX = filter->BlurY = 80;
  return filter;
}

class BlurFilterInstance : public BitmapFilterInstance {
 public:
  explicit BlurFilterInstance(InstanceTraits* traits) : BitmapFilterInstance(traits, MakeDefault()) {}
  // blurX, blurY, quality; the quality keeps the low 16 bits of its int, signed.
  void AS3Constructor(unsigned argc, const Value* argv) override {
    VM& vm = GetVM();
    Render::Filter* filter = GetFilter();
    if (argc > 3) {
      vm.ThrowArgumentError(VM::Error(vm, 1063));
      return;
    }
    if (!filter) return;
    const Field blurX{&GetBlurX, &SetBlurX}, blurY{&GetBlurY, &SetBlurY};
    if (argc > 0 && !StoreArgument(*filter, argv[0], Arg_Number, blurX)) return;
    if (argc > 1 && !StoreArgument(*filter, argv[1], Arg_Number, blurY)) return;
    int32_t quality = 0;
    if (argc > 2 && argv[2].ToInt32(quality)) filter->Passes = FilterUnits::Quality(int16_t(uint16_t(quality)));
  }
};

constexpr Field kBlurX{&GetBlurX, &SetBlurX};
constexpr Field kBlurY{&GetBlurY, &SetBlurY};
constexpr Field kQuality{&GetQuality, &SetQuality};
constexpr const Field* kCloned[] = {&kBlurX, &kBlurY, &kQuality};

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  CloneThrough(vm, thisValue, result, kCloned, std::size(kCloned));
}

const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kNumberArg[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kIntResult[1] = {&kIntType};
const ClassTypeRecord* const kIntArg[2] = {nullptr, &kIntType};
const ClassTypeRecord* const kFilterResult[1] = {&kBitmapFilterType};
constexpr uint32_t kGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

const MethodThunkEntry kMethods[] = {
    {&Getter<kBlurX>, kNumberResult, "blurX", nullptr, kGet, nullptr},
    {&Setter<kBlurX>, kNumberArg, "blurX", nullptr, kSet, nullptr},
    {&Getter<kBlurY>, kNumberResult, "blurY", nullptr, kGet, nullptr},
    {&Setter<kBlurY>, kNumberArg, "blurY", nullptr, kSet, nullptr},
    {&Getter<kQuality>, kIntResult, "quality", nullptr, kGet, nullptr},
    {&Setter<kQuality>, kIntArg, "quality", nullptr, kSet, nullptr},
    {&Clone, kFilterResult, "clone", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, 0), nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<BlurFilterInstance>>(out, vm, kBlurFilterClassInfo, 0);
}

}  // namespace BlurFilterNatives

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
