// The call and construct steps, and the operand handling that every step shares.

#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/interpreter_steps.h"
#include "uikit/orl/as3/vm/call_frame.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/prop_ref.h"
#include "uikit/orl/as3/vm/property_cache.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"

namespace Calyxa::Orl::AS3 {

VMAbcFile* StepContext::GetAbcFile() const { return frame ? frame->abcFile : nullptr; }

Traits* StepContext::GetDeclaringTraits() const { return frame ? static_cast<Traits*>(frame->owner) : nullptr; }

bool HasOperands(StepContext& cx, size_t n) {
  if (cx.Depth() >= n) return true;
  cx.vm.ThrowVerifyError(VM::Error(cx.vm, 1024));
  return false;
}

bool PushOperand(StepContext& cx, const Value& v) {
  if (cx.sp >= cx.end) {
    cx.vm.ThrowVerifyError(VM::Error(cx.vm, 1023));
    return false;
  }
  (cx.sp++)->Assign(v);
  return true;
}

bool PopArguments(StepContext& cx, uint32_t argc, ArgList& args) {
  if (!HasOperands(cx, argc)) return false;
  if (!args.Resize(argc)) {
    cx.vm.ThrowMemoryError(VM::Error(cx.vm, 1000));
    return false;
  }
  // Swapped with the list's undefined values: no count changes, and the vacated slots hold
  // nothing.
  Value* first = cx.sp - argc;
  Value* into = args.GetArgs();
  for (uint32_t i = 0; i < argc; ++i) into[i].Swap(first[i]);
  cx.sp = first;
  return true;
}

bool TakeMultiname(StepContext& cx, uint32_t index, Multiname& out) {
  VM& vm = cx.vm;
  VMAbcFile* file = cx.GetAbcFile();
  // The file keeps the multinames it made: a copy counts two references, where making one looks
  // its name and namespace up again.
  const Multiname* made = file ? file->GetMultiname(index) : nullptr;
  if (!made) {
    if (!vm.IsExceptionPending()) vm.ThrowVerifyError(VM::Error(vm, 1032));
    return false;
  }
  out = *made;
  const uint32_t flags = out.GetFlags();
  const size_t parts = ((flags & Multiname::Flag_RuntimeName) ? 1 : 0) + ((flags & Multiname::Flag_RuntimeNamespace) ? 1 : 0);
  if (!HasOperands(cx, parts)) return false;
  if (parts == 0 && !(flags & Multiname::Flag_UnresolvedTypeName)) return true;
  Value* top = cx.sp - 1;
  const bool ok = out.ReadRuntimeParts(vm, top);
  cx.sp = top + 1;
  return ok;
}

namespace {

bool IsPrimitiveReceiver(const Value& v) {
  switch (v.GetKind()) {
    case Value::Kind_Undefined:
    case Value::Kind_Boolean:
    case Value::Kind_Int:
    case Value::Kind_UInt:
    case Value::Kind_Number:
    case Value::Kind_String:
      return true;
    default:
      return false;
  }
}

bool IsDynamicValue(VM& vm, const Value& v) {
  const Traits* traits = vm.GetInstanceTraitsOfValue(v);
  return traits && traits->IsDynamic();
}

// A bytecode callee whose result goes to a temporary: its frame must not keep a pointer to it.
void ForgetPushedResult(VM& vm, size_t depthBefore) {
  if (vm.GetCallDepth() > depthBefore) vm.GetTopFrame()->result = nullptr;
}

// Common steps of the calls whose callee or receiver stays on top: the arguments popped, then
// the top checked for null and undefined. False when the step must stop.
bool PopArgumentsAndCheckTop(StepContext& cx, uint32_t argc, ArgList& args) {
  return PopArguments(cx, argc, args) && HasOperands(cx, 1) && !cx.vm.ThrowNullOrUndefinedError(cx.sp[-1]);
}

enum class PropCall { Keep, Lex, Void };

// The callee's binding in the receiver's own traits, through the instruction's cache when an entry
// names those traits; otherwise looked up, and a binding of the receiver's traits found by a fixed
// name is written into the cache. A hit gives exactly the binding the lookup would give: the
// lookup of a fixed name in the same traits finds the same one. A global object's traits can gain
// classes later, which could change what a name in several namespaces finds, so there only a name
// with one namespace is cached.
// own tells that the binding belongs to the receiver's own traits.
void FindCallee(VM& vm, PropRef& ref, const Value& receiver, const Multiname& name, uint64_t* cache, WordCode* code,
                bool& own) {
  own = false;
  Object* object = receiver.IsObject() ? receiver.GetObject() : nullptr;
  Traits* traits = object ? object->GetTraits() : nullptr;
  if (cache && traits) {
    const uint64_t binding = FindCachedBinding(cache, traits);
    if (SlotInfo* slot = binding ? traits->GetSlotInfo(binding - 1) : nullptr) {
      ref.SetSlot(slot, binding - 1, receiver);
      own = true;
      return;
    }
  }
  PropRef::FindOnValue(ref, vm, receiver, name, PropRef::Mode_MethodCall);
  if (!traits || vm.IsExceptionPending() || !ref.GetSlotInfo()) return;
  const Value& holder = ref.GetHolder();
  own = holder.IsObject() && holder.GetObject() == object && traits->GetSlotInfo(ref.GetSlotIndex()) == ref.GetSlotInfo();
  if (!cache || !own) return;
  const uint32_t parts = Multiname::Flag_RuntimeName | Multiname::Flag_RuntimeNamespace | Multiname::Flag_UnresolvedTypeName;
  if (name.GetFlags() & parts) return;
  if (traits->GetTypeCode() == Traits::Type_Global && !name.GetNamespace()) return;
  FillPropertyCache(cache, code, traits, ref.GetSlotIndex());
}

// The bytecode method that a method binding of the receiver's own traits names, entered straight
// from the receiver's method table: what reading the bound method and calling it does, without
// making the bound closure (the frame's callee stands for it; an arguments array binds it). False
// when the binding is no bytecode method, and the generic call must run.
bool EnterOwnMethod(VM& vm, const SlotInfo& trait, const Value& receiver, Value* result, ArgList& args) {
  if (trait.GetKind() != SlotInfo::Bind_Method) return false;
  Traits* traits = receiver.GetObject()->GetTraits();
  VTable* table = traits->GetVTable();
  const int32_t index = trait.GetValuePos();
  if (!table || index < 0 || size_t(index) >= table->GetSize()) return false;
  const Value& method = table->GetEntry(size_t(index));
  if (method.GetKind() != Value::Kind_MethodInd) return false;
  Value func;
  func.SetVTableInd(uint32_t(index), traits);
  vm.EnterMethod(func, method, receiver, result, args.argc, args.GetArgs(), false, args.argc);
  return true;
}

void CallPropertyAs(StepContext& cx, uint32_t multiname, uint32_t argc, PropCall how, uint64_t* cache, WordCode* code) {
  VM& vm = cx.vm;
  ArgList args;
  Multiname name;
  if (!PopArguments(cx, argc, args)) return;
  // A cache entry for the receiver's traits means a fixed name that is not needed: nothing of it
  // is on the stack, and the binding comes from the entry.
  const bool hit = cache && cx.Depth() >= 1 && cx.sp[-1].IsObject() && cx.sp[-1].GetObject() &&
                   FindCachedBinding(cache, cx.sp[-1].GetObject()->GetTraits()) != 0;
  if ((!hit && !TakeMultiname(cx, multiname, name)) || !HasOperands(cx, 1)) return;
  Value receiver;
  Value* slot = cx.sp - 1;
  if (how == PropCall::Void) {
    receiver.Swap(*slot);
    --cx.sp;
  } else {
    receiver.Assign(*slot);
  }
  if (vm.ThrowNullOrUndefinedError(receiver)) return;
  PropRef ref;
  bool own = false;
  FindCallee(vm, ref, receiver, name, cache, code, own);
  if (vm.IsExceptionPending()) return;
  // A bound method's this is its receiver whatever the form, and callpropvoid keeps no result.
  if (own && EnterOwnMethod(vm, *ref.GetSlotInfo(), receiver, how == PropCall::Void ? nullptr : slot, args)) return;
  if (!ref.IsFound() && IsProxyReceiver(receiver)) {
    // A Proxy answers names its class does not declare through its callProperty hook.
    Value ignored;
    Value* result = how == PropCall::Void ? &ignored : slot;
    receiver.GetObject()->CallProperty(name, *result, argc, args.GetArgs());
    return;
  }
  if (!ref.IsFound()) {
    const bool typeError = IsDynamicValue(vm, receiver) || (how == PropCall::Keep && IsPrimitiveReceiver(receiver));
    if (typeError) {
      vm.ThrowTypeError(VM::Error(vm, 1006));
    } else {
      vm.ThrowReferenceError(VM::Error(vm, 1069));
    }
    return;
  }
  Value callee;
  // A native method of the receiver's class is called with the receiver as this straight from
  // the method table: the bound closure it would otherwise make says the same at the cost of
  // counting the receiver twice more. Bytecode methods keep their closure (the callee of their
  // arguments array).
  const SlotInfo* trait = ref.GetSlotInfo();
  bool read = trait && trait->GetKind() == SlotInfo::Bind_Method && ref.GetValue(vm, callee, true) &&
              callee.GetKind() == Value::Kind_ThunkFunction;
  if (!read && !vm.IsExceptionPending()) read = ref.GetValue(vm, callee);
  if (!read) {
    if (!vm.IsExceptionPending()) vm.ThrowTypeError(VM::Error(vm, 1006));
    return;
  }
  switch (how) {
    case PropCall::Keep:
      vm.ExecuteValue(callee, receiver, *slot, argc, args.GetArgs(), false, false);
      break;
    case PropCall::Lex:
      slot->SetUndefined();
      vm.ExecuteValue(callee, Value::GetUndefined(), *slot, argc, args.GetArgs(), false, false);
      break;
    case PropCall::Void: {
      Value ignored;
      const size_t depth = vm.GetCallDepth();
      vm.ExecuteValue(callee, receiver, ignored, argc, args.GetArgs(), false, false);
      ForgetPushedResult(vm, depth);
      break;
    }
  }
}

void CallSuperAs(StepContext& cx, uint32_t multiname, uint32_t argc, bool keep) {
  VM& vm = cx.vm;
  ArgList args;
  Multiname name;
  if (!PopArguments(cx, argc, args) || !TakeMultiname(cx, multiname, name) || !HasOperands(cx, 1)) return;
  Value receiver;
  Value* slot = cx.sp - 1;
  if (keep) {
    receiver.Assign(*slot);
  } else {
    receiver.Swap(*slot);
    --cx.sp;
  }
  if (vm.ThrowNullOrUndefinedError(receiver)) return;
  bool ok = false;
  Value callee;
  // Unbound: the parent's own table entry, called with the receiver as this. A closure over the
  // receiver would find its method through the receiver's class, which is the declaring class
  // only when nobody extends it: a method that calls its super method from a middle class of a
  // chain then called itself again.
  vm.GetSuperProperty(ok, cx.GetDeclaringTraits(), callee, receiver, name, false);
  if (!ok) {
    if (!vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1070));
    return;
  }
  if (keep) {
    vm.ExecuteValue(callee, receiver, *slot, argc, args.GetArgs(), false, false);
  } else {
    Value ignored;
    const size_t depth = vm.GetCallDepth();
    vm.ExecuteValue(callee, receiver, ignored, argc, args.GetArgs(), false, false);
    ForgetPushedResult(vm, depth);
  }
}

// Method-table entry index of traits with the receiver on top of the stack.
void CallTableEntry(StepContext& cx, Traits* traits, uint32_t method, ArgList& args, uint32_t count) {
  VM& vm = cx.vm;
  if (!traits) {
    vm.ThrowReferenceError(VM::Error(vm, 1035));
    return;
  }
  args.receiver = cx.sp - 1;
  vm.CallMethodByIndex(method, *traits, args, count);
}

// Calls the getter at entry index of traits on the receiver, then what it gave with the
// arguments; the result replaces the receiver.
void CallGetterResult(StepContext& cx, Traits* traits, uint32_t method, ArgList& args) {
  VM& vm = cx.vm;
  if (!traits) {
    vm.ThrowReferenceError(VM::Error(vm, 1035));
    return;
  }
  VTable* table = traits->GetVTable();
  if (!table || method >= table->GetSize()) {
    vm.ThrowVerifyError(VM::Error(vm, 1032));
    return;
  }
  Value* slot = cx.sp - 1;
  const Value receiver(*slot);
  Value getter;
  getter.SetVTableInd(method, traits);
  Value function;
  if (!vm.ExecuteValue(getter, receiver, function, 0, nullptr)) return;
  vm.ExecuteValue(function, receiver, *slot, args.argc, args.GetArgs(), false, false);
}

// The construct operation of an object value moved out of slot; the instance goes into slot.
void ConstructObjectIn(Value& slot, ArgList& args) {
  Value constructor;
  constructor.Swap(slot);
  constructor.GetObject()->Construct(slot, args.argc, args.GetArgs());
}

}  // namespace

