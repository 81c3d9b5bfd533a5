#include "uikit/orl/as3/vm/property_cache.h"

#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/call_frame.h"
#include "uikit/orl/as3/vm/dyn_attr_hash.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <new>
#include <typeinfo>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// Objects whose reads go through their own operation whatever their traits declare, and the global
// object, whose own slots have the last word over its traits.
bool SkipsTraits(uint32_t type) {
  return type == Traits::Type_Dictionary || type == Traits::Type_XML || type == Traits::Type_XMLList;
}

// An object of class Object itself, whose reads are Object's own (its C++ class overrides none).
bool IsPlainObject(VM& vm, Object* object) {
  return object->GetTraits() == vm.GetObjectInstanceTraits() && typeid(*object) == typeid(ObjectInstance);
}

// The name a plain object's dynamic table is searched by: a fixed public name's string node.
const ASStringNode* PlainDynamicName(VM& vm, const Multiname& name) {
  const uint32_t parts = Multiname::Flag_RuntimeName | Multiname::Flag_RuntimeNamespace | Multiname::Flag_UnresolvedTypeName;
  if (name.GetFlags() & parts) return nullptr;
  const Value& text = name.GetName();
  if (!text.IsString() || text.IsNullString() || name.IsAttribute()) return nullptr;
  return name.ContainsNamespace(*vm.GetPublicNamespace()) ? text.GetStringNode() : nullptr;
}

}  // namespace

bool ReadPlainDynamicProperty(VM& vm, const Multiname& name, Value& object) {
  Object* holder = object.IsObject() ? object.GetObject() : nullptr;
  if (!holder || !IsPlainObject(vm, holder)) return false;
  const ASStringNode* node = PlainDynamicName(vm, name);
  if (!node) return false;
  // A binding of Object's traits comes first; they usually have none at all.
  Traits* traits = holder->GetTraits();
  uint64_t index = 0;
  if (traits->GetSlots().GetSlotCount() != 0 && (traits->FindSlot(name, &index, holder) || vm.IsExceptionPending())) {
    return false;
  }
  const DynAttrHash* attrs = holder->GetDynamicAttrs();
  const int64_t entry = attrs->Find(node);
  if (entry < 0) return false;
  Value result(attrs->ValueAt(entry));
  if (result.IsWeak()) result.MakeStrong();
  object.Swap(result);
  return true;
}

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
  const uint64_t binding = FindCachedBinding(cache, traits);
  if (!binding) return false;
  SlotInfo* slot = traits->GetSlotInfo(binding - 1);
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

namespace {

// A scope entry that cannot come to show a name it lacks now: a plain entry shows the declared
// slots of its traits alone. A global object shows its dynamic properties too; it counts as well,
// since the definitions it holds are fixed once its scripts are loaded (the binding the translator
// makes of names defined by scripts). A with scope shows everything its object gains.
bool HoldsNoNewNames(const Value& v) {
  if (!v.IsObject() || v.IsWithScope()) return false;
  const Object* object = v.GetObject();
  return object && object->GetTraits();
}

}  // namespace

namespace {

// A scope chain that is not the owner's own (a function's, captured when it was made) is matched by
// its shape: per entry, the traits of a plain object, or a global object itself (which shows its
// dynamic properties too), marked by the low bit.
uint64_t ShapeWord(const Value& entry) {
  const Object* object = entry.GetObject();
  if (object->GetTraits()->GetTypeCode() == Traits::Type_Global) return reinterpret_cast<uint64_t>(object) | 1;
  return reinterpret_cast<uint64_t>(object->GetTraits());
}

bool ChainHasShape(const ValueArray* chain, const std::vector<uint64_t>& shape) {
  if (!chain || chain->GetSize() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const Value& entry = (*chain)[i];
    if (!entry.IsObject() || entry.IsWithScope() || !entry.GetObject() || ShapeWord(entry) != shape[i]) return false;
  }
  return true;
}

}  // namespace

namespace {

// How many times a global object gained a dynamic property. Global objects count as scope entries
// that show no new names (the search passes over them on the strength of their traits), which
// holds until one gains a dynamic property: then no entry filled before may answer.
uint32_t gGlobalNames = 0;

constexpr uint64_t kChainSizeMask = 0xFFFFFFFF;

}  // namespace

void NoteGlobalGainedName() { ++gGlobalNames; }

