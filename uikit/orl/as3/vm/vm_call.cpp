// Calling a callable value. Native thunks run through the call protocol of native methods; a
// closure calls with its bound object as this; a method-table index calls that table's entry; a
// bytecode method gets a call frame and runs in the interpreter.

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/runtime/bind_arguments.h"
#include "uikit/orl/as3/vm/arg_pack.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/prop_ref.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <algorithm>

namespace Calyxa::Orl::AS3 {

namespace {

// Values called from native code nest native frames (a getter that converts a value that calls a
// toString ...). Past this depth, or this much native stack, the call raises Error 1023 as the
// call stack's own limit does, before the thread's stack could overflow.
constexpr uint32_t kMaxNativeDepth = 256;
constexpr uintptr_t kNativeStackBudget = 512 * 1024;

// The method table entry of a method-table-index value (kind 7 of its owner traits, kind 14 of
// its bound object's traits or, with the super-table flag, of their parent).
const Value* TableEntry(const Value& function, Traits* traits) {
  if (function.GetFlags() & Value::kSuperTableFlag) traits = traits ? traits->GetParent() : nullptr;
  VTable* table = traits ? traits->GetVTable() : nullptr;
  if (!table || function.GetIndex() >= table->GetSize()) return nullptr;
  return &table->GetEntry(function.GetIndex());
}

}  // namespace

class NativeCallGuard {
 public:
  explicit NativeCallGuard(VM& vm) : vm_(vm), entered_(vm.EnterNativeCall()) {}
  ~NativeCallGuard() {
    if (entered_) vm_.LeaveNativeCall();
  }
  NativeCallGuard(const NativeCallGuard&) = delete;
  NativeCallGuard& operator=(const NativeCallGuard&) = delete;
  bool Entered() const { return entered_; }

 private:
  VM& vm_;
  bool entered_;
};

bool VM::EnterNativeCall() {
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (nativeDepth_ == 0) nativeStackBase_ = here;
  const bool deepStack = nativeStackBase_ > here && nativeStackBase_ - here > kNativeStackBudget;
  if (nativeDepth_ >= kMaxNativeDepth || deepStack) {
    ThrowError(Error(*this, 1023));
    return false;
  }
  ++nativeDepth_;
  return true;
}

bool VM::ExecuteValue(const Value& function, const Value& thisValue, Value& result, unsigned argc, Value* argv,
                      bool pushResult, bool nativeCall) {
  NativeCallGuard guard(*this);
  if (!guard.Entered()) return false;
  switch (function.GetKind()) {
    case Value::Kind_ThunkFunction:
      ExecuteThunk(*function.GetThunk(), thisValue, result, argc, argv);
      break;
    case Value::Kind_MethodInd:
      if (nativeCall) {
        ExecuteMethod(function, function, thisValue, result, argc, argv);
      } else {
        EnterMethod(function, function, thisValue, &result, argc, argv, false, argc);
      }
      return !IsExceptionPending();
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure: {
      // A method-table slot: of the owner traits, or of the bound object's traits with the bound
      // object as this (held for the call).
      const bool closure = function.GetKind() == Value::Kind_VTableIndClosure;
      Object* bound = closure ? function.GetOwnerObject() : nullptr;
      Traits* traits = closure ? (bound ? bound->GetTraits() : nullptr) : static_cast<Traits*>(function.GetOwner());
      const Value* entry = TableEntry(function, traits);
      Value boundThis;
      if (closure) boundThis.AssignObject(bound);
      const Value& self = closure ? boundThis : thisValue;
      if (entry && entry->GetKind() == Value::Kind_MethodInd) {
        if (nativeCall) {
          ExecuteMethod(function, *entry, self, result, argc, argv);
        } else {
          EnterMethod(function, *entry, self, &result, argc, argv, false, argc);
        }
        return !IsExceptionPending();
      }
      if (!entry || entry->GetKind() != Value::Kind_ThunkFunction) {
        ThrowTypeError(Error(*this, 1006));
        return false;
      }
      ExecuteThunk(*entry->GetThunk(), self, result, argc, argv);
      break;
    }
    case Value::Kind_Object: {
      Object* object = function.GetObject();
      if (!object) {
        ThrowTypeError(Error(*this, 1006));
        return false;
      }
      object->Call(thisValue, result, argc, argv);
      break;
    }
    case Value::Kind_ThunkClosure: {
      const Value bound(function.GetOwnerObject());
      ExecuteThunk(*function.GetThunk(), bound, result, argc, argv);
      break;
    }
    default:
      ThrowTypeError(Error(*this, 1006));
      return false;
  }
  if (IsExceptionPending()) return false;
  if (pushResult && nativeCall) {
    if (!GetOperandStack().Push(result)) {
      ThrowMemoryError(Error(*this, 1000));
      return false;
    }
    result.SetUndefined();
  }
  return true;
}

namespace {

// Steps 1-4 of starting a bytecode method: the frame is pushed and filled; null with an
// exception pending when the call stack is full or memory is short.
CallFrame* PushMethodFrame(VM& vm, const Value& func, const Value& method, Value* result, VMAbcFile*& file,
                           int64_t& body, const ValueArray* scopes = nullptr, Object* scopeGlobal = nullptr) {
  Traits* owner = static_cast<Traits*>(method.GetOwner());
  file = owner ? owner->GetAbcFile() : nullptr;
  body = file ? file->GetMethodBodyIndex(method.GetIndex()) : -1;
  const CallFrame* caller = vm.GetTopFrame();
  Object* global = caller ? caller->global : nullptr;
  if (vm.GetCallDepth() >= VM::kMaxCallDepth) {
    vm.ThrowError(VM::Error(vm, 1023));
    return nullptr;
  }
  CallFrame* frame = vm.GetCallStack().Push(vm.GetHeap());
  if (!frame) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return nullptr;
  }
  frame->bodyIndex = uint32_t(body);
  frame->func.Assign(func);
  frame->result = result;
  frame->abcFile = file;
  frame->owner = owner;
  // A method of a bytecode class runs under the scopes its class saved at its creation, whose
  // outermost entry is the global of the class's script.
  if (!scopes && owner && owner->GetSavedScope()) {
    scopes = owner->GetSavedScope();
    if (!scopeGlobal && scopes->GetSize() && (*scopes)[0].IsObject()) scopeGlobal = (*scopes)[0].GetObject();
  }
  frame->global = scopeGlobal ? scopeGlobal : global;
  frame->scopeChain = scopes;
  return frame;
}

// Step 5: the body's code, the frame's slots and its registers. False with an exception pending.
bool StartMethodFrame(VM& vm, CallFrame& frame, VMAbcFile* file, int64_t body, const Value& thisValue, unsigned argc,
                      Value* argv, bool coerced, uint32_t argumentsCount, uint32_t methodIndex) {
  MethodBodyCode* code = nullptr;
  if (file) {
    code = file->GetMethodBodyCode(body);
  } else {
    // A method without an ABC file has no body to run.
    vm.ThrowVerifyError(VM::Error(vm, 1001));
  }
  if (!code || vm.IsExceptionPending()) return false;
  return frame.Enter(vm, *code) &&
         BindArguments(vm, frame, thisValue, argc, argumentsCount, argv, coerced, *file, methodIndex) &&
         !vm.IsExceptionPending();
}

}  // namespace

