/*
 * Implements the function objects that scripts call and the Function class around them. A
 * FunctionObject holds a callable value and captured scope values and hands calls to the VM;
 * ScriptFunction runs a bytecode method with those scopes, and a private closure type binds a
 * primitive receiver to a method. The call, apply and length thunks work on any callable value,
 * with GetFunctionLength and GetFunctionName reading it by kind. FunctionClass fills the
 * prototype, builds empty functions and rejects text, FunctionClassTraits decides which values
 * count as functions, and MakeFunctionTraits builds the shared instance traits.
 */
#include "uikit/orl/as3/classes/toplevel/function_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <charconv>

namespace Calyxa::Orl::AS3 {

// Weak values are skipped because they hold no reference; the callable and every strong scope
// value are each visited once, so the collector sees every reference the function holds.
void FunctionObject::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  if (!callable_.IsWeak()) Value::VisitChild(collector, callable_, visit);
  for (size_t i = 0; i < scopes_.GetSize(); ++i) {
    if (!scopes_[i].IsWeak()) Value::VisitChild(collector, scopes_[i], visit);
  }
}

void FunctionObject::Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  // An undefined callable is the empty function that FunctionClass::Construct makes: it returns
  // undefined without entering the VM.
  if (callable_.IsUndefined()) {
    result.SetUndefined();
    return;
  }
  GetVM().ExecuteValue(callable_, thisValue, result, argc, argv);
}

namespace {

class PrimitiveMethodClosure : public FunctionObject {
 public:
  PrimitiveMethodClosure(InstanceTraits* traits, const Value& method, const Value& receiver) : FunctionObject(traits) {
    callable_.Assign(method);
    receiver_.Assign(receiver);
  }
  // Sized by its own type, not by the function traits' instance size.
  void Free() override { delete this; }
  // The caller's this is ignored: a closure bound to the string "abc" runs with "abc" as this even
  // when called as a method of some object.
  void Call(const Value&, Value& result, unsigned argc, Value* argv) override {
    GetVM().ExecuteValue(callable_, receiver_, result, argc, argv);
  }

 private:
  Value receiver_;  // a primitive: nothing for the collector to visit
};

}  // namespace

bool BindMethodToPrimitive(VM& vm, Value& out, const Value& method, const Value& receiver) {
  // Fails when the VM has no function traits yet, as well as when allocation fails; in both cases
  // out is left as it was.
  InstanceTraits* traits = vm.GetFunctionTraits();
  if (!traits) return false;
  auto* closure = NewOnVMHeap<PrimitiveMethodClosure>(vm, StatMV_VM_Instance_Mem, traits, method, receiver);
  if (!closure) return false;
  out.AdoptObject(closure);
  return true;
}

void FunctionObject::Construct(Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  GcPtr<Object> made;
  // If no object can be made, result keeps its old value and the function never runs.
  vm.MakeObject(made);
  if (!made) return;
  const Value self(made.Get());
  Value returned;
  Call(self, returned, argc, argv);
  // A pending exception leaves result untouched, so the caller sees the throw and no half-built
  // value.
  if (vm.IsExceptionPending()) return;
  // A function returning 5 or null gives the new object; one returning an object gives that
  // object.
  result.Assign(returned.IsObject() && returned.GetObject() ? returned : self);
}

FunctionInstanceTraits::FunctionInstanceTraits(VM& vm, VMAbcFile* file, uint32_t methodIndex)
    : NativeInstanceTraits<FunctionObject>(vm, kFunctionClassInfo), file_(file), methodIndex_(methodIndex) {
  SetTypeCode(Type_Function);
  // Instances share the class of the VM's Function instance traits, so functions made from any
  // bytecode method report Function as their class; the VM's Function class must already exist.
  UseClassOf(vm.GetFunctionClass()->GetInstanceTraits()->GetClass());
}

void FunctionInstanceTraits::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  NativeInstanceTraits<FunctionObject>::VisitChildren(collector, visit);
  // Holding the ABC file keeps the method body reachable for as long as the traits are.
  file_.Visit(collector, visit);
}

VMAbcFile* FunctionInstanceTraits::GetAbcFile() const { return file_.Get(); }

ScriptFunction::ScriptFunction(FunctionInstanceTraits* traits) : FunctionObject(traits) {
  // The method-index value's owner is these traits; MethodParameterCount later casts that owner to
  // Traits and reaches the file through GetAbcFile.
  callable_.SetMethodInd(traits->GetMethodIndex(), traits);
}

