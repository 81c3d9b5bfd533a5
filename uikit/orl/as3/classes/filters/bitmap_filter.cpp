/*
 * Binds script filter objects to counted render filters: each instance holds at most one
 * reference, SetFilter swaps it, and AsBitmapFilter recovers an instance from a script value.
 * MakeFilterSet walks a script Array and keeps only elements that are filter objects of a working
 * class with a render filter, adding a clone of each to a new set on the VM heap. FilterSetToArray
 * goes the other way. It builds each element through its class's script constructor, then replaces
 * that default render filter with a clone of the stored one. So a set and an array never share a
 * render filter.
 */
#include "uikit/orl/as3/classes/filters/bitmap_filter.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/geom/script_units.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

// Releasing through SetFilter drops the single reference the instance holds, and does nothing when
// it holds none.
BitmapFilterInstance::~BitmapFilterInstance() { SetFilter(nullptr); }

void BitmapFilterInstance::SetFilter(Render::Filter* filter) {
  // The new reference is taken before the old one is released, so passing the filter already held
  // cannot free it midway.
  if (filter) filter->AddRef();
  if (filter_) filter_->Release();
  filter_ = filter;
}

BitmapFilterInstance* AsBitmapFilter(const Value& value) {
  // The dynamic_cast gives null for an object of any other class, and a null object gives null
  // without a cast.
  return value.IsObject() && value.GetObject() ? dynamic_cast<BitmapFilterInstance*>(value.GetObject()) : nullptr;
}

// SaturatingTrunc keeps an out-of-range product from overflowing the conversion, and only the low
// byte is kept: 1.5 gives trunc(382.5) = 382, whose low byte is 126.
uint8_t FilterUnits::AlphaByte(double alpha) { return uint8_t(SaturatingTrunc<int64_t>(alpha * 255) & 0xFF); }

namespace {

// The unqualified class names that stand for a working filter, compared exactly.
const char* const kWorkingNames[] = {"GlowFilter",         "BevelFilter",         "DropShadowFilter",  "BlurFilter",
                                     "GradientGlowFilter", "GradientBevelFilter", "ColorMatrixFilter", "DisplacementMapFilter"};

// Only the object's own traits name is compared, so an object whose traits carry another name does
// not count as working, even if it derives from one of these classes.
bool IsWorkingFilterClass(const Object& object) {
  const ASString name = object.GetTraits()->GetName();
  for (const char* working : kWorkingNames) {
    // The lengths are checked first because memcmp runs over the ASString's size rather than
    // stopping at a terminator.
    if (std::strlen(working) == name.GetSize() && std::memcmp(working, name.ToCStr(), name.GetSize()) == 0) return true;
  }
  return false;
}

// The class that makes script objects back from a render filter of that kind, or null.
const char* QualifiedNameOfKind(int32_t kind) {
  switch (kind) {
    case Render::Filter::Type_Blur:
      return "flash.filters.BlurFilter";
    case Render::Filter::Type_DropShadow:
      return "flash.filters.DropShadowFilter";
    case Render::Filter::Type_Glow:
      return "flash.filters.GlowFilter";
    case Render::Filter::Type_Bevel:
      return "flash.filters.BevelFilter";
    case Render::Filter::Type_GradientGlow:
      return "flash.filters.GradientGlowFilter";
    case Render::Filter::Type_GradientBevel:
      return "flash.filters.GradientBevelFilter";
    case Render::Filter::Type_ColorMatrix:
      return "flash.filters.ColorMatrixFilter";
    case Render::Filter::Type_DisplacementMap:
      return "flash.filters.DisplacementMapFilter";
    default:
      return nullptr;
  }
}

}  // namespace

Render::FilterSet* MakeFilterSet(VM& vm, const Value& array) {
  // The set comes from the VM heap with one reference, which either goes to the caller or is
  // released on a failure below.
  Render::FilterSet* set = new (vm.GetHeap()) Render::FilterSet;
  if (!set) {
    vm.RaiseMemoryError();
    return nullptr;
  }
  const ArrayInstance* elements = AsArray(array);
  const uint32_t count = elements ? elements->GetLength() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    BitmapFilterInstance* object = AsBitmapFilter(elements->At(i));
    // Stub filters have no render filter and are skipped here, together with elements that are not
    // filter objects.
    if (!object || !object->GetFilter() || !IsWorkingFilterClass(*object)) continue;
    Render::Filter* clone = object->GetFilter()->Clone(vm.GetHeap());
    const bool added = clone && set->AddFilter(clone);
    // The clone's creation reference is released once it has been offered to the set; a failed
    // clone or add releases the partial set and leaves MemoryError pending.
    if (clone) clone->Release();
    if (!added) {
      set->Release();
      vm.RaiseMemoryError();
      return nullptr;
    }
  }
  return set;
}

bool FilterSetToArray(VM& vm, const Render::FilterSet* set, Value& out) {
  GcPtr<Object> made;
  // MakeArray may leave `made` empty, in which case this returns false without raising anything
  // itself.
  vm.MakeArray(made);
  auto* array = made ? dynamic_cast<ArrayInstance*>(made.Get()) : nullptr;
  if (!array) return false;
  const size_t count = set ? set->GetFilterCount() : 0;
  for (size_t i = 0; i < count; ++i) {
    const Render::Filter* filter = set->GetFilter(i);
    const char* name = filter ? QualifiedNameOfKind(filter->Type) : nullptr;
    Value element;
    // Each slot starts as null, so a kind without a script class still keeps its position in the
    // array.
    element.SetNull();
    if (name) {
      bool ok = false;
      GcPtr<Object> object;
      // The class is found by its qualified name and run with no arguments, so the instance first
      // gets its own default render filter, which SetFilter then replaces.
      vm.ConstructBuiltinInstance(ok, object, vm.MakeConstString(name), 0, nullptr);
      auto* instance = ok && object ? dynamic_cast<BitmapFilterInstance*>(object.Get()) : nullptr;
      if (instance) {
        // The clone is what keeps the new object from sharing the set's filter; a failed clone
        // leaves MemoryError pending and `out` untouched.
        Render::Filter* clone = filter->Clone(GlobalHeap);
        if (!clone) {
          vm.RaiseMemoryError();
          return false;
        }
        instance->SetFilter(clone);
        clone->Release();
        element.AssignObject(instance);
      }
    }
    // A failed append returns before `out` is assigned, so the partly filled array is never handed
    // out.
    if (!array->AppendMoved(element)) {
      vm.RaiseMemoryError();
      return false;
    }
  }
  out.AssignObject(array);
  return true;
}

}  // namespace Calyxa::Orl::AS3