bool VM::EnterMethod(const Value& func, const Value& method, const Value& thisValue, Value* result, unsigned argc,
                     Value* argv, bool coerced, uint32_t argumentsCount, const ValueArray* scopes, Object* global) {
  VMAbcFile* file = nullptr;
  int64_t body = -1;
  CallFrame* frame = PushMethodFrame(*this, func, method, result, file, body, scopes, global);
  if (!frame) return false;
  // this is read before the registers are written: it may be one of the arguments' neighbours.
  const Value self(thisValue);
  if (StartMethodFrame(*this, *frame, file, body, self, argc, argv, coerced, argumentsCount, method.GetIndex())) return true;
  callStack_.Pop(*this);
  return false;
}

void VM::ExecuteMethod(const Value& func, const Value& method, const Value& thisValue, Value& result, unsigned argc,
                       Value* argv, const ValueArray* scopes, Object* global) {
  // Binding moves the arguments into the registers: a native caller keeps its own array (a timer
  // calls with the same arguments again), so the binding takes copies. Up to eight stay inline.
  ArgPack copies;
  if (!copies.Resize(argc)) {
    ThrowMemoryError(Error(*this, 1000));
    return;
  }
  for (unsigned i = 0; i < argc; ++i) copies.GetArgs()[i].Assign(argv[i]);
  // The interpreter pops the frame when the method ends.
  if (EnterMethod(func, method, thisValue, &result, argc, copies.GetArgs(), false, argc, scopes, global)) {
    Interpreter::Execute(*this, 1);
  }
}