bool IsProxyReceiver(const Value& receiver) {
  Object* object = receiver.IsObject() ? receiver.GetObject() : nullptr;
  int guard = 0;
  for (Traits* t = object ? object->GetTraits() : nullptr; t && guard < 256; t = t->GetParent(), ++guard) {
    if (t->GetTypeCode() == Traits::Type_Proxy) return true;
  }
  return false;
}

void CallValue(StepContext& cx, uint32_t argc) {
  VM& vm = cx.vm;
  ArgList args;
  if (!PopArguments(cx, argc, args) || !HasOperands(cx, 2)) return;
  Value receiver;
  receiver.Swap(cx.sp[-1]);
  --cx.sp;
  if (vm.ThrowNullOrUndefinedError(receiver)) return;
  Value function;
  function.Swap(cx.sp[-1]);
  vm.ExecuteValue(function, receiver, cx.sp[-1], argc, args.GetArgs(), false, false);
}

void ConstructValue(StepContext& cx, uint32_t argc) {
  VM& vm = cx.vm;
  ArgList args;
  if (!PopArgumentsAndCheckTop(cx, argc, args)) return;
  Value& top = cx.sp[-1];
  switch (top.GetKind()) {
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure:
      vm.ThrowTypeError(VM::Error(vm, 1064));
      return;
    case Value::Kind_ThunkClosure:
      vm.ThrowReferenceError(VM::Error(vm, 1065));
      return;
    case Value::Kind_Object:
      ConstructObjectIn(top, args);
      return;
    default:
      vm.ThrowTypeError(VM::Error(vm, 1115));
      return;
  }
}

