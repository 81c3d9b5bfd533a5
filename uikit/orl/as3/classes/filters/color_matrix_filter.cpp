// flash.filters.ColorMatrixFilter: the handle of a colour-matrix render filter (kind 8), a 4 x 5
// matrix over red, green, blue and alpha whose fifth column is an offset in 0..255.

#include "uikit/orl/as3/classes/filters/filter_natives.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"

#include <algorithm>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace ColorMatrixFilterNatives {

using namespace FilterNatives;

constexpr uint32_t kElements = 20;

// The identity (the render filter's own start).
Render::Filter* MakeDefault() {
  auto* filter = new (GlobalHeap) Render::Filter(Render::Filter::Type_ColorMatrix);
  if (filter) filter->Mode = Render::Filter::Type_ColorMatrix;
  return filter;
}

// Element 5r + c: the multiplier (r, c) for c below 4, the row's offset x 255 for c = 4.
void GetMatrix(VM& vm, BitmapFilterInstance& o, Value& v) {
  const Render::Filter& f = *o.GetFilter();
  GcPtr<Object> made;
  vm.MakeArray(made);
  auto* array = made ? dynamic_cast<ArrayInstance*>(made.Get()) : nullptr;
  if (!array) return;
  for (uint32_t i = 0; i < kElements; ++i) {
    const uint32_t r = i / 5, c = i % 5;
    const Value element(c == 4 ? double(f.ColorMatrix[16 + r]) * 255 : double(f.ColorMatrix[r * 4 + c]));
    if (!array->Append(element)) {
      vm.RaiseMemoryError();
      return;
    }
  }
  v.AssignObject(array);
}

// Reads the first 20 elements at most (a sparse array may claim four billion); a shorter array
// changes only the entries it reaches, and a failing conversion keeps those stored before it.
void SetMatrix(VM&, BitmapFilterInstance& o, const Value& v) {
  const ArrayInstance* array = AsArray(v);
  if (!array) return;
  Render::Filter& f = *o.GetFilter();
  const uint32_t count = std::min(array->GetLength(), kElements);
  for (uint32_t i = 0; i < count; ++i) {
    double number = 0;
    // The array is read again for every element: a valueOf may have shortened it.
    if (!array->At(i).ToNumber(number)) return;
    const uint32_t r = i / 5, c = i % 5;
    if (c == 4) {
      f.ColorMatrix[16 + r] = NarrowToFloat(number) / 255.0f;
    } else {
      f.ColorMatrix[r * 4 + c] = NarrowToFloat(number);
    }
  }
}

constexpr Field kMatrix{&GetMatrix, &SetMatrix};
constexpr const Field* kCloned[] = {&kMatrix};

class ColorMatrixInstance : public BitmapFilterInstance {
 public:
  explicit ColorMatrixInstance(InstanceTraits* traits) : BitmapFilterInstance(traits, MakeDefault()) {}
  // An Array argument is the matrix; any other keeps the identity.
  void AS3Constructor(unsigned argc, const Value* argv) override {
    VM& vm = GetVM();
    if (argc > 1) {
      vm.ThrowArgumentError(VM::Error(vm, 1063));
      return;
    }
    if (argc == 1 && GetFilter() && AsArray(argv[0])) SetMatrix(vm, *this, argv[0]);
  }
};

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  CloneThrough(vm, thisValue, result, kCloned, std::size(kCloned));
}

const MethodThunkEntry kMethods[] = {
    CALYXA_FILTER_PROPERTY("matrix", kMatrix, kArrayType),
    {&Clone, kResultOf<kBitmapFilterType>, "clone", nullptr, kCloneWord, nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ColorMatrixInstance>>(out, vm, kColorMatrixFilterClassInfo, 0);
}

}  // namespace ColorMatrixFilterNatives

const ClassTypeRecord kColorMatrixFilterType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                                sizeof(ColorMatrixFilterNatives::ColorMatrixInstance),
                                                0,
                                                0,
                                                uint16_t(std::size(ColorMatrixFilterNatives::kMethods)),
                                                0,
                                                "ColorMatrixFilter",
                                                "flash.filters",
                                                &kBitmapFilterType,
                                                kNoInterfaces};
const ClassInfoRecord kColorMatrixFilterClassInfo = {&kColorMatrixFilterType, &ColorMatrixFilterNatives::Factory, nullptr, nullptr,
                                                     ColorMatrixFilterNatives::kMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