void VM::CallMethodByIndex(uint32_t index, Traits& traits, ArgPack& args, uint32_t argumentsCount) {
  VTable* table = traits.GetVTable();
  const Value* slot = table && index < table->GetSize() ? &table->GetEntry(index) : nullptr;
  if (slot && slot->GetKind() == Value::Kind_ThunkFunction) {
    ExecuteThunkWithArgs(*slot->GetThunk(), args);
    return;
  }
  if (!slot || slot->GetKind() != Value::Kind_MethodInd) {
    ThrowTypeError(Error(*this, 1006));
    return;
  }
  // The running interpreter goes on in the new frame; this and the result share the receiver's
  // slot, and the arguments move into the registers.
  Value func;
  func.SetVTableInd(index, &traits);
  const Value method(*slot);
  VMAbcFile* file = nullptr;
  int64_t body = -1;
  if (argumentsCount == kArgumentsOfCall) argumentsCount = args.argc;
  CallFrame* frame = PushMethodFrame(*this, func, method, args.receiver, file, body);
  if (!frame) return;
  const Value self(*args.receiver);
  // Bound as every call binds (converted to the declared parameter types, missing ones completed or
  // refused): the translated body relies on its parameters' declared types.
  if (!StartMethodFrame(*this, *frame, file, body, self, args.argc, args.GetArgs(), false, argumentsCount, method.GetIndex())) {
    callStack_.Pop(*this);
  }
}

bool VM::ConstructPushingFrame(Object& classObject, Value& result, unsigned argc, Value* argv) {
  const size_t depth = GetCallDepth();
  classObject.Construct(result, argc, argv);
  return !IsExceptionPending() && GetCallDepth() > depth;
}

namespace {

// The conversion of an argument to a parameter of a primitive type: what the language's coercion
// to that type gives (an int passed for a Number parameter arrives as the Number). False with an
// exception pending when a conversion ran script code that failed; null when the type is not one
// of the five.
bool ConvertToPrimitiveParameter(VM& vm, const ClassTraits* type, Value& arg, bool& converted) {
  converted = true;
  if (type == vm.GetBooleanClass()) {
    arg.SetBool(arg.ToBoolean());
    return true;
  }
  if (type == vm.GetIntClass()) {
    int32_t i = 0;
    if (!arg.ToInt32(i)) return false;
    arg.SetSInt32(i);
    return true;
  }
  if (type == vm.GetUIntClass()) {
    uint32_t u = 0;
    if (!arg.ToUInt32(u)) return false;
    arg.SetUInt32(u);
    return true;
  }
  if (type == vm.GetNumberClass()) {
    double d = 0;
    if (!arg.ToNumber(d)) return false;
    arg.SetNumber(d);
    return true;
  }
  if (type == vm.GetStringClass()) {
    // undefined and null stay null, as the language's coercion to String leaves them.
    if (arg.IsUndefined() || arg.IsNullObject()) {
      arg.SetNull();
      return true;
    }
    if (arg.IsString()) return true;
    ASString text = vm.GetBuiltin(0);
    if (!arg.ToString(text)) return false;
    arg.AssignString(text);
    return true;
  }
  converted = false;
  return true;
}

}  // namespace

bool VM::CoerceToType(const ClassTraits* type, Value& value) {
  // No type, or the Class traits that stand for the any type: every value as it is.
  if (!type || type == GetClassClass()) return true;
  bool converted = false;
  if (!ConvertToPrimitiveParameter(*this, type, value, converted)) return false;
  if (converted) return true;
  Value coerced;
  if (!type->Coerce(value, coerced)) {
    if (!IsExceptionPending()) ThrowTypeError(Error(*this, 1034));
    return false;
  }
  value.Swap(coerced);
  return true;
}