void ConstructClass(StepContext& cx, uint32_t argc) {
  VM& vm = cx.vm;
  ArgList args;
  if (!PopArgumentsAndCheckTop(cx, argc, args)) return;
  Value& top = cx.sp[-1];
  // The translator emits this only for a class it found, but the word code is not trusted.
  if (!top.IsObject()) {
    vm.ThrowTypeError(VM::Error(vm, 1115));
    return;
  }
  ConstructObjectIn(top, args);
}

void CallMethodIndex(StepContext& cx, uint32_t method, uint32_t argc, uint32_t count) {
  VM& vm = cx.vm;
  ArgList args;
  if (!PopArgumentsAndCheckTop(cx, argc, args)) return;
  CallTableEntry(cx, vm.GetInstanceTraitsOfValue(cx.sp[-1]), method, args, count);
}

void CallSuperMethodIndex(StepContext& cx, uint32_t method, uint32_t argc, uint32_t count) {
  ArgList args;
  if (!PopArgumentsAndCheckTop(cx, argc, args)) return;
  Traits* declaring = cx.GetDeclaringTraits();
  CallTableEntry(cx, declaring ? declaring->GetParent() : nullptr, method, args, count);
}

void CallThroughGetter(StepContext& cx, uint32_t method, uint32_t argc) {
  VM& vm = cx.vm;
  ArgList args;
  if (!PopArgumentsAndCheckTop(cx, argc, args)) return;
  CallGetterResult(cx, vm.GetInstanceTraitsOfValue(cx.sp[-1]), method, args);
}

