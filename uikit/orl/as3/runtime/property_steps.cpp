// The property, scope-search and slot steps, and the property writes they share with the class
// library.

#include "uikit/orl/as3/classes/toplevel/script_global.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/interpreter_steps.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/call_frame.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/prop_ref.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/xml_support.h"

namespace Calyxa::Orl::AS3 {

bool SetPropertyOnValue(VM& vm, const Value& target, const Multiname& name, const Value& value) {
  if (target.IsObject() && target.GetObject()) return target.GetObject()->SetProperty(name, value);
  PropRef ref;
  PropRef::FindOnValue(ref, vm, target, name, PropRef::Mode_OwnOnly);
  if (vm.IsExceptionPending()) return false;
  if (!ref.IsFound()) {
    vm.ThrowReferenceError(VM::Error(vm, 1056));
    return false;
  }
  if (SlotInfo* slot = ref.GetSlotInfo()) return slot->SetSlotValue(vm, value, target);
  if (Value* stored = ref.GetDynamicValue()) {
    stored->Assign(value);
    return true;
  }
  return false;
}

bool SetSuperProperty(VM& vm, Traits* declaring, const Value& target, const Multiname& name, const Value& value) {
  Traits* base = declaring ? declaring : vm.GetInstanceTraitsOfValue(target);
  Traits* parent = base ? base->GetParent() : nullptr;
  if (!parent) return false;
  uint64_t index = 0;
  SlotInfo* slot = parent->FindSlot(name, &index, target.IsObject() ? target.GetObject() : nullptr);
  VTable* table = slot ? parent->GetVTable() : nullptr;
  if (!table) return false;
  return slot->SetSlotValue(vm, value, target, table);
}

namespace {

// The global object that holds the name: those of the script whose file defines it when the
// file's domain knows the name as a class, else all of them in load order.
void FindGlobalRef(VM& vm, VMAbcFile* file, const Multiname& name, PropRef& ref) {
  const auto& globals = vm.GetGlobals();
  const Traits* definer = nullptr;
  if (file && !name.IsAnyName()) {
    if (VMAppDomain* domain = file->GetDomain()) definer = domain->GetClassTraits(name);
    if (definer && !definer->GetAbcFile()) definer = nullptr;
  }
  if (definer) PropRef::FindInObjects(ref, vm, globals.GetData(), globals.GetSize(), name, definer);
  if (!ref.IsFound() && !vm.IsExceptionPending()) PropRef::FindInObjects(ref, vm, globals.GetData(), globals.GetSize(), name);
  // Compilers mark their code for lazy start: a script's initialiser runs on the first use of
  // one of its names, before the name is read (it fills the slots, classes among them). A script
  // that is already running (one of a cycle of scripts) is seen as it stands.
  if (!ref.IsFound()) return;
  const Value& holder = ref.GetHolder();
  Object* object = holder.IsObject() ? holder.GetObject() : nullptr;
  if (object && object->GetTraits()->GetTypeCode() == Traits::Type_Global) {
    if (auto* script = dynamic_cast<ScriptGlobal*>(object); script && script->GetState() == ScriptGlobal::State_NotRun) {
      script->RunScript();
    }
  }
}

}  // namespace

bool FindInGlobals(VM& vm, VMAbcFile* file, const Multiname& name, Value& out) {
  PropRef ref;
  FindGlobalRef(vm, file, name, ref);
  if (!ref.IsFound()) return false;
  out.Assign(ref.GetHolder());
  return true;
}

namespace {

// The holder of a name: the scope stack from the innermost entry, the saved scope chain from its
// innermost entry, then the script global objects. The reference in ref for getlex.
bool FindHolder(StepContext& cx, const Multiname& name, PropRef& ref, Value& holder) {
  VM& vm = cx.vm;
  PropRef::FindInValues(ref, vm, cx.scopes, cx.scopeCount, name);
  if (!ref.IsFound() && !vm.IsExceptionPending() && cx.frame && cx.frame->scopeChain) {
    const ValueArray& chain = *cx.frame->scopeChain;
    PropRef::FindInValues(ref, vm, chain.GetSize() ? &chain[0] : nullptr, chain.GetSize(), name);
  }
  if (vm.IsExceptionPending()) return false;
  if (ref.IsFound()) {
    holder.Assign(ref.GetHolder());
    return true;
  }
  FindGlobalRef(vm, cx.GetAbcFile(), name, ref);
  if (!ref.IsFound()) return false;
  holder.Assign(ref.GetHolder());
  return true;
}

// The value popped off the top.
void PopInto(StepContext& cx, Value& out) {
  out.Swap(cx.sp[-1]);
  --cx.sp;
}

// The operands of a write (object, run-time name parts, value), popped; the object checked for
// null and undefined. False when the step must stop.
bool PopWriteOperands(StepContext& cx, uint32_t multiname, Value& value, Multiname& name, Value& object) {
  if (!HasOperands(cx, 1)) return false;
  PopInto(cx, value);
  if (!TakeMultiname(cx, multiname, name) || !HasOperands(cx, 1)) return false;
  PopInto(cx, object);
  return !cx.vm.ThrowNullOrUndefinedError(object);
}

void SetPropertyAs(StepContext& cx, uint32_t multiname, bool init) {
  VM& vm = cx.vm;
  Value value;
  Value object;
  Multiname name;
  if (!PopWriteOperands(cx, multiname, value, name, object)) return;
  if (init) vm.EnterInit();
  SetPropertyOnValue(vm, object, name, value);
  if (init) vm.LeaveInit();
}

// The slot table entry of slot number n (from 1) of the object's traits: relative to the traits'
// own slots, or absolute. Null, with VerifyError 1026 pending, outside the table.
SlotInfo* NumberedSlot(VM& vm, const Value& object, uint32_t n, bool absolute) {
  Traits* traits = vm.GetInstanceTraitsOfValue(object);
  SlotInfo* slot = nullptr;
  if (traits && n != 0) {
    const uint64_t index = uint64_t(n) - 1 + (absolute ? 0 : traits->GetSlots().GetFirstOwnIndex());
    slot = traits->GetSlotInfo(index);
  }
  if (!slot) vm.ThrowVerifyError(VM::Error(vm, 1026));
  return slot;
}

void SetSlotAs(StepContext& cx, uint32_t n, bool absolute, bool init) {
  VM& vm = cx.vm;
  if (!HasOperands(cx, 2)) return;
  Value value;
  Value object;
  PopInto(cx, value);
  PopInto(cx, object);
  if (vm.ThrowNullOrUndefinedError(object)) return;
  SlotInfo* slot = NumberedSlot(vm, object, n, absolute);
  if (!slot) return;
  if (init) vm.EnterInit();
  slot->SetSlotValue(vm, value, object);
  if (init) vm.LeaveInit();
}

}  // namespace

void SetPropertyStep(StepContext& cx, uint32_t multiname) { SetPropertyAs(cx, multiname, false); }
void InitProperty(StepContext& cx, uint32_t multiname) { SetPropertyAs(cx, multiname, true); }
void SetSlot(StepContext& cx, uint32_t slot) { SetSlotAs(cx, slot, false, false); }
void SetAbsSlot(StepContext& cx, uint32_t slot) { SetSlotAs(cx, slot, true, false); }
void InitAbsSlot(StepContext& cx, uint32_t slot) { SetSlotAs(cx, slot, true, true); }

void GetSlot(StepContext& cx, uint32_t n) {
  VM& vm = cx.vm;
  if (!HasOperands(cx, 1)) return;
  Value& top = cx.sp[-1];
  if (vm.ThrowNullOrUndefinedError(top)) return;
  Value object;
  object.Swap(top);
  SlotInfo* slot = NumberedSlot(vm, object, n, false);
  if (slot) slot->GetValue(vm, top, object);
}

void GetSuper(StepContext& cx, uint32_t multiname) {
  VM& vm = cx.vm;
  Multiname name;
  if (!TakeMultiname(cx, multiname, name) || !HasOperands(cx, 1)) return;
  Value& top = cx.sp[-1];
  if (vm.ThrowNullOrUndefinedError(top)) return;
  Value object;
  object.Swap(top);
  bool ok = false;
  vm.GetSuperProperty(ok, cx.GetDeclaringTraits(), top, object, name, false);
  if (!ok && !vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1035));
}

