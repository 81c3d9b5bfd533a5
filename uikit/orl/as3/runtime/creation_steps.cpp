// The steps that push scopes, make objects, arrays and functions, and enumerate properties.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/scope_object_traits.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/interpreter_steps.h"
#include "uikit/orl/as3/vm/call_frame.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

namespace Calyxa::Orl::AS3 {

namespace {

// Moves the top operand onto the scope stack, flagged as a with scope or not.
void PushScopeEntry(StepContext& cx, bool with) {
  VM& vm = cx.vm;
  if (!HasOperands(cx, 1)) return;
  Value& top = cx.sp[-1];
  if (vm.ThrowNullOrUndefinedError(top)) return;
  if (!cx.scopeStore || cx.scopes != cx.scopeStore || cx.scopeCount >= cx.scopeLimit) {
    vm.ThrowVerifyError(VM::Error(vm, 1017));  // scope stack overflow
    return;
  }
  Value& entry = cx.scopeStore[cx.scopeCount];
  entry.SetUndefined();
  entry.Swap(top);
  entry.SetWithScope(with);
  --cx.sp;
  ++cx.scopeCount;
}

// Converts the index on top to an int in place and pops it; false (the index popped) when the
// conversion failed. The object below stays.
bool PopEnumerationIndex(StepContext& cx, int32_t& index) {
  if (!HasOperands(cx, 2)) return false;
  Value& top = cx.sp[-1];
  const bool converted = top.ToInt32Value();
  index = converted ? top.AsInt() : 0;
  (--cx.sp)->SetUndefined();
  return converted;
}

// The object an enumeration step works on, or null for a value that has no properties to name
// (primitives enumerate nothing of their own; namespaces are answered below).
Object* EnumeratedObject(const Value& v) { return v.IsObject() ? v.GetObject() : nullptr; }

// A Namespace value enumerates two properties, "uri" at index 1 and "prefix" at index 2, as a
// QName does its own.
bool IsNamespaceValue(const Value& v) { return v.GetKind() == Value::Kind_Namespace && v.GetNamespace(); }
uint32_t NamespaceNextIndex(uint32_t index) { return index < 2 ? index + 1 : 0; }
void NamespaceNameAt(VM& vm, uint32_t index, Value& out) {
  if (index == 1) out = Value(vm.MakeString("uri"));
  else if (index == 2) out = Value(vm.MakeString("prefix"));
  else out.SetUndefined();
}
void NamespaceValueAt(const Namespace& ns, uint32_t index, Value& out) {
  if (index == 1) out = Value(ns.GetUri());
  else if (index == 2) out.Assign(ns.GetPrefix());
  else out.SetUndefined();
}

// The class object of a value's type: Class for class objects, the instance traits' class else.
Class* ClassOfValue(VM& vm, const Value& v) {
  Traits* traits = vm.GetInstanceTraitsOfValue(v);
  if (!traits) return nullptr;
  if (traits->IsClassTraits()) return vm.GetBuiltinClass(VM::Builtin_Class)->GetInstanceTraits()->GetClass();
  return static_cast<InstanceTraits*>(traits)->GetClass();
}

// The successor of index in object, then along the prototypes of the class chain of the value's
// type: the first prototype (other than the object itself) that has a property. The holder of the
// answer goes to holder (null when none remains); 0 when none.
uint32_t NextOnChain(VM& vm, Value& holder, uint32_t index) {
  Object* object = holder.GetObject();
  uint32_t next = object ? object->GetNextIndex(index) : 0;
  if (next) return next;
  // Bounded by the class chain, which Class keeps acyclic: each step moves to a parent.
  for (Class* c = ClassOfValue(vm, holder); c; c = c->GetParentClass()) {
    Object* prototype = c->GetPrototype();
    if (!prototype || prototype == object) continue;
    next = prototype->GetNextIndex(0);
    if (next) {
      holder.AssignObject(prototype);
      return next;
    }
  }
  holder.SetNull();
  return 0;
}

}  // namespace

void PushScope(StepContext& cx) { PushScopeEntry(cx, false); }

void PushWith(StepContext& cx) { PushScopeEntry(cx, true); }

void HasNext(StepContext& cx) {
  int32_t index = 0;
  if (!PopEnumerationIndex(cx, index)) return;
  Value& object = cx.sp[-1];
  if (IsNamespaceValue(object)) {
    object.SetUInt32(NamespaceNextIndex(uint32_t(index)));
    return;
  }
  Object* o = EnumeratedObject(object);
  object.SetUInt32(o ? o->GetNextIndex(uint32_t(index)) : 0);
}

void NextName(StepContext& cx) {
  int32_t index = 0;
  if (!PopEnumerationIndex(cx, index)) return;
  Value& object = cx.sp[-1];
  Value name;
  if (IsNamespaceValue(object)) {
    NamespaceNameAt(cx.vm, uint32_t(index), name);
    object.Swap(name);
    return;
  }
  Object* o = EnumeratedObject(object);
  if (!o) {
    object.SetUndefined();
    return;
  }
  o->GetNameValueAt(uint32_t(index), name);
  object.Swap(name);
}

void NextValue(StepContext& cx) {
  int32_t index = 0;
  if (!PopEnumerationIndex(cx, index)) return;
  Value& object = cx.sp[-1];
  Object* o = EnumeratedObject(object);
  Value value;
  if (IsNamespaceValue(object)) NamespaceValueAt(*object.GetNamespace(), uint32_t(index), value);
  else if (o) o->GetValueAt(uint32_t(index), value);
  object.Swap(value);
}

void HasNext2(StepContext& cx, uint32_t objectReg, uint32_t indexReg) {
  VM& vm = cx.vm;
  if (objectReg == indexReg) {
    vm.ThrowTypeError(VM::Error(vm, 1124));
    return;
  }
  const uint32_t registers = cx.frame && cx.frame->code ? cx.frame->code->registerCount : 0;
  if (!cx.frame || !cx.frame->registers || objectReg >= registers || indexReg >= registers) {
    vm.ThrowVerifyError(VM::Error(vm, 1025));  // register out of range
    return;
  }
  if (cx.sp >= cx.end) {
    vm.ThrowVerifyError(VM::Error(vm, 1023));
    return;
  }
  Value& holder = cx.frame->registers[objectReg];
  Value& indexValue = cx.frame->registers[indexReg];
  bool more = false;
  if (!holder.IsUndefined() && !holder.IsNullObject()) {
    uint32_t index = 0;
    if (!indexValue.ToUInt32(index)) return;
    uint32_t next = 0;
    if (holder.IsObject()) {
      next = NextOnChain(vm, holder, index);
    } else if (IsNamespaceValue(holder)) {
      next = NamespaceNextIndex(index);
    } else {
      // A primitive enumerates the prototypes of its type's class chain.
      Value chain;
      chain.SetNull();
      for (Class* c = ClassOfValue(vm, holder); c && !next; c = c->GetParentClass()) {
        Object* prototype = c->GetPrototype();
        next = prototype ? prototype->GetNextIndex(0) : 0;
        if (next) chain.AssignObject(prototype);
      }
      holder.Swap(chain);
    }
    indexValue.SetUInt32(next);
    more = next != 0;
  }
  PushOperand(cx, Value(more));
}

void NewFunction(StepContext& cx, uint32_t method) {
  VM& vm = cx.vm;
  VMAbcFile* file = cx.GetAbcFile();
  if (!file || method >= file->GetAbcFile().GetMethodCount()) {
    vm.ThrowVerifyError(VM::Error(vm, 1027));  // method index out of range
    return;
  }
  if (cx.sp >= cx.end) {
    vm.ThrowVerifyError(VM::Error(vm, 1023));
    return;
  }
  // Every function of one method shares its traits, kept with the file.
  InstanceTraits* shared = file->GetFunctionTraits(method);
  if (vm.IsExceptionPending()) return;
  auto* traits = static_cast<FunctionInstanceTraits*>(shared);
  void* memory = traits->AllocInstance();
  if (!memory) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  Value function;
  auto* made = new (memory) ScriptFunction(traits);
  function.AdoptObject(made);
  // The function sees the scopes its maker saw: the saved chain, then the current scope stack.
  ValueArray& scopes = made->GetScopes();
  const ValueArray* chain = cx.frame ? cx.frame->scopeChain : nullptr;
  const size_t saved = chain ? chain->GetSize() : 0;
  if (!scopes.Resize(saved + cx.scopeCount)) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  for (size_t i = 0; i < saved; ++i) scopes[i].Assign((*chain)[i]);
  for (size_t i = 0; i < cx.scopeCount; ++i) scopes[saved + i].Assign(cx.scopes[i]);
  PushOperand(cx, function);
}

void NewObject(StepContext& cx, uint32_t pairs) {
  VM& vm = cx.vm;
  if (!HasOperands(cx, size_t(pairs) * 2)) return;
  GcPtr<Object> object;
  vm.MakeObject(object);
  if (!object) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  // From the last pair to the first, so that the first of a repeated name is the one kept.
  for (uint32_t p = pairs; p-- > 0;) {
    Value& name = cx.sp[-2];
    Value& value = cx.sp[-1];
    ASString key = vm.GetBuiltin(0);
    const bool named = name.ToString(key);
    const bool added = named && object->AddDynamicAttr(key, value, 0);
    value.SetUndefined();
    name.SetUndefined();
    cx.sp -= 2;
    if (!named) return;  // the conversion's error is pending
    if (!added) {
      vm.ThrowMemoryError(VM::Error(vm, 1000));
      return;
    }
  }
  cx.sp->AssignObject(object.Get());
  ++cx.sp;
}

void NewArray(StepContext& cx, uint32_t count) {
  VM& vm = cx.vm;
  if (!HasOperands(cx, count)) return;
  GcPtr<Object> made;
  vm.MakeArray(made);
  ArrayInstance* array = made ? AsArray(Value(made.Get())) : nullptr;
  if (!array || !array->GetStorage().AppendFromStack(cx.sp - count, count)) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  cx.sp -= count;
  cx.sp->AssignObject(made.Get());
  ++cx.sp;
}

namespace {

// A new instance of a scope object's traits pushed; false with the error pending.
void PushScopeObject(StepContext& cx, InstanceTraits* traits) {
  if (!traits) return;
  Value made;
  traits->MakeInstance(made);
  if (cx.vm.IsExceptionPending()) return;
  PushOperand(cx, made);
}

// The body the running frame executes; VerifyError 1001 when no bytecode body runs.
bool RunningBody(StepContext& cx, VMAbcFile*& file, uint32_t& body) {
  file = cx.GetAbcFile();
  body = cx.frame ? cx.frame->bodyIndex : uint32_t(-1);
  if (file && body != uint32_t(-1)) return true;
  cx.vm.ThrowVerifyError(VM::Error(cx.vm, 1001));
  return false;
}

// The built-in class that stands for a class of the kit's own package: read from the library's
// global object. Null with ReferenceError 1069 pending when the library has none of that name.
Class* KitClass(VM& vm, const Namespace& ns, const ASString& name) {
  LibraryGlobal* library = vm.GetGlobalObject();
  ClassTraits* traits = library ? library->FindClassTraits(name, ns) : nullptr;
  InstanceTraits* instances = traits && !vm.IsExceptionPending() ? traits->GetInstanceTraits() : nullptr;
  Class* found = instances ? instances->GetClass() : nullptr;
  if (!found && !vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1069));
  return vm.IsExceptionPending() ? nullptr : found;
}

}  // namespace