void CallThroughSuperGetter(StepContext& cx, uint32_t method, uint32_t argc) {
  ArgList args;
  if (!PopArgumentsAndCheckTop(cx, argc, args)) return;
  Traits* declaring = cx.GetDeclaringTraits();
  CallGetterResult(cx, declaring ? declaring->GetParent() : nullptr, method, args);
}

void CallFunctionObject(StepContext& cx, uint32_t argc) {
  VM& vm = cx.vm;
  ArgList args;
  if (!PopArgumentsAndCheckTop(cx, argc, args)) return;
  Value& top = cx.sp[-1];
  Value function;
  function.Swap(top);
  if (function.IsObject()) {
    function.GetObject()->Call(Value::GetUndefined(), top, argc, args.GetArgs());
  } else {
    vm.ExecuteValue(function, Value::GetUndefined(), top, argc, args.GetArgs(), false, false);
  }
}

void CallProperty(StepContext& cx, uint32_t multiname, uint32_t argc, uint64_t* cache, WordCode* code) {
  CallPropertyAs(cx, multiname, argc, PropCall::Keep, cache, code);
}
void CallPropLex(StepContext& cx, uint32_t multiname, uint32_t argc, uint64_t* cache, WordCode* code) {
  CallPropertyAs(cx, multiname, argc, PropCall::Lex, cache, code);
}
void CallPropVoid(StepContext& cx, uint32_t multiname, uint32_t argc, uint64_t* cache, WordCode* code) {
  CallPropertyAs(cx, multiname, argc, PropCall::Void, cache, code);
}
void CallSuper(StepContext& cx, uint32_t multiname, uint32_t argc) { CallSuperAs(cx, multiname, argc, true); }
void CallSuperVoid(StepContext& cx, uint32_t multiname, uint32_t argc) { CallSuperAs(cx, multiname, argc, false); }