void ScriptFunction::Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  // The global is the outermost captured scope, and only when it is an object; with no scopes
  // there is no global.
  Object* global = scopes_.GetSize() && scopes_[0].IsObject() ? scopes_[0].GetObject() : nullptr;
  const bool noThis = thisValue.IsUndefined() || thisValue.IsNullObject() || thisValue.IsNullString();
  // For f() captured with scopes [global, activation], this is undefined, so the method runs with
  // the global; with no global, undefined stays.
  const Value self(noThis && global ? Value(global) : thisValue);
  GetVM().ExecuteMethod(callable_, callable_, self, result, argc, argv, &scopes_, global);
}

namespace {

// The method-table entry a table-index value names, or null.
const Value* TableEntryOf(const Value& v) {
  // A table-index value's owner is the traits itself; a table-index closure reaches the traits
  // through its owner object.
  Traits* traits = v.GetKind() == Value::Kind_VTableInd ? static_cast<Traits*>(v.GetOwner())
                                                        : (v.GetOwnerObject() ? v.GetOwnerObject()->GetTraits() : nullptr);
  // The super flag names the parent's table, as a super call does.
  if (traits && (v.GetFlags() & Value::kSuperTableFlag)) traits = traits->GetParent();
  VTable* table = traits ? traits->GetVTable() : nullptr;
  // An index at or past the table size gives null rather than reading outside it.
  return table && v.GetIndex() < table->GetSize() ? &table->GetEntry(v.GetIndex()) : nullptr;
}

uint32_t MethodParameterCount(const Value& method) {
  // The owner must be traits with a file; any missing link, an out-of-range index or a failed
  // decode gives 0.
  auto* owner = static_cast<Traits*>(method.GetOwner());
  VMAbcFile* file = owner ? owner->GetAbcFile() : nullptr;
  if (!file) return 0;
  const AbcFile& abc = file->GetAbcFile();
  if (method.GetIndex() >= abc.GetMethodCount()) return 0;
  const uint8_t* cursor = abc.GetMethodInfos()[method.GetIndex()];
  AbcMethodInfo info;
  return DecodeMethodInfo(cursor, abc.GetDataEnd(), info) ? info.paramCount : 0;
}

}  // namespace

uint32_t GetFunctionLength(VM& vm, const Value& callable) {
  switch (callable.GetKind()) {
    case Value::Kind_ThunkFunction:
    case Value::Kind_ThunkClosure: {
      const MethodThunkEntry* entry = callable.GetThunk();
      if (!entry) return 0;
      // A native with no fixed maximum reports its minimum: one taking at least 1 argument and any
      // more reports 1.
      return entry->GetMaxArgs() == MethodThunkEntry::kMaxArgsAny ? entry->GetMinArgs() : entry->GetMaxArgs();
    }
    case Value::Kind_MethodInd:
      return MethodParameterCount(callable);
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure: {
      const Value* entry = TableEntryOf(callable);
      // An entry is a thunk or a method index, never another table index: no recursion past one.
      return entry && entry->GetKind() != Value::Kind_VTableInd && entry->GetKind() != Value::Kind_VTableIndClosure
                 ? GetFunctionLength(vm, *entry)
                 : 0;
    }
    case Value::Kind_Object: {
      auto* function = dynamic_cast<FunctionObject*>(callable.GetObject());
      // Recurses once into the wrapped callable; a wrapped object gives 0, so chains of function
      // objects are never followed.
      return function && !function->GetCallable().IsObject() ? GetFunctionLength(vm, function->GetCallable()) : 0;
    }
    default:
      return 0;
  }
}

ASString GetFunctionName(VM& vm, const Value& function) {
  // The identity is the object's address, the thunk entry's address, or the index for method and
  // table-index values.
  uintptr_t identity = 0;
  if (function.IsObject()) {
    identity = reinterpret_cast<uintptr_t>(function.GetObject());
  } else if (function.GetKind() == Value::Kind_ThunkFunction || function.GetKind() == Value::Kind_ThunkClosure) {
    identity = reinterpret_cast<uintptr_t>(function.GetThunk());
  } else {
    identity = function.GetIndex();
  }
  char id[32] = "Function-";
  // to_chars writes lowercase hex after the nine-character prefix; 32 bytes hold the prefix and up
  // to 16 digits. The loop upper-cases them: 0x1a2b gives "Function-1A2B".
  const auto r = std::to_chars(id + 9, id + sizeof(id), identity, 16);
  for (char* p = id + 9; p < r.ptr; ++p) {
    if (*p >= 'a' && *p <= 'f') *p = char(*p - 'a' + 'A');
  }
  // The length is passed, so the buffer needs no terminator.
  return vm.MakeString(id, size_t(r.ptr - id));
}

// call(thisArg, ...arguments): the callable in this runs with the first argument as its this.
void FunctionCall(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  // thisValue is the function being called; argv[0] becomes its this, and the rest shift down by
  // one. With no arguments it runs with undefined this and none.
  const Value self = argc ? argv[0] : Value();
  vm.ExecuteValue(thisValue, self, result, argc ? argc - 1 : 0, argc ? argv + 1 : argv);
}