void SetSuper(StepContext& cx, uint32_t multiname) {
  VM& vm = cx.vm;
  Value value;
  Value object;
  Multiname name;
  if (!PopWriteOperands(cx, multiname, value, name, object)) return;
  if (!SetSuperProperty(vm, cx.GetDeclaringTraits(), object, name, value) && !vm.IsExceptionPending()) {
    vm.ThrowReferenceError(VM::Error(vm, 1035));
  }
}

namespace {

// findpropstrict and findproperty: the holder of the name is pushed; when nothing holds it, the
// strict form raises ReferenceError 1065 and the other pushes the frame's global object, where a
// new name goes.
void FindPropertyAs(StepContext& cx, uint32_t multiname, bool strict) {
  VM& vm = cx.vm;
  Multiname name;
  if (!TakeMultiname(cx, multiname, name)) return;
  PropRef ref;
  Value holder;
  if (FindHolder(cx, name, ref, holder)) {
    PushOperand(cx, holder);
  } else if (vm.IsExceptionPending()) {
    return;
  } else if (strict) {
    vm.ThrowReferenceError(VM::Error(vm, 1065));
  } else {
    Value global;
    if (cx.frame && cx.frame->global) {
      global.AssignObject(cx.frame->global);
    } else {
      global.Assign(vm.GetGlobalValue());
    }
    PushOperand(cx, global);
  }
}

}  // namespace