Object* FindCachedHolder(uint64_t* cache, const CallFrame& frame, const Value* scopes, size_t scopeCount) {
  if (uint32_t(cache[3] >> 32) != gGlobalNames) {
    // Emptied, so that the next search may fill it again.
    cache[0] = 0;
    return nullptr;
  }
  if (cache[1] != reinterpret_cast<uint64_t>(frame.owner)) return nullptr;
  if (cache[2] & 1) {
    if (!ChainHasShape(frame.scopeChain, *reinterpret_cast<const std::vector<uint64_t>*>(cache[2] & ~uint64_t(1)))) return nullptr;
  } else {
    if (cache[2] != reinterpret_cast<uint64_t>(frame.scopeChain)) return nullptr;
    if (frame.scopeChain && (cache[3] & kChainSizeMask) != frame.scopeChain->GetSize()) return nullptr;
  }
  if (scopeCount > kHolderCacheScopes || (scopeCount < kHolderCacheScopes && cache[4 + scopeCount])) return nullptr;
  for (size_t i = 0; i < scopeCount; ++i) {
    const Value& entry = scopes[i];
    if (!entry.IsObject() || entry.IsWithScope()) return nullptr;
    const Object* object = entry.GetObject();
    if (!object || reinterpret_cast<uint64_t>(object->GetTraits()) != cache[4 + i]) return nullptr;
  }
  if (cache[0] & 1) {
    const size_t entry = size_t(cache[0] >> 1);
    return entry < kHolderCacheScopes ? scopes[entry].GetObject() : (*frame.scopeChain)[entry - kHolderCacheScopes].GetObject();
  }
  return reinterpret_cast<Object*>(cache[0]);
}

bool FillHolderCache(uint64_t* cache, WordCode* code, const CallFrame& frame, const Multiname& name, const Value* scopes,
                     size_t scopeCount, const Value& holder, uint64_t* binding) {
  if (cache[0] || !code || !frame.owner) return false;
  const uint32_t parts = Multiname::Flag_RuntimeName | Multiname::Flag_RuntimeNamespace | Multiname::Flag_UnresolvedTypeName;
  if (name.GetFlags() & parts) return false;
  Object* object = holder.IsObject() ? holder.GetObject() : nullptr;
  if (!object || !object->GetTraits()) return false;
  uint64_t index = 0;
  if (!object->GetTraits()->FindSlot(name, &index, object)) return false;
  // The scope stack, searched from its innermost entry: plain entries, whose traits alone decide
  // what they show (a global object would show its dynamic properties). Those inside the holder
  // lacked the name and, with the same traits, lack it again; the holder, when it is one of them,
  // answers from its traits.
  if (scopeCount > kHolderCacheScopes) return false;
  Traits* scopeTraits[kHolderCacheScopes] = {};
  size_t holderEntry = scopeCount;
  for (size_t i = scopeCount; i-- > 0;) {
    if (!HoldsNoNewNames(scopes[i])) return false;
    scopeTraits[i] = scopes[i].GetObject()->GetTraits();
    if (scopeTraits[i]->GetTypeCode() == Traits::Type_Global) return false;
    if (holderEntry == scopeCount && scopes[i].GetObject() == object) holderEntry = i;
  }
  // The scope chain, searched from its innermost entry. The owner's own lives as long as the owner,
  // and so do its entries. Another (a function's) is matched by its shape at each hit; a holder
  // among its entries is taken from the running call's chain.
  const ValueArray* chain = frame.scopeChain;
  Traits* owner = static_cast<Traits*>(frame.owner);
  const bool ownChain = !chain || chain == owner->GetSavedScope();
  if (chain && holderEntry == scopeCount) {
    for (size_t i = chain->GetSize(); i-- > 0;) {
      const Value& entry = (*chain)[i];
      if (entry.IsObject() && entry.GetObject() == object) {
        if (!ownChain) holderEntry = kHolderCacheScopes + i;
        break;
      }
      if (!HoldsNoNewNames(entry)) return false;
    }
  }
  std::vector<uint64_t> shape;
  std::vector<GcObject*> kept = {holderEntry == scopeCount ? static_cast<GcObject*>(object) : nullptr, owner, scopeTraits[0],
                                 scopeTraits[1]};
  try {
    if (!ownChain) {
      for (size_t i = 0; i < chain->GetSize(); ++i) {
        const Value& entry = (*chain)[i];
        if (!entry.IsObject() || entry.IsWithScope() || !entry.GetObject()) return false;
        shape.push_back(ShapeWord(entry));
        Object* global = entry.GetObject();
        kept.push_back(shape.back() & 1 ? static_cast<GcObject*>(global) : static_cast<GcObject*>(global->GetTraits()));
      }
      code->chainShapes.push_back(std::move(shape));
    }
    code->cachedTraits.reserve(code->cachedTraits.size() + kept.size());
  } catch (const std::bad_alloc&) {
    return false;  // the search still happens, uncached
  }
  // A holder in the scope stack (or a function's chain) is taken from there at each hit: only the
  // traits are kept.
  for (GcObject* one : kept) {
    if (!one) continue;
    code->cachedTraits.emplace_back();
    code->cachedTraits.back().SetRaw(one);
  }
  cache[0] = holderEntry == scopeCount ? reinterpret_cast<uint64_t>(object) : uint64_t(holderEntry) * 2 + 1;
  cache[1] = reinterpret_cast<uint64_t>(owner);
  cache[2] = ownChain ? reinterpret_cast<uint64_t>(chain) : reinterpret_cast<uint64_t>(&code->chainShapes.back()) | 1;
  cache[3] = (chain ? chain->GetSize() : 0) | uint64_t(gGlobalNames) << 32;
  for (size_t i = 0; i < kHolderCacheScopes; ++i) cache[4 + i] = reinterpret_cast<uint64_t>(scopeTraits[i]);
  if (binding) *binding = index;
  return true;
}

}  // namespace Calyxa::Orl::AS3
