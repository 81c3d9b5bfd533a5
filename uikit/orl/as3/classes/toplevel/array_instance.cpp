#include "uikit/orl/as3/classes/toplevel/array_instance.h"

#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

namespace {

// 2^32 - 1 elements at most, as the language's array length is an unsigned 32-bit count.
constexpr size_t kMaxLength = 0xFFFFFFFFu;
constexpr uint32_t kMaxGap = 1u << 16;

bool ElementIndex(const Multiname& name, uint32_t& index) {
  return !name.IsAttribute() && name.GetName().ToStrictArrayIndex(index) && index != 0xFFFFFFFFu;
}

}  // namespace

void ArrayInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  for (size_t i = 0; i < elements_.GetSize(); ++i) {
    if (!elements_[i].IsWeak()) Value::VisitChild(collector, elements_[i], visit);
  }
}

bool ArrayInstance::Append(const Value& v) {
  if (elements_.GetSize() >= kMaxLength) return false;
  return elements_.PushBack(v);
}

bool ArrayInstance::AppendMoved(Value& v) {
  if (elements_.GetSize() >= kMaxLength || !elements_.Resize(elements_.GetSize() + 1)) return false;
  elements_[elements_.GetSize() - 1].Swap(v);
  return true;
}

bool ArrayInstance::GetProperty(const Multiname& name, Value& out) {
  uint32_t index = 0;
  if (ElementIndex(name, index) && index < elements_.GetSize()) {
    out.Assign(elements_[index]);
    return true;
  }
  return Instance::GetProperty(name, out);
}

bool ArrayInstance::SetProperty(const Multiname& name, const Value& value) {
  uint32_t index = 0;
  if (!ElementIndex(name, index)) return Instance::SetProperty(name, value);
  // Dense storage: an index a little past the end fills the gap with undefined; one far past it
  // stays a named property, so that a script cannot make the array allocate billions of values.
  if (index >= elements_.GetSize() && index - elements_.GetSize() > kMaxGap) return Instance::SetProperty(name, value);
  if (index >= elements_.GetSize() && !elements_.Resize(size_t(index) + 1)) {
    VM& vm = GetVM();
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return false;
  }
  elements_[index].Assign(value);
  return true;
}

ArrayInstance* AsArray(const Value& v) {
  if (!v.IsObject() || !v.GetObject()) return nullptr;
  Object* object = v.GetObject();
  const Traits* traits = object->GetTraits();
  if (traits->GetTypeCode() != Traits::Type_Array || traits->IsClassTraits()) return nullptr;
  return dynamic_cast<ArrayInstance*>(object);
}

}  // namespace Calyxa::Orl::AS3
