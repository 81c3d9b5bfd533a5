#include "uikit/orl/as3/classes/utils/dictionary.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/prop_ref.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// Keys of these kinds refer to a collected object, so a weak table holds them weakly.
bool CanBeWeak(const Value& key) {
  switch (key.GetKind()) {
    case Value::Kind_Object:
      return key.GetObject() != nullptr;
    case Value::Kind_Namespace:
    case Value::Kind_ThunkClosure:
    case Value::Kind_VTableIndClosure:
      return true;
    default:
      return false;
  }
}

GcPtr<ClassTraits>& DictionaryFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<DictionaryInstance>>(out, vm, kDictionaryClassInfo,
                                                                                       Traits::Type_Dictionary);
}

}  // namespace

void DictionaryInstance::NormalizeKey(const Value& key, Value& out) {
  double number = 0;
  switch (key.GetKind()) {
    case Value::Kind_Int:
    case Value::Kind_UInt:
      key.ToNumber(number);
      out.SetNumber(number);
      return;
    case Value::Kind_Number:
      // +0 and -0 are one key, and must hash alike.
      out.SetNumber(key.AsNumber() == 0 ? 0.0 : key.AsNumber());
      return;
    case Value::Kind_String:
      if (!key.IsNullString() && IntegralNumberFromText(key.GetStringNode(), number)) {
        out.SetNumber(number);
        return;
      }
      break;
    default:
      break;
  }
  out = Value::CopyAsStrong(key);
}

bool DictionaryInstance::IsLive(size_t slot) const {
  if (table_.GetSlot(slot).next == Table::kEmpty || IsTombstone(slot)) return false;
  const Value& key = table_.GetSlot(slot).key;
  return !key.IsWeak() || key.IsWeakRefAlive();
}

int64_t DictionaryInstance::FindSlot(const Value& normalKey) const { return table_.FindIndex(normalKey); }

void DictionaryInstance::Bury(size_t slot) {
  if (IsTombstone(slot)) return;
  if (tombstoneCount_ == 0) tombstones_.assign(table_.GetCapacity(), false);
  tombstones_[slot] = true;
  ++tombstoneCount_;
  auto& entry = table_.GetSlot(slot);
  // The key stays for its chain, but no longer keeps its object alive. Released last: a
  // destructor reached from here may look at this table again.
  Value old;
  old.Swap(entry.value);
  if (CanBeWeak(entry.key) && !entry.key.IsWeak()) entry.key.MakeWeak();
}

void DictionaryInstance::Compact(bool dropGoneKeys) {
  // Removal moves entries between slots: collect the keys first. Every key is in the table once,
  // so removing by key removes that entry.
  std::vector<Value> doomed;
  for (size_t i = 0; i < table_.GetCapacity(); ++i) {
    if (table_.GetSlot(i).next == Table::kEmpty) continue;
    if (IsTombstone(i) || (dropGoneKeys && !IsLive(i))) doomed.push_back(table_.GetSlot(i).key);
  }
  tombstones_.clear();
  tombstoneCount_ = 0;
  for (const Value& key : doomed) table_.Remove(key);
}

Value* DictionaryInstance::Find(const Value& key) {
  Value normal;
  NormalizeKey(key, normal);
  const int64_t slot = FindSlot(normal);
  if (slot < 0) return nullptr;
  if (!IsLive(size_t(slot))) {
    // A gone key whose address a new object now has: the entry is stale.
    Bury(size_t(slot));
    return nullptr;
  }
  return &table_.GetSlot(size_t(slot)).value;
}

bool DictionaryInstance::Store(const Value& key, const Value& value) {
  // The value may live in this very table, which the insertion may move.
  const Value held(value);
  Value normal;
  NormalizeKey(key, normal);
  if (weakKeys_ && CanBeWeak(normal)) normal.MakeWeak();
  const int64_t slot = FindSlot(normal);
  if (slot >= 0) {
    auto& entry = table_.GetSlot(size_t(slot));
    if (!IsLive(size_t(slot))) {
      // A deleted key back again, or a new object at a gone key's address: the entry comes back
      // to life where it stands, holding the new key.
      if (IsTombstone(size_t(slot))) {
        tombstones_[size_t(slot)] = false;
        --tombstoneCount_;
      }
      entry.key = normal;
    }
    entry.value = held;
    return true;
  }
  // Gone keys make room before the table grows for the new one.
  const bool nearlyFull = (table_.GetSize() + 1) * 5 > table_.GetCapacity() * 4;
  if (tombstoneCount_ > 0 || (weakKeys_ && nearlyFull)) Compact(weakKeys_ != 0);
  return table_.Add(normal, held);
}