void ConstructProp(StepContext& cx, uint32_t multiname, uint32_t argc) {
  VM& vm = cx.vm;
  ArgList args;
  Multiname name;
  if (!PopArguments(cx, argc, args) || !TakeMultiname(cx, multiname, name) || !HasOperands(cx, 1)) return;
  Value& top = cx.sp[-1];
  if (vm.ThrowNullOrUndefinedError(top)) return;
  if (top.GetKind() == Value::Kind_VTableInd || top.GetKind() == Value::Kind_VTableIndClosure) {
    vm.ThrowTypeError(VM::Error(vm, 1064));
    return;
  }
  PropRef ref;
  PropRef::FindOnValue(ref, vm, top, name, PropRef::Mode_Full);
  if (vm.IsExceptionPending()) return;
  if (!ref.IsFound()) {
    vm.ThrowReferenceError(VM::Error(vm, 1069));
    return;
  }
  if (SlotInfo* slot = ref.GetSlotInfo()) {
    const SlotInfo::BindingKind kind = slot->GetKind();
    const Value& holder = ref.GetHolder();
    const bool onGlobal = holder.IsObject() && holder.GetObject() && holder.GetObject()->GetTraits()->GetTypeCode() == Traits::Type_Global;
    if (onGlobal && (kind == SlotInfo::Bind_Getter || kind == SlotInfo::Bind_GetterSetter)) {
      vm.ThrowTypeError(VM::Error(vm, 1034));
      return;
    }
  }
  Value constructor;
  if (!ref.GetValue(vm, constructor, true)) {
    if (!vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1065));
    return;
  }
  if (constructor.IsUndefined() || constructor.IsNullObject() || constructor.IsNullString()) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return;
  }
  switch (constructor.GetKind()) {
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure:
      vm.ThrowTypeError(VM::Error(vm, 1064));
      return;
    case Value::Kind_Object:
      constructor.GetObject()->Construct(top, argc, args.GetArgs());
      return;
    default:
      vm.ThrowReferenceError(VM::Error(vm, 1065));
      return;
  }
}

void ConstructSuper(StepContext& cx, uint32_t argc) {
  VM& vm = cx.vm;
  ArgList args;
  if (!PopArguments(cx, argc, args) || !HasOperands(cx, 1)) return;
  Value receiver;
  receiver.Swap(cx.sp[-1]);
  --cx.sp;
  if (vm.ThrowNullOrUndefinedError(receiver)) return;
  Traits* declaring = cx.GetDeclaringTraits();
  auto* parent = declaring ? dynamic_cast<InstanceTraits*>(declaring->GetParent()) : nullptr;
  if (parent && receiver.IsObject()) parent->RunConstructor(receiver.GetObject(), argc, args.GetArgs());
}

void ApplyType(StepContext& cx, uint32_t argc) {
  VM& vm = cx.vm;
  ArgList args;
  if (!PopArgumentsAndCheckTop(cx, argc, args)) return;
  Value& top = cx.sp[-1];
  Object* object = top.IsObject() ? top.GetObject() : nullptr;
  ClassTraits* generic = object && object->GetTraits()->IsClassTraits() ? static_cast<Class*>(object)->GetClassTraits() : nullptr;
  // Vector is the one generic class: one type argument (TypeError 1128 for another count), a
  // class or null for the any type (TypeError 1107 for any other value).
  if (generic != vm.GetVectorClass()) {
    vm.ThrowTypeError(VM::Error(vm, 1127));
    return;
  }
  if (argc != 1) {
    vm.ThrowTypeError(VM::Error(vm, 1128));
    return;
  }
  ClassTraits* element = nullptr;
  const Value& type = args.GetArgs()[0];
  const bool anyType = type.IsNullObject() || type.IsUndefined();
  if (anyType) {
    element = vm.GetObjectClass();
  } else if (type.IsObject() && type.GetObject() && type.GetObject()->GetTraits()->IsClassTraits()) {
    element = static_cast<Class*>(type.GetObject())->GetClassTraits();
  } else {
    vm.ThrowTypeError(VM::Error(vm, 1107));
    return;
  }
  ClassTraits* specialised = anyType ? ApplyAnyVectorType(vm) : ApplyVectorType(vm, element);
  if (vm.IsExceptionPending()) return;
  Class* made = specialised && specialised->GetInstanceTraits() ? specialised->GetInstanceTraits()->GetClass() : nullptr;
  if (!made) {
    vm.ThrowTypeError(VM::Error(vm, 1127));
    return;
  }
  top.AssignObject(made);
}

}  // namespace Calyxa::Orl::AS3