void VM::ExecuteThunk(const MethodThunkEntry& entry, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  // The thunk writes the result: when it is this very value, this is read from a copy.
  Value thisCopy;
  const Value* self = &thisValue;
  if (&thisValue == &result) {
    thisCopy.Swap(result);
    self = &thisCopy;
  }
  const unsigned minArgs = entry.GetMinArgs();
  const unsigned maxArgs = entry.GetMaxArgs();
  const bool freeArgs = entry.HasFreeArgs();
  if (argc < minArgs || (!freeArgs && argc > maxArgs)) {
    ThrowArgumentError(Error(*this, 1063));
    return;
  }
  if (argc != 0 && !freeArgs) {
    const unsigned typed = std::min(argc, maxArgs == MethodThunkEntry::kMaxArgsAny ? minArgs : maxArgs);
    for (unsigned i = 0; i < typed; ++i) {
      const ClassTypeRecord* type = entry.argTypes ? entry.argTypes[i + 1] : nullptr;
      if (!type) continue;
      // Values that hold traits are accepted as they are; so is a value of the very kind a
      // primitive parameter asks for.
      const Value::Kind kind = argv[i].GetKind();
      if (kind == Value::Kind_InstanceTraits || kind == Value::Kind_ClassTraits) continue;
      if ((type == &kIntType && kind == Value::Kind_Int) || (type == &kNumberType && kind == Value::Kind_Number) ||
          (type == &kUIntType && kind == Value::Kind_UInt) || (type == &kBooleanType && kind == Value::Kind_Boolean)) {
        continue;
      }
      ClassTraits* traits = GetClassTraitsForType(*type);
      if (traits && !CoerceToType(traits, argv[i])) return;
    }
  }
  // Without a fixed maximum there is nothing to complete up to: the thunk gets what was passed
  // (completing up to 4095 would hand it thousands of made-up arguments).
  if (freeArgs || argc == maxArgs || maxArgs == MethodThunkEntry::kMaxArgsAny) {
    entry.thunk(entry, *this, *self, result, argc, argv);
    return;
  }
  // Completion: given arguments, then the typed zeros, then the defaults. Up to eight arguments
  // stay on the native stack.
  Value local[8];
  ValueArray heapArgs;
  Value* args = local;
  if (maxArgs > 8) {
    if (!heapArgs.Resize(maxArgs)) {
      ThrowMemoryError(Error(*this, 1000));
      return;
    }
    args = heapArgs.GetData();
  }
  const unsigned defaults = std::min(entry.GetDefaultCount(), maxArgs);
  const unsigned required = maxArgs - defaults;
  for (unsigned i = 0; i < argc; ++i) args[i] = argv[i];
  for (unsigned i = argc; i < required; ++i) GetZeroArgument(*this, entry.argTypes ? entry.argTypes[i + 1] : nullptr, args[i]);
  for (unsigned i = std::max(argc, required); i < maxArgs; ++i) {
    if (entry.defaults) GetDefaultArgument(*this, entry.defaults[i - required], args[i]);
  }
  entry.thunk(entry, *this, *self, result, maxArgs, args);
}

void VM::ExecuteThunkWithArgs(const MethodThunkEntry& entry, ArgPack& args) {
  Value self;
  self.Swap(*args.receiver);
  ExecuteThunk(entry, self, *args.receiver, args.argc, args.GetArgs());
}

void VM::CallProperty(bool& ok, const Multiname& name, const Value& receiver, Value& result, unsigned argc, Value* argv) {
  ok = false;
  if (receiver.IsObject() && receiver.GetObject()) {
    ok = receiver.GetObject()->CallProperty(name, result, argc, argv) && !IsExceptionPending();
    return;
  }
  // A method of null would otherwise be found on Object's prototype.
  if (receiver.IsNullObject() || receiver.IsNullString()) {
    ThrowNullOrUndefinedError(receiver);
    return;
  }
  PropRef ref;
  PropRef::FindOnValue(ref, *this, receiver, name, PropRef::Mode_MethodCall);
  if (IsExceptionPending()) return;
  if (!ref.IsFound()) {
    // A sealed receiver has no such property: ReferenceError; anything else is not a function.
    const Traits* traits = GetInstanceTraitsOfValue(receiver);
    if (!receiver.IsPrimitive() && traits && !traits->IsDynamic()) {
      ThrowReferenceError(Error(*this, 1069));
    } else {
      ThrowTypeError(Error(*this, 1006));
    }
    return;
  }
  // Unbound: the call gives the receiver itself (a primitive's method would be bound by a function object).
  Value function;
  const bool read = ref.GetValue(*this, function, true);
  if (IsExceptionPending()) return;
  if (!read || function.IsUndefined() || function.IsNullObject() || function.IsNullString()) {
    ThrowTypeError(Error(*this, 1006));
    return;
  }
  ExecuteValue(function, receiver, result, argc, argv, false, true);
  ok = !IsExceptionPending();
}

InstanceTraits* VM::GetResultTraits(const Value& callable) {
  switch (callable.GetKind()) {
    case Value::Kind_ThunkFunction:
    case Value::Kind_ThunkClosure: {
      const MethodThunkEntry* entry = callable.GetThunk();
      const ClassTypeRecord* type = entry && entry->argTypes ? entry->argTypes[0] : nullptr;
      ClassTraits* result = type ? GetClassTraitsForType(*type) : nullptr;
      return result ? result->GetInstanceTraits() : nullptr;
    }
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure: {
      Traits* traits = callable.GetKind() == Value::Kind_VTableInd ? static_cast<Traits*>(callable.GetOwner())
                                                                   : callable.GetOwnerObject()->GetTraits();
      const Value* entry = TableEntry(callable, traits);
      return entry && entry->GetKind() == Value::Kind_ThunkFunction ? GetResultTraits(*entry) : nullptr;
    }
    case Value::Kind_Object: {
      Object* object = callable.GetObject();
      if (!object || object->GetTraits()->GetTypeCode() == Traits::Type_Function) return nullptr;
      return GetObjectInstanceTraits();
    }
    default:
      return nullptr;
  }
}

}  // namespace Calyxa::Orl::AS3