bool DictionaryInstance::Remove(const Value& key) {
  Value normal;
  NormalizeKey(key, normal);
  const int64_t slot = FindSlot(normal);
  if (slot < 0) return false;
  const bool live = IsLive(size_t(slot));
  Bury(size_t(slot));
  return live;
}

bool DictionaryInstance::IsMember(const Multiname& name) {
  // Only a String can name a declared member; other keys are never converted to look.
  if (!name.GetName().IsString()) return false;
  uint64_t index = 0;
  return GetTraits()->FindSlot(name, &index, this) != nullptr;
}

bool DictionaryInstance::GetProperty(const Multiname& name, Value& out) {
  if (IsMember(name)) return ObjectInstance::GetProperty(name, out);
  if (!name.ContainsNamespace(*GetVM().GetPublicNamespace())) return false;
  const Value* found = Find(name.GetName());
  if (!found) return false;
  out.Assign(*found);
  return true;
}

bool DictionaryInstance::SetProperty(const Multiname& name, const Value& value) {
  if (IsMember(name)) return ObjectInstance::SetProperty(name, value);
  if (SetDynamicProperty(name.GetName(), value, 0)) return true;
  GetVM().RaiseMemoryError();
  return false;
}

bool DictionaryInstance::SetDynamicProperty(const Value& key, const Value& value, uint32_t) { return Store(key, value); }

bool DictionaryInstance::HasProperty(const Multiname& name, bool ownOnly) {
  if (IsMember(name)) return ObjectInstance::HasProperty(name, ownOnly);
  return name.ContainsNamespace(*GetVM().GetPublicNamespace()) && Find(name.GetName());
}

bool DictionaryInstance::DeleteProperty(const Multiname& name) {
  return name.ContainsNamespace(*GetVM().GetPublicNamespace()) && Remove(name.GetName());
}

void DictionaryInstance::FindDynamicProperty(PropRef& out, const Multiname& name) {
  if (Value* found = Find(name.GetName())) out.SetDynamic(found, BorrowedObjectValue(this).Get());
}

uint32_t DictionaryInstance::GetNextIndex(uint32_t index) {
  for (size_t i = index; i < table_.GetCapacity(); ++i) {
    if (IsLive(i)) return uint32_t(i + 1);
  }
  return 0;
}

void DictionaryInstance::GetNameValueAt(uint32_t index, Value& out) {
  if (index == 0 || index > table_.GetCapacity() || table_.GetSlot(index - 1).next == Table::kEmpty || IsTombstone(index - 1)) {
    out.SetUndefined();
    return;
  }
  // A weak key comes out strong, or undefined once its object is gone.
  out = Value::CopyAsStrong(table_.GetSlot(index - 1).key);
}

ASString DictionaryInstance::GetNameAt(uint32_t index) {
  VM& vm = GetVM();
  Value key;
  GetNameValueAt(index, key);
  ASString text = vm.GetBuiltin(0);
  if (!key.ToString(text)) text = vm.GetBuiltin(0);
  return text;
}

void DictionaryInstance::GetValueAt(uint32_t index, Value& out) {
  if (index == 0 || index > table_.GetCapacity() || table_.GetSlot(index - 1).next == Table::kEmpty || IsTombstone(index - 1)) {
    out.SetUndefined();
    return;
  }
  out.Assign(table_.GetSlot(index - 1).value);
}

void DictionaryInstance::AS3Constructor(unsigned argc, const Value* argv) { weakKeys_ = argc > 0 && argv[0].ToBoolean() ? 1 : 0; }

void DictionaryInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  for (size_t i = 0; i < table_.GetCapacity(); ++i) {
    const auto& entry = table_.GetSlot(i);
    if (entry.next == Table::kEmpty) continue;
    // The table holds its values and its strong keys; weak keys are not its to visit.
    if (!entry.key.IsWeak()) Value::VisitChild(collector, const_cast<Value&>(entry.key), visit);
    Value::VisitChild(collector, const_cast<Value&>(entry.value), visit);
  }
}

const ClassTypeRecord kDictionaryType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic,
                                         sizeof(DictionaryInstance), 0, 0, 0, 0, "Dictionary", "flash.utils", &kObjectType,
                                         kNoInterfaces};
const ClassInfoRecord kDictionaryClassInfo = {&kDictionaryType, &DictionaryFactory, nullptr, nullptr, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
