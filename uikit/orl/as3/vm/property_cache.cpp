#include "uikit/orl/as3/vm/property_cache.h"

#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// Objects whose reads go through their own operation whatever their traits declare, and the global
// object, whose own slots have the last word over its traits.
bool SkipsTraits(uint32_t type) {
  return type == Traits::Type_Dictionary || type == Traits::Type_XML || type == Traits::Type_XMLList;
}

}  // namespace

uint64_t FindCachedBinding(const uint64_t* cache, const Traits* traits) {
  const uint64_t key = reinterpret_cast<uint64_t>(traits);
  if (!key) return 0;
  return cache[0] == key ? cache[1] : cache[2] == key ? cache[3] : 0;
}

void FillPropertyCache(uint64_t* cache, WordCode* code, Traits* traits, uint64_t index) {
  const int entry = cache[0] == 0 ? 0 : cache[2] == 0 ? 2 : -1;
  if (entry < 0 || !code) return;
  try {
    code->cachedTraits.emplace_back();
  } catch (const std::bad_alloc&) {
    return;  // the read still happens, uncached
  }
  code->cachedTraits.back().SetRaw(traits);
  cache[entry] = reinterpret_cast<uint64_t>(traits);
  cache[entry + 1] = index + 1;
}

bool ReadCachedProperty(VM& vm, const uint64_t* cache, Value& object) {
  if (!object.IsObject()) return false;
  Object* holder = object.GetObject();
  if (!holder) return false;
  Traits* traits = holder->GetTraits();
  const uint64_t key = reinterpret_cast<uint64_t>(traits);
  const uint64_t* entry = cache[0] == key ? cache : cache[2] == key ? cache + 2 : nullptr;
  if (!entry) return false;
  SlotInfo* slot = traits->GetSlotInfo(entry[1] - 1);
  Value result;
  if (!slot || !slot->GetValue(vm, result, object)) {
    if (!vm.IsExceptionPending() && !traits->IsDynamic()) vm.ThrowReferenceError(VM::Error(vm, 1069));
  }
  object.Swap(result);
  return true;
}

void GetPropertyCached(VM& vm, uint64_t* cache, WordCode* code, Value& object, const Multiname& name, bool fixedName) {
  Value result;
  bool ok = false;
  Object* holder = object.IsObject() ? object.GetObject() : nullptr;
  Traits* traits = holder ? holder->GetTraits() : nullptr;
  SlotInfo* slot = nullptr;
  if (traits && !SkipsTraits(traits->GetTypeCode())) {
    uint64_t index = 0;
    slot = traits->FindSlot(name, &index, holder);
    if (slot) {
      if (fixedName && traits->GetTypeCode() != Traits::Type_Global) FillPropertyCache(cache, code, traits, index);
      ok = slot->GetValue(vm, result, object) && !vm.IsExceptionPending();
    } else if (vm.IsExceptionPending()) {
      return;
    }
  }
  if (!slot) vm.GetPropertyOfValue(ok, object, name, result);
  if (!ok && !vm.IsExceptionPending()) {
    const Traits* own = vm.GetInstanceTraitsOfValue(object);
    // A primitive has no dynamic properties of its own: what its class does not give is an error.
    if (object.IsPrimitive() || (own && !own->IsDynamic())) vm.ThrowReferenceError(VM::Error(vm, 1069));
  }
  object.Swap(result);
}

}  // namespace Calyxa::Orl::AS3