void FindPropStrict(StepContext& cx, uint32_t multiname) { FindPropertyAs(cx, multiname, true); }
void FindProperty(StepContext& cx, uint32_t multiname) { FindPropertyAs(cx, multiname, false); }

void GetLex(StepContext& cx, uint32_t multiname) {
  VM& vm = cx.vm;
  VMAbcFile* file = cx.GetAbcFile();
  const MultinameRecord* record = file ? file->GetMultinameRecord(multiname) : nullptr;
  if (!record) {
    if (!vm.IsExceptionPending()) vm.ThrowVerifyError(VM::Error(vm, 1032));
    return;
  }
  const uint32_t parts = record->kind & (Multiname::Flag_RuntimeNamespace | Multiname::Flag_RuntimeName);
  if (parts == Multiname::Flag_RuntimeNamespace) {
    vm.ThrowTypeError(VM::Error(vm, 1078));
    return;
  }
  const Multiname name(*file, *record);
  if (vm.IsExceptionPending()) return;
  PropRef ref;
  Value holder;
  if (!FindHolder(cx, name, ref, holder)) {
    if (!vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1065));
    return;
  }
  Value value;
  bool read = false;
  if (holder.IsObject() && holder.GetObject()) {
    read = holder.GetObject()->GetProperty(name, value);
  } else {
    read = ref.GetValue(vm, value, true);
  }
  if (vm.IsExceptionPending()) return;
  if (!read) value.SetUndefined();
  PushOperand(cx, value);
}

void GetOuterScope(StepContext& cx, uint32_t index) {
  VM& vm = cx.vm;
  const ValueArray* chain = cx.frame ? cx.frame->scopeChain : nullptr;
  if (!chain || index >= chain->GetSize()) {
    vm.ThrowReferenceError(VM::Error(vm, 2006));
    return;
  }
  PushOperand(cx, (*chain)[index]);
}

void DeletePropertyStep(StepContext& cx, uint32_t multiname) {
  VM& vm = cx.vm;
  Multiname name;
  if (!TakeMultiname(cx, multiname, name) || !HasOperands(cx, 1)) return;
  Value& top = cx.sp[-1];
  if (vm.ThrowNullOrUndefinedError(top)) return;
  const Value& nameValue = name.GetName();
  if (vm.GetXMLSupport()->IsEnabled() && nameValue.IsObject() && nameValue.GetObject() &&
      nameValue.GetObject()->GetTraits()->GetTypeCode() == Traits::Type_XMLList) {
    vm.ThrowTypeError(VM::Error(vm, 1119));
    return;
  }
  bool deleted = false;
  switch (top.GetKind()) {
    case Value::Kind_Boolean:
    case Value::Kind_Int:
    case Value::Kind_UInt:
    case Value::Kind_Number:
    case Value::Kind_String:
      vm.ThrowReferenceError(VM::Error(vm, 1120));
      return;
    case Value::Kind_Object: {
      Object* object = top.GetObject();
      deleted = (object->GetTraits()->IsDynamic() || IsProxyReceiver(top)) && object->DeleteProperty(name);
      if (vm.IsExceptionPending()) return;
      break;
    }
    default:
      break;
  }
  top.SetBool(deleted);
}

void GetDescendantsStep(StepContext& cx, uint32_t multiname) {
  VM& vm = cx.vm;
  Multiname name;
  if (!TakeMultiname(cx, multiname, name) || !HasOperands(cx, 1)) return;
  Value& top = cx.sp[-1];
  if (vm.ThrowNullOrUndefinedError(top)) return;
  if (vm.GetXMLSupport()->IsEnabled() && !top.IsObject()) {
    top.SetUndefined();
    --cx.sp;
    vm.ThrowTypeError(VM::Error(vm, 1016));
    return;
  }
  // The XML support answers (the stub refuses the instruction: no XML classes behind it).
  Value result;
  if (!vm.GetXMLSupport()->GetDescendants(top, name, result)) return;
  top.Swap(result);
}

void InOperator(StepContext& cx) {
  VM& vm = cx.vm;
  if (!HasOperands(cx, 2)) return;
  Value object;
  PopInto(cx, object);
  Value& top = cx.sp[-1];
  if (object.IsUndefined() || object.IsNullObject() || object.IsNullString()) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return;
  }
  Multiname name(vm.GetPublicNamespace(), Value::GetUndefined());
  name.SetName(top);
  bool found = false;
  if (object.IsObject()) {
    found = object.GetObject()->HasProperty(name, false);
  } else {
    // A primitive has its class's slots and, like an object, what its class's prototype chain holds
    // ("indexOf" in a text: String's prototype carries its methods).
    PropRef ref;
    PropRef::FindOnValue(ref, vm, object, name, PropRef::Mode_Full);
    found = ref.IsFound();
  }
  if (vm.IsExceptionPending()) return;
  top.SetBool(found);
}

}  // namespace Calyxa::Orl::AS3