void NewActivation(StepContext& cx) {
  VMAbcFile* file = nullptr;
  uint32_t body = 0;
  if (!RunningBody(cx, file, body)) return;
  if (cx.sp >= cx.end) {
    cx.vm.ThrowVerifyError(VM::Error(cx.vm, 1023));
    return;
  }
  PushScopeObject(cx, BodyScopeTraits::GetActivationTraits(*file, body));
}

void NewCatch(StepContext& cx, uint32_t handler) {
  VMAbcFile* file = nullptr;
  uint32_t body = 0;
  if (!RunningBody(cx, file, body)) return;
  if (cx.sp >= cx.end) {
    cx.vm.ThrowVerifyError(VM::Error(cx.vm, 1023));
    return;
  }
  PushScopeObject(cx, BodyScopeTraits::GetCatchTraits(*file, body, handler));
}

void NewClass(StepContext& cx, uint32_t classIndex) {
  VM& vm = cx.vm;
  VMAbcFile* file = cx.GetAbcFile();
  if (!HasOperands(cx, 1)) return;
  const AbcFile* abc = file ? &file->GetAbcFile() : nullptr;
  AbcInstanceHeader header;
  const uint8_t* cursor = abc && classIndex < abc->GetInstanceInfos().GetSize() ? abc->GetInstanceInfos()[classIndex] : nullptr;
  if (!cursor || !DecodeInstanceHeader(cursor, abc->GetDataEnd(), header)) {
    vm.ThrowVerifyError(VM::Error(vm, 1107));
    return;
  }
  // The base: a class object, or nothing for a class that names no super class.
  Value& base = cx.sp[-1];
  Object* baseObject = base.IsObject() ? base.GetObject() : nullptr;
  const bool isClass = baseObject && baseObject->GetTraits() && baseObject->GetTraits()->IsClassTraits();
  const bool empty = base.IsUndefined() || base.IsNullObject();
  if (!isClass && !(empty && header.superName == 0)) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return;
  }
  const MultinameRecord* record = file->GetMultinameRecord(header.name);
  if (!record) return;
  if (record->kind != MultinameRecord::Kind_QName) {
    vm.ThrowVerifyError(VM::Error(vm, 1107));
    return;
  }
  GcPtr<Namespace> ns = file->GetInternedNamespace(record->nsIndex);
  const ASString name = file->GetInternedString(record->nameIndex);
  if (vm.IsExceptionPending()) return;
  if (!ns) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  Class* made = nullptr;
  if (VMAbcFile::IsKitPackage(ns->GetUri())) {
    // The kit's own classes are the library's, whatever the bytecode says of them.
    made = KitClass(vm, *ns, name);
  } else {
    ClassTraits* traits = vm.GetClassTraitsForAbcName(*file, *record);
    if (vm.IsExceptionPending()) return;
    auto* script = dynamic_cast<ScriptClassTraits*>(traits);
    if (script) {
      // The class side keeps the scope stack as it is here; the instance side adds the class.
      made = script->MakeClassObject(cx.scopes, cx.scopeCount);
    } else if (traits && traits->GetInstanceTraits()) {
      // A class another file or the library already defined: its class object stands.
      made = traits->GetInstanceTraits()->GetClass();
    } else {
      vm.ThrowVerifyError(VM::Error(vm, 1014));
    }
  }
  if (!made || vm.IsExceptionPending()) return;
  base.AssignObject(made);
}

}  // namespace Calyxa::Orl::AS3
