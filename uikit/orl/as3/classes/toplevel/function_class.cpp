#include "uikit/orl/as3/classes/toplevel/function_class.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

void FunctionObject::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  if (!callable_.IsWeak()) Value::VisitChild(collector, callable_, visit);
  for (size_t i = 0; i < scopes_.GetSize(); ++i) {
    if (!scopes_[i].IsWeak()) Value::VisitChild(collector, scopes_[i], visit);
  }
}

void FunctionObject::Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  if (callable_.IsUndefined()) {
    result.SetUndefined();
    return;
  }
  GetVM().ExecuteValue(callable_, thisValue, result, argc, argv);
}

// call(thisArg, ...arguments): the callable in this runs with the first argument as its this.
void FunctionCall(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  const Value self = argc ? argv[0] : Value();
  vm.ExecuteValue(thisValue, self, result, argc ? argc - 1 : 0, argc ? argv + 1 : argv);
}

namespace {

const MethodThunkEntry kFunctionPrototype[] = {
    {&FunctionCall, kUntypedArgs, "call", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};

}  // namespace

void FunctionClass::InitPrototype(Object* prototype) {
  for (const MethodThunkEntry& entry : kFunctionPrototype) AddPrototypeFunction(*prototype, entry);
  Class::InitPrototype(prototype);
}

InstanceTraits* MakeFunctionTraits(VM& vm) {
  auto* traits = NewOnVMHeap<NativeInstanceTraits<FunctionObject>>(vm, StatMV_VM_InstanceTraits_Mem, vm, kFunctionClassInfo);
  if (!traits) return nullptr;
  traits->SetTypeCode(Traits::Type_Function);
  if (!traits->IsComplete()) {
    traits->Release();
    return nullptr;
  }
  return traits;
}

}  // namespace Calyxa::Orl::AS3