void FunctionApply(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  const Value self = argc ? argv[0] : Value();
  // With no array argument the function runs with no arguments.
  if (argc < 2) {
    vm.ExecuteValue(thisValue, self, result, 0, nullptr);
    return;
  }
  Value list;
  // A value that does not coerce to Array throws TypeError 1116; null coerces but gives no array,
  // so it falls to the no-argument call below.
  if (!vm.GetArrayClass()->Coerce(argv[1], list)) {
    vm.ThrowTypeError(VM::Error(vm, 1116));
    return;
  }
  ArrayInstance* array = AsArray(list);
  if (!array) {
    vm.ExecuteValue(thisValue, self, result, 0, nullptr);
    return;
  }
  // An array's length may be far beyond its elements (up to 2^32 - 1): the argument list is
  // bounded rather than made that long.
  const uint32_t length = array->GetLength();
  // The limit is 2^20 = 1048576 arguments; a length of 1048577 throws Error 1023 before any
  // allocation.
  if (length > kMaxApplyArguments) {
    vm.ThrowError(VM::Error(vm, 1023));
    return;
  }
  ValueArray arguments;
  if (!arguments.Resize(length)) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  // Each element is copied into the list, so the array may change during the call without
  // affecting the arguments.
  for (uint32_t i = 0; i < length; ++i) arguments[i].Assign(array->At(i));
  vm.ExecuteValue(thisValue, self, result, length, arguments.GetData());
}

void FunctionLength(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // thisValue is the function whose length is read.
  result.SetUInt32(GetFunctionLength(vm, thisValue));
}

namespace {

// "[object Function-...]" for a native-function value; the text of every other function.
void FunctionToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // Only native-function values get the bracketed name; objects, method values and closures all
  // print the same constant text.
  if (thisValue.GetKind() == Value::Kind_ThunkFunction) {
    result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_ObjectOpen)
                            .Concat(GetFunctionName(vm, thisValue))
                            .Concat(vm.GetBuiltin(BuiltinStrings::Str_BracketClose)));
    return;
  }
  result.AssignString(vm.MakeConstString("function Function() {}"));
}

// toString and toLocaleString share one function, so both print the same.
const MethodThunkEntry kFunctionPrototype[] = {
    {&FunctionToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&FunctionToString, kUntypedArgs, "toLocaleString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&FunctionApply, kUntypedArgs, "apply", nullptr, PackMethod(0, 0, 2, true), nullptr},
    {&FunctionCall, kUntypedArgs, "call", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};

}  // namespace

void FunctionClass::InitPrototype(Object* prototype) {
  // The prototype functions go in before the base class's own initialization runs.
  for (const MethodThunkEntry& entry : kFunctionPrototype) AddPrototypeFunction(*prototype, entry);
  Class::InitPrototype(prototype);
}

// this is ignored: Function(...) and new Function(...) behave the same.
void FunctionClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

void FunctionClass::Construct(Value& result, unsigned argc, Value*) {
  VM& vm = GetVM();
  if (argc != 0) {
    vm.ThrowEvalError(VM::Error(vm, 1066));
    return;
  }
  // The instance has an undefined callable, so calling it gives undefined; the VM's function
  // traits must exist.
  vm.GetFunctionTraits()->MakeInstance(result);
}

bool FunctionClassTraits::Coerce(const Value& value, Value& out) const {
  switch (value.GetKind()) {
    case Value::Kind_ThunkFunction:
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd:
    case Value::Kind_ThunkClosure:
    case Value::Kind_VTableIndClosure:
      // Every callable kind passes unchanged.
      out.Assign(value);
      return true;
    case Value::Kind_Object: {
      const Object* object = value.GetObject();
      // An object passes only when its traits are function traits and not class traits, so a class
      // object is refused; a null object pointer passes as it is.
      if (object && (object->GetTraits()->GetTypeCode() != Traits::Type_Function || object->GetTraits()->IsClassTraits())) return false;
      out.Assign(value);
      return true;
    }
    case Value::Kind_Undefined:
      // Undefined becomes null; numbers, strings and the other kinds fail.
      out.SetNull();
      return true;
    default:
      return false;
  }
}

InstanceTraits* MakeFunctionTraits(VM& vm) {
  auto* traits = NewOnVMHeap<NativeInstanceTraits<FunctionObject>>(vm, StatMV_VM_InstanceTraits_Mem, vm, kFunctionClassInfo);
  if (!traits) return nullptr;
  traits->SetTypeCode(Traits::Type_Function);
  // Incomplete traits are released and not returned, so callers never see half-built traits.
  if (!traits->IsComplete()) {
    traits->Release();
    return nullptr;
  }
  return traits;
}

}  // namespace Calyxa::Orl::AS3
