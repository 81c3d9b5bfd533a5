// The run loop of the interpreter: word code of the frames on top of the call stack, one
// instruction at a time. A call that pushes a bytecode callee's frame switches to that frame in
// this same loop (the caller's position is kept in its frame), so bytecode calls bytecode without
// native recursion; exceptions are matched against each frame's handler table and unwind the
// frames this run owns.

#include "uikit/orl/as3/vm/interpreter.h"

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/interpreter_steps.h"
#include "uikit/orl/as3/vm/call_frame.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/property_cache.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/value_arithmetic.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"
#include "uikit/orl/as3/vm/word_code.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

uint64_t gBudget = 0;
uint64_t gExecuted = 0;
unsigned gRunDepth = 0;

// The outermost run's time limit. The clock is read once every kClockInterval instructions (at
// gNextCheck), so an endless loop costs the loop one count and compare per instruction.
constexpr uint64_t kClockInterval = uint64_t(1) << 14;
uint64_t gNextCheck = 0;
bool gTimed = false;
std::chrono::steady_clock::time_point gDeadline;
// Set once the outermost run went past its budget or its time: from then on no handler catches and
// every frame the run still enters ends at once, until the run returns to the host.
bool gAbandoned = false;

void AbandonRun(VM& vm) {
  gAbandoned = true;
  if (!vm.IsExceptionPending()) vm.ThrowErrorOfType(VM::Error(vm, 1502), kScriptTimeoutErrorType);
}

// At gNextCheck: whether the run is past its budget or its time (then abandoned, with 1502
// pending), else when to look again.
[[gnu::noinline]] bool RunMustStop(VM& vm) {
  if (gBudget && gExecuted > gBudget) {
    AbandonRun(vm);
    return true;
  }
  if (gTimed && std::chrono::steady_clock::now() >= gDeadline) {
    AbandonRun(vm);
    return true;
  }
  gNextCheck = gExecuted + kClockInterval;
  if (gBudget && gNextCheck > gBudget + 1) gNextCheck = gBudget + 1;
  return false;
}

double WordToDouble(uint64_t w) {
  double d;
  std::memcpy(&d, &w, sizeof(d));
  return d;
}

// A copy of a value: values that own nothing (both the copy and the value it replaces) move as
// their bits, without the counting Assign does.
inline void CopyValue(Value& to, const Value& from) {
  if (from.GetKind() < Value::Kind_String && to.GetKind() < Value::Kind_String && !from.IsWeak() && !to.IsWeak()) {
    to.CopyUncounted(from);
    return;
  }
  to.Assign(from);
}

// The number of an int, uint or Number value.
inline double NumberOf(const Value& v) {
  return v.GetKind() == Value::Kind_Int ? double(v.AsInt()) : v.GetKind() == Value::Kind_UInt ? double(v.AsUInt()) : v.AsNumber();
}

// The relation kinds of the comparisons: 0 <, 1 <=, 2 >, 3 >=, 4 ==, 5 ===.
bool Relate(VM& vm, uint64_t word, unsigned kind, const Value& a, const Value& b, bool& holds) {
  switch (word >> 8) {
    case WordOp::TagInt:
    case WordOp::TagUInt: {
      const bool u = (word >> 8) == WordOp::TagUInt;
      const int64_t x = u ? int64_t(a.AsUInt()) : int64_t(a.AsInt());
      const int64_t y = u ? int64_t(b.AsUInt()) : int64_t(b.AsInt());
      holds = kind == 0 ? x < y : kind == 1 ? x <= y : kind == 2 ? x > y : kind == 3 ? x >= y : x == y;
      return true;
    }
    case WordOp::TagNumber: {
      const double x = a.AsNumber();
      const double y = b.AsNumber();
      holds = kind == 0 ? x < y : kind == 1 ? x <= y : kind == 2 ? x > y : kind == 3 ? x >= y : x == y;
      return true;
    }
    case WordOp::TagString:
      if (kind >= 4) {
        holds = a.GetStringNode() == b.GetStringNode();
        return true;
      }
      break;
    default:
      break;
  }
  if (a.IsNumeric() && b.IsNumeric()) {
    // Numbers of any of the three kinds compare as their values, as the generic rules say.
    const double x = NumberOf(a);
    const double y = NumberOf(b);
    holds = kind == 0 ? x < y : kind == 1 ? x <= y : kind == 2 ? x > y : kind == 3 ? x >= y : x == y;
    return true;
  }
  if (kind == 5) {
    holds = Value::StrictEqual(a, b);
    return true;
  }
  if (kind == 4) return EqualValues(vm, a, b, holds);
  return RelateValues(a, b, kind, holds);
}

// The handler of a frame's body that catches the pending exception at a word position: its
// target, or -1.
int64_t FindExceptionHandler(VM& vm, CallFrame& frame, int64_t position) {
  const WordCode* code = frame.code ? frame.code->wordCode : nullptr;
  if (!code || position < 0) return -1;
  for (const WordCodeHandler& h : code->handlers) {
    if (position < h.from || position >= h.to) continue;
    if (h.typeIndex == 0) return h.target;
    const Value exception = vm.GetException();
    if (exception.IsUndefined() || !frame.abcFile) continue;
    // The lookup runs with nothing pending; the exception is pending again afterwards.
    vm.ClearException();
    ClassTraits* type = vm.GetClassTraitsForAbcType(*frame.abcFile, h.typeIndex);
    vm.ClearException();
    ClassTraits* thrown = vm.GetClassTraitsOfValue(exception);
    vm.Throw(exception);
    if (type && thrown && (type == thrown || type->IsParentTypeOf(thrown))) return h.target;
  }
  return -1;
}

// The global object of a running frame: the one it was started with, else the outermost entry of
// its saved scope chain, else its this when the method belongs to that very object's traits (a
// script's function called on the script's global object).
Object* GlobalOf(const CallFrame& frame) {
  if (frame.global) return frame.global;
  if (frame.scopeChain && frame.scopeChain->GetSize()) {
    const Value& outer = (*frame.scopeChain)[0];
    if (outer.IsObject() && outer.GetObject()) return outer.GetObject();
  }
  const Value& self = frame.registers[0];
  if (self.IsObject() && self.GetObject() && self.GetObject()->GetTraits() == frame.owner) return self.GetObject();
  return nullptr;
}

// getglobalslot n: slot n of the running frame's global object, pushed (null global: TypeError
// 1009, an n the global does not have: the slot read's error).
void GetGlobalSlot(StepContext& cx, const CallFrame& frame, uint32_t n) {
  (cx.sp++)->AssignObject(GlobalOf(frame));
  GetSlot(cx, n);
}

// setglobalslot n: the top value stored into slot n of the global object, and popped. The global
// passes through the frame's one spare operand slot.
void SetGlobalSlot(StepContext& cx, const CallFrame& frame, uint32_t n) {
  Value value;
  value.Swap(cx.sp[-1]);
  cx.sp[-1].AssignObject(GlobalOf(frame));
  (cx.sp++)->Swap(value);
  SetSlot(cx, n);
}

// A search of the scopes that runs no script code and that a holder cache entry could stand for:
// at most two scope entries, and no with scope there or in the frame's scope chain.
bool QuietSearch(const CallFrame& frame, const Value* scopes, size_t scopeCount) {
  if (scopeCount > kHolderCacheScopes) return false;
  for (size_t i = 0; i < scopeCount; ++i) {
    if (scopes[i].IsWithScope()) return false;
  }
  const ValueArray* chain = frame.scopeChain;
  if (!frame.owner) return false;
  for (size_t i = 0; chain && i < chain->GetSize(); ++i) {
    if ((*chain)[i].IsWithScope()) return false;
  }
  return true;
}

// The name of a getproperty comes from the stack without a namespace from it.
bool IsRuntimeNameOnly(const CallFrame& frame, uint32_t index) {
  const MultinameRecord* record = frame.abcFile ? frame.abcFile->GetMultinameRecord(index) : nullptr;
  if (!record) return false;
  const uint32_t kind = record->kind & (MultinameRecord::Kind_RuntimeName | MultinameRecord::Kind_RuntimeNs |
                                        MultinameRecord::Kind_Attribute | MultinameRecord::Kind_TypeName);
  return kind == MultinameRecord::Kind_RuntimeName;
}

// The element index that a numeric name gives an Array or a Vector (largest: the highest index of
// that kind): an int or uint, or a whole Number, in range. False for any other name, which names
// an ordinary property.
bool NumericElementIndex(const Value& name, uint32_t largest, uint32_t& index) {
  switch (name.GetKind()) {
    case Value::Kind_Int:
      if (name.AsInt() < 0) return false;
      index = uint32_t(name.AsInt());
      break;
    case Value::Kind_UInt:
      index = name.AsUInt();
      break;
    case Value::Kind_Number: {
      const double d = name.AsNumber();
      if (!(d >= 0 && d <= double(largest)) || d != std::floor(d)) return false;
      index = uint32_t(d);
      break;
    }
    default:
      return false;
  }
  return index <= largest;
}

// The indexed read: an element of an Array or a Vector named by an int, a uint or a whole Number
// that is an element index of that kind of object, read without building a name or looking it
// up. The object below the index is replaced by the element (a Vector past its length raises
// RangeError 1125, as its read by name does). False when this does not apply (another object, an
// index of another kind or value such as 2.7 or -1, which name ordinary properties); nothing
// changed then.
bool ReadIndexed(VM& vm, Value*& sp) {
  const Value& name = sp[-1];
  Value& holder = sp[-2];
  Object* object = holder.IsObject() ? holder.GetObject() : nullptr;
  if (!object) return false;
  Traits* traits = object->GetTraits();
  const uint32_t type = traits->GetTypeCode();
  const bool array = traits == vm.GetArrayClass()->GetInstanceTraits();
  const bool vector = type >= Traits::Type_VectorInt && type <= Traits::Type_VectorObject && !traits->IsClassTraits();
  if (!array && !vector) return false;
  uint32_t index = 0;
  if (!NumericElementIndex(name, array ? 0xFFFFFFFEu : 0xFFFFFFFFu, index)) return false;
  Value element;
  if (array) {
    element.Assign(static_cast<ArrayInstance*>(object)->At(index));
  } else if (auto* elements = dynamic_cast<VectorBase*>(object)) {
    elements->Get(index, element);
  } else {
    return false;
  }
  (--sp)->SetUndefined();
  holder.Swap(element);
  return true;
}

// The indexed write of setproperty: an element of a plain Array named by a numeric element index,
// stored without building a name or looking it up (what the Array's write by name does with such
// a name). The three operands are popped. False when this does not apply (another object, another
// name); nothing changed then.
bool WriteIndexed(VM& vm, Value*& sp) {
  const Value& holder = sp[-3];
  Object* object = holder.IsObject() ? holder.GetObject() : nullptr;
  if (!object || object->GetTraits() != vm.GetArrayClass()->GetInstanceTraits()) return false;
  uint32_t index = 0;
  if (!NumericElementIndex(sp[-2], 0xFFFFFFFEu, index)) return false;
  static_cast<ArrayInstance*>(object)->SetElement(index, sp[-1]);
  (--sp)->SetUndefined();
  (--sp)->SetUndefined();
  (--sp)->SetUndefined();
  return true;
}

// A call by a fixed name whose cache entry names the receiver's traits and whose binding there is
// a bytecode method: the callee's frame is pushed with the arguments taken straight from the
// operand stack (what the call step does through its argument list and the bound method), and the
// receiver's slot takes the result (callpropvoid pops the receiver and keeps none). False when the
// entry does not apply; the call step then runs.
bool EnterCachedMethod(VM& vm, const uint64_t* cache, Value*& sp, uint32_t argc, bool discard) {
  Value* receiver = sp - 1 - int64_t(argc);
  Object* object = receiver->IsObject() ? receiver->GetObject() : nullptr;
  if (!object) return false;
  Traits* traits = object->GetTraits();
  const uint64_t binding = FindCachedBinding(cache, traits);
  const SlotInfo* slot = binding ? traits->GetSlotInfo(binding - 1) : nullptr;
  if (!slot || slot->GetKind() != SlotInfo::Bind_Method) return false;
  const VTable* table = traits->GetVTable();
  const int32_t index = slot->GetValuePos();
  if (!table || index < 0 || size_t(index) >= table->GetSize()) return false;
  const Value& method = table->GetEntry(size_t(index));
  if (method.GetKind() != Value::Kind_MethodInd) return false;
  Value func;
  func.SetVTableInd(uint32_t(index), traits);
  Value* args = sp - argc;
  vm.EnterMethod(func, method, *receiver, discard ? nullptr : receiver, argc, args, false, argc);
  // Binding moved the arguments out; a call that failed before binding leaves them to release.
  while (sp > args) (--sp)->SetUndefined();
  if (discard) (--sp)->SetUndefined();
  return true;
}

// callmethod on an object receiver whose method-table entry is a bytecode method: the callee's
// frame is pushed with the arguments taken straight from the operand stack, as the call step does
// through its argument list, and the receiver's slot takes the result. The typed form of a call
// needs no cache: the translator knew the receiver's class and gave the entry's position. False
// when this does not apply (a null receiver, a native entry); the call step then runs.
bool EnterTableMethod(VM& vm, const Value* base, Value*& sp, uint32_t index, uint32_t argc, uint32_t count) {
  if (sp - base < int64_t(argc) + 1) return false;
  Value* receiver = sp - 1 - int64_t(argc);
  Object* object = receiver->IsObject() ? receiver->GetObject() : nullptr;
  if (!object) return false;
  Traits* traits = object->GetTraits();
  const VTable* table = traits->GetVTable();
  if (!table || index >= table->GetSize()) return false;
  const Value& method = table->GetEntry(index);
  if (method.GetKind() != Value::Kind_MethodInd) return false;
  Value func;
  func.SetVTableInd(index, traits);
  Value* args = sp - argc;
  vm.EnterMethod(func, method, *receiver, receiver, argc, args, false, count == VM::kArgumentsOfCall ? argc : count);
  // Binding moved the arguments out; a call that failed before binding leaves them to release.
  while (sp > args) (--sp)->SetUndefined();
  return true;
}

}  // namespace

void Interpreter::SetInstructionBudget(uint64_t budget) { gBudget = budget; }

unsigned Interpreter::Execute(VM& vm, unsigned owned) {
  CallStack& stack = vm.GetCallStack();
  if (!stack.GetDepth() || !owned) return owned;
  if (gRunDepth++ == 0) {
    // A new entry from the host: its own budget and time.
    gExecuted = 0;
    gNextCheck = gBudget ? std::min(kClockInterval, gBudget + 1) : kClockInterval;
    gAbandoned = false;
    const std::chrono::milliseconds limit = vm.GetScriptTimeLimit();
    gTimed = limit.count() > 0;
    if (gTimed) gDeadline = std::chrono::steady_clock::now() + limit;
  }
  struct DepthGuard {
    ~DepthGuard() { --gRunDepth; }
  } depthGuard;

  CallFrame* frame = nullptr;
  const uint64_t* code = nullptr;
  const uint64_t* ip = nullptr;
  Value* regs = nullptr;
  Value* base = nullptr;
  Value* end = nullptr;
  Value* sp = nullptr;
  Value* scopes = nullptr;
  size_t scopeDepth = 0;
  size_t scopeLimit = 0;
  int64_t position = -1;  // of the last word of the instruction that raised
  size_t frameDepth = 0;  // the call stack's depth with the running frame on top

  auto context = [&]() {
    StepContext cx{vm, base, end, sp};
    cx.scopes = scopes;
    cx.scopeCount = scopeDepth;
    cx.frame = frame;
    cx.scopeStore = scopes;
    cx.scopeLimit = scopeLimit;
    return cx;
  };

take_up:
  frame = stack.Top();
  frameDepth = stack.GetDepth();
  if (!frame->code || !frame->code->code) {
    // A frame with nothing to run ends as if its body had returned at once.
    if (frame->result && !vm.IsExceptionPending()) frame->result->SetUndefined();
    goto end_frame;
  }
  code = frame->code->code;
  regs = frame->registers;
  base = frame->operands;
  end = base + frame->code->operandCount;
  scopes = frame->scopes;
  scopeLimit = frame->code->scopeCount;
  if (!frame->sp) {
    ip = code;
    sp = base;
    scopeDepth = 0;
    frame->sp = base;
  } else {
    ip = frame->ip;
    sp = frame->sp;
    scopeDepth = frame->scopeDepth;
  }
  // A native between two frames of an abandoned run may have dropped the error and called on.
  if (gAbandoned) AbandonRun(vm);
  if (vm.IsExceptionPending()) {
    position = int64_t(ip - code) - 1;
    goto exception;
  }

  for (;;) {
    if (++gExecuted >= gNextCheck && RunMustStop(vm)) {
      position = int64_t(ip - code);
      goto exception;
    }
#ifndef NDEBUG
    // The translator proved the depths: a frame never leaves its reservation.
    if (sp < base || sp > end || scopeDepth > scopeLimit) __builtin_trap();
#endif
    const uint64_t word = *ip++;
    const uint32_t op = uint32_t(word & 0xFF);
    switch (op) {
#define RAISED_AT_LAST_WORD()              \
  do {                                     \
    if (vm.IsExceptionPending()) {         \
      position = int64_t(ip - code) - 1;   \
      goto exception;                      \
    }                                      \
  } while (0)
#define STEP(call)                        \
  do {                                    \
    StepContext cx = context();           \
    call;                                 \
    sp = cx.sp;                           \
    scopeDepth = cx.scopeCount;           \
    goto after_step;                      \
  } while (0)

      // ---- control ----
      case 0x03:
        vm.Throw(sp[-1]);
        (--sp)->SetUndefined();
        position = int64_t(ip - code) - 1;
        goto exception;
      case 0x10:
        ip = ip + 1 + int32_t(uint32_t(*ip));
        continue;
      case 0x11:
      case 0x12: {
        const bool truth = sp[-1].ToBoolean();
        (--sp)->SetUndefined();
        ip = truth == (op == 0x11) ? ip + 1 + int32_t(uint32_t(*ip)) : ip + 1;
        continue;
      }
      case WordOp::IfTrueB:
      case WordOp::IfFalseB: {
        const bool truth = (--sp)->AsBool();
        ip = truth == (op == WordOp::IfTrueB) ? ip + 1 + int32_t(uint32_t(*ip)) : ip + 1;
        continue;
      }
      case 0x0C:
      case 0x0D:
      case 0x0E:
      case 0x0F:
      case 0x13:
      case 0x14:
      case 0x15:
      case 0x16:
      case 0x17:
      case 0x18:
      case 0x19:
      case 0x1A: {
        unsigned kind = 0;
        bool negate = false;
        if (op <= 0x0F) {
          kind = op - 0x0C;
          negate = true;
        } else if (op <= 0x14) {
          kind = 4;
          negate = op == 0x14;
        } else if (op <= 0x18) {
          kind = op - 0x15;
        } else {
          kind = 5;
          negate = op == 0x1A;
        }
        bool holds = false;
        const bool ok = Relate(vm, op >= 0x19 ? op : word, kind, sp[-2], sp[-1], holds);
        (--sp)->SetUndefined();
        (--sp)->SetUndefined();
        if (!ok) {
          position = int64_t(ip - code);
          ++ip;
          goto exception;
        }
        ip = holds != negate ? ip + 1 + int32_t(uint32_t(*ip)) : ip + 1;
        continue;
      }
      case WordOp::IfIsType: {
        const ClassTraits* type = reinterpret_cast<const ClassTraits*>(uintptr_t(ip[0]));
        const bool is = vm.IsOfType(sp[-1], type);
        (--sp)->SetUndefined();
        if (vm.IsExceptionPending()) {
          position = int64_t(ip - code) + 1;
          ip += 2;
          goto exception;
        }
        ip = is ? ip + 2 + int32_t(uint32_t(ip[1])) : ip + 2;
        continue;
      }
      case 0x1B: {
        // Offsets count from the opcode word.
        const uint64_t* at = ip - 1;
        const Value& top = sp[-1];
        int64_t index = -1;
        if (top.GetKind() == Value::Kind_Int) index = top.AsInt();
        if (top.GetKind() == Value::Kind_UInt) index = top.AsUInt();
        if (top.GetKind() == Value::Kind_Number) index = DoubleToInt32(top.AsNumber());
        (--sp)->SetUndefined();
        const uint64_t highest = ip[1];
        const uint64_t offset = index < 0 || uint64_t(index) > highest ? ip[0] : ip[2 + index];
        ip = at + int32_t(uint32_t(offset));
        continue;
      }
      case 0x47:
        if (frame->result) frame->result->SetUndefined();
        goto end_frame;
      case 0x48:
        if (frame->result) frame->result->Swap(sp[-1]);
        (--sp)->SetUndefined();
        goto end_frame;
      case 0xEF:
        ip += 4;
        continue;
      case WordOp::RecordType: {
        // Counts the traits the register holds; the second value of the same traits asks for a
        // translation that knows them.
        auto* record = reinterpret_cast<TypeProbeRecord*>(uintptr_t(ip[0]));
        Traits* traits = vm.GetInstanceTraitsOfValue(regs[ip[1]]);
        ip += 2;
        TypeProbeRecord* match = nullptr;
        TypeProbeRecord* last = nullptr;
        unsigned records = 0;
        for (TypeProbeRecord* r = record; r && !match; r = r->next) {
          ++records;
          last = r;
          if (!r->traits) r->traits = traits;
          if (r->traits == traits) match = r;
        }
        if (!match && last && records < 6) {
          frame->code->wordCode->probes.push_back(TypeProbeRecord{0, traits, nullptr});
          match = last->next = &frame->code->wordCode->probes.back();
        }
        if (match && match->count != 0xFFFFFFFFu && ++match->count == 2) frame->code->retranslate = true;
        continue;
      }
      case 0xF0:
      case 0xF1:
        ++ip;
        continue;

      // ---- constants and the stack ----
      case 0x20:
        (sp++)->SetNull();
        continue;
      case 0x21:
        (sp++)->SetUndefined();
        continue;
      case 0x26:
      case 0x27:
        (sp++)->SetBool(op == 0x26);
        continue;
      case 0x28:
        (sp++)->SetNumber(std::nan(""));
        continue;
      case 0x24:
        (sp++)->SetSInt32(int8_t(*ip++));
        continue;
      case 0x25:
      case 0x2D:
        (sp++)->SetSInt32(int32_t(uint32_t(*ip++)));
        continue;
      case 0x2E:
        (sp++)->SetUInt32(uint32_t(*ip++));
        continue;
      case 0x2F:
        (sp++)->SetNumber(WordToDouble(*ip++));
        continue;
      case 0x2C:
        (sp++)->AssignString(reinterpret_cast<ASStringNode*>(uintptr_t(*ip++)));
        continue;
      case WordOp::PushConstant:
        // An object the translator knew (a class, a prepared error): the word code holds it.
        (sp++)->AssignObject(reinterpret_cast<Object*>(uintptr_t(*ip++)));
        continue;
      case 0x31: {
        Value& v = *sp++;
        v.SetUndefined();
        v.PickNamespace(reinterpret_cast<Namespace*>(uintptr_t(*ip++)));
        continue;
      }
      case 0x29:
        (--sp)->SetUndefined();
        continue;
      case WordOp::PopNrc:
        --sp;
        continue;
      case 0x2A:
        sp->Assign(sp[-1]);
        ++sp;
        continue;
      case WordOp::DupNrc:
        sp->Assign(sp[-1]);
        ++sp;
        continue;
      case 0x2B:
        sp[-1].Swap(sp[-2]);
        continue;

      // ---- registers ----
      case 0xD0:
      case 0xD1:
      case 0xD2:
      case 0xD3:
        CopyValue(*sp++, regs[op - 0xD0]);
        continue;
      case 0x62:
        CopyValue(*sp++, regs[*ip++]);
        continue;
      case 0xD5:
      case 0xD6:
      case 0xD7:
        regs[op - 0xD4].Swap(sp[-1]);
        (--sp)->SetUndefined();
        continue;
      case 0x63:
        regs[*ip++].Swap(sp[-1]);
        (--sp)->SetUndefined();
        continue;
      case 0x08:
        regs[*ip++].SetUndefined();
        continue;
      case 0x92:
      case 0x94: {
        Value& r = regs[*ip++];
        double d = 0;
        if (!r.ToNumber(d)) {
          RAISED_AT_LAST_WORD();
        }
        r.SetNumber(op == 0x92 ? d + 1 : d - 1);
        continue;
      }
      case 0xC2:
      case 0xC3: {
        Value& r = regs[*ip++];
        const int32_t step = op == 0xC2 ? 1 : -1;
        if (r.GetKind() == Value::Kind_UInt) {
          r.SetSInt32(int32_t(r.AsUInt() + uint32_t(step)));
          continue;
        }
        int32_t i = 0;
        if (!r.ToInt32(i)) {
          RAISED_AT_LAST_WORD();
        }
        r.SetSInt32(int32_t(uint32_t(i) + uint32_t(step)));
        continue;
      }
      case 0x88:
      case 0x89: {
        Value& r = regs[*ip++];
        const uint32_t step = op == 0x88 ? 1u : uint32_t(-1);
        if (r.GetKind() == Value::Kind_Int) {
          r.SetUInt32(uint32_t(r.AsInt()) + step);
          continue;
        }
        uint32_t u = 0;
        if (!r.ToUInt32(u)) {
          RAISED_AT_LAST_WORD();
        }
        r.SetUInt32(u + step);
        continue;
      }
      case WordOp::IncLocalTu:
      case WordOp::DecLocalTu: {
        Value& r = regs[*ip++];
        r.SetUInt32(r.AsUInt() + (op == WordOp::IncLocalTu ? 1u : uint32_t(-1)));
        continue;
      }
      case WordOp::IncLocalTi:
      case WordOp::DecLocalTi: {
        Value& r = regs[*ip++];
        r.SetSInt32(int32_t(uint32_t(r.AsInt()) + (op == WordOp::IncLocalTi ? 1u : uint32_t(-1))));
        continue;
      }
      case WordOp::IncLocalD:
      case WordOp::DecLocalD: {
        Value& r = regs[*ip++];
        r.SetNumber(r.AsNumber() + (op == WordOp::IncLocalD ? 1.0 : -1.0));
        continue;
      }

      // ---- arithmetic ----
      case 0x90:
      case 0x91:
      case 0x93: {
        double d = 0;
        if (!sp[-1].ToNumber(d)) {
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        sp[-1].SetNumber(op == 0x90 ? -d : op == 0x91 ? d + 1 : d - 1);
        continue;
      }
      case 0xC0:
      case 0xC1:
      case 0xC4:
      case 0x97: {
        int32_t i = 0;
        if (!sp[-1].ToInt32(i)) {
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        const uint32_t u = uint32_t(i);
        sp[-1].SetSInt32(int32_t(op == 0xC0 ? u + 1 : op == 0xC1 ? u - 1 : op == 0xC4 ? 0u - u : ~u));
        continue;
      }
      case WordOp::IncrementD:
        sp[-1].SetNumber(sp[-1].AsNumber() + 1);
        continue;
      case WordOp::DecrementD:
        sp[-1].SetNumber(sp[-1].AsNumber() - 1);
        continue;
      case WordOp::NegateD:
        sp[-1].SetNumber(-sp[-1].AsNumber());
        continue;
      case WordOp::NegateTi:
        sp[-1].SetSInt32(int32_t(0u - uint32_t(sp[-1].AsInt())));
        continue;
      case WordOp::IncrementTi:
        sp[-1].SetSInt32(int32_t(uint32_t(sp[-1].AsInt()) + 1));
        continue;
      case WordOp::DecrementTi:
        sp[-1].SetSInt32(int32_t(uint32_t(sp[-1].AsInt()) - 1));
        continue;
      case 0x96:
        sp[-1].SetBool(!sp[-1].ToBoolean());
        continue;
      case WordOp::NotB:
        sp[-1].SetBool(!sp[-1].AsBool());
        continue;
      case 0x95: {
        ASString text = TypeOfValue(vm, sp[-1]);
        sp[-1].AssignString(text);
        continue;
      }
      case 0xA0:
        if (sp[-2].IsNumeric() && sp[-1].IsNumeric()) {
          // Numbers of any kind add as Numbers (two ints too: the sum may pass the int range).
          const double sum = NumberOf(sp[-2]) + NumberOf(sp[-1]);
          (--sp)->SetUndefined();
          sp[-1].SetNumber(sum);
          continue;
        }
        if (!AddValues(vm, sp[-2], sp[-1])) {
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        (--sp)->SetUndefined();
        continue;
      case 0xA1:
      case 0xA2:
      case 0xA3:
      case 0xA4: {
        double x = 0;
        double y = 0;
        if (sp[-1].IsNumeric() && sp[-2].IsNumeric()) {
          y = NumberOf(sp[-1]);
          x = NumberOf(sp[-2]);
        } else if (!sp[-1].ToNumber(y) || !sp[-2].ToNumber(x)) {
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        (--sp)->SetUndefined();
        sp[-1].SetNumber(op == 0xA1 ? x - y : op == 0xA2 ? x * y : op == 0xA3 ? x / y : ModuloNumbers(x, y));
        continue;
      }
      case 0xA5:
      case 0xA6:
      case 0xA7:
      case 0xA8:
      case 0xA9:
      case 0xAA:
      case 0xC5:
      case 0xC6:
      case 0xC7: {
        uint32_t right = 0;
        int32_t left = 0;
        bool ok = true;
        if (op == 0xA5 || op == 0xA6 || op == 0xA7) {
          uint32_t l = 0;
          ok = sp[-1].ToUInt32(right) && (op == 0xA7 ? sp[-2].ToUInt32(l) : sp[-2].ToInt32(left));
          if (op == 0xA7) left = int32_t(l);
        } else {
          int32_t r = 0;
          ok = sp[-1].ToInt32(r) && sp[-2].ToInt32(left);
          right = uint32_t(r);
        }
        if (!ok) {
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        (--sp)->SetUndefined();
        const uint32_t l = uint32_t(left);
        switch (op) {
          case 0xA5:
            sp[-1].SetSInt32(int32_t(l << (right & 31)));
            break;
          case 0xA6:
            sp[-1].SetSInt32(left >> (right & 31));
            break;
          case 0xA7:
            sp[-1].SetUInt32(l >> (right & 31));
            break;
          case 0xA8:
            sp[-1].SetSInt32(int32_t(l & right));
            break;
          case 0xA9:
            sp[-1].SetSInt32(int32_t(l | right));
            break;
          case 0xAA:
            sp[-1].SetSInt32(int32_t(l ^ right));
            break;
          case 0xC5:
            sp[-1].SetSInt32(int32_t(l + right));
            break;
          case 0xC6:
            sp[-1].SetSInt32(int32_t(l - right));
            break;
          default:
            sp[-1].SetSInt32(int32_t(l * right));
            break;
        }
        continue;
      }
      case WordOp::AddTi:
      case WordOp::SubtractTi:
      case WordOp::MultiplyTi: {
        const uint32_t l = uint32_t(sp[-2].AsInt());
        const uint32_t r = uint32_t(sp[-1].AsInt());
        --sp;
        sp[-1].SetSInt32(int32_t(op == WordOp::AddTi ? l + r : op == WordOp::SubtractTi ? l - r : l * r));
        continue;
      }
      case WordOp::AddD:
      case WordOp::SubtractD:
      case WordOp::MultiplyD:
      case WordOp::DivideD: {
        const double x = sp[-2].AsNumber();
        const double y = sp[-1].AsNumber();
        --sp;
        sp[-1].SetNumber(op == WordOp::AddD ? x + y : op == WordOp::SubtractD ? x - y : op == WordOp::MultiplyD ? x * y : x / y);
        continue;
      }
      case 0xAB:
      case 0xAC:
      case 0xAD:
      case 0xAE:
      case 0xAF:
      case 0xB0: {
        const unsigned kind = op == 0xAB ? 4 : op == 0xAC ? 5 : op - 0xAD;
        bool holds = false;
        if (!Relate(vm, word, kind, sp[-2], sp[-1], holds)) {
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        (--sp)->SetUndefined();
        sp[-1].SetBool(holds);
        continue;
      }

      // ---- conversions and types ----
      case 0x70:
        if (!sp[-1].ToStringValue(*vm.GetStringManager())) {
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        continue;
      case 0x73:
      case 0x74:
      case 0x75:
      case 0x76:
      case 0x85: {
        Value& v = sp[-1 - int64_t(*ip++ & 0xFFFF)];
        bool ok = true;
        if (op == 0x73) ok = v.ToInt32Value();
        if (op == 0x74) ok = v.ToUInt32Value();
        if (op == 0x75) ok = v.ToNumberValue();
        if (op == 0x76) v.SetBool(v.ToBoolean());
        if (op == 0x85) {
          if (v.IsUndefined()) {
            v.SetNull();
          } else if (!v.IsString() && !v.IsNullObject()) {
            ok = v.ToStringValue(*vm.GetStringManager());
          }
        }
        if (!ok) RAISED_AT_LAST_WORD();
        continue;
      }
      case 0x71:
      case 0x72: {
        // The XML support escapes: element content keeps XML values' own text.
        XMLSupport* xml = vm.GetXMLSupport();
        const bool ok = op == 0x71 ? xml->EscapeXmlElement(sp[-1]) : xml->EscapeXmlAttribute(sp[-1]);
        if (!ok) {
          if (!vm.IsExceptionPending()) vm.ThrowTypeError(VM::Error(vm, 1034));
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        continue;
      }
      case 0x78: {
        // A filter (a.(condition)) runs on XML and XMLList values only.
        const Value& v = sp[-1];
        const uint32_t type = v.IsObject() && v.GetObject() ? v.GetObject()->GetTraits()->GetTypeCode() : 0;
        if (type != Traits::Type_XML && type != Traits::Type_XMLList) {
          vm.ThrowTypeError(VM::Error(vm, 1123));
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        continue;
      }
      case 0x77:
        if (sp[-1].IsUndefined() || sp[-1].IsNullObject() || sp[-1].IsNullString()) {
          vm.ThrowTypeError(VM::Error(vm, 1009));
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        continue;
      case 0x80: {
        const ClassTraits* type = reinterpret_cast<const ClassTraits*>(uintptr_t(*ip++));
        Value& v = sp[-1 - int64_t(*ip++ & 0xFFFF)];
        if (!type) {
          vm.ThrowReferenceError(VM::Error(vm, 1069));
        } else {
          vm.CoerceToType(type, v);
        }
        RAISED_AT_LAST_WORD();
        continue;
      }
      case 0x86:
      case 0xB2: {
        const ClassTraits* type = reinterpret_cast<const ClassTraits*>(uintptr_t(*ip++));
        const bool is = vm.IsOfType(sp[-1], type);
        RAISED_AT_LAST_WORD();
        if (op == 0xB2) {
          sp[-1].SetBool(is);
        } else if (!is) {
          sp[-1].SetNull();
        }
        continue;
      }
      case 0x87:
      case 0xB3:
      case 0xB1: {
        const Value& t = sp[-1];
        Object* typeObject = t.IsObject() ? t.GetObject() : nullptr;
        if (op == 0xB1) {
          // instanceof: the prototype chain of the value against the type's prototype.
          // A method closure or native function is a function to scripts, though not an object.
          bool holds = false;
          Traits* typeTraits = typeObject ? typeObject->GetTraits() : t.IsFunction() ? vm.GetInstanceTraitsOfValue(t) : nullptr;
          if (!typeTraits) {
            vm.ThrowTypeError(VM::Error(vm, 1040));
            position = int64_t(ip - code) - 1;
            goto exception;
          }
          ClassTraits* cls = typeObject && typeTraits->IsClassTraits() ? static_cast<ClassTraits*>(typeTraits) : nullptr;
          if (!cls && (typeTraits->IsClassTraits() || typeTraits->GetTypeCode() != Traits::Type_Function)) {
            vm.ThrowTypeError(VM::Error(vm, 1040));
            position = int64_t(ip - code) - 1;
            goto exception;
          }
          // The value's own class and its parents; interfaces do not count. A function type holds
          // a value when one of those classes has for prototype the class object the function's
          // own traits report.
          const Value& v = sp[-2];
          if (!v.IsUndefined() && !v.IsNullObject() && !v.IsNullString()) {
            const Traits* wanted = cls ? cls->GetInstanceTraits() : nullptr;
            const Object* functionClass = cls ? nullptr : static_cast<InstanceTraits*>(typeTraits)->GetClass();
            unsigned steps = 0;
            for (Traits* t = vm.GetInstanceTraitsOfValue(v); t && !holds && steps++ < Traits::kMaxChainDepth;
                 t = t->GetParent()) {
              if (cls) {
                holds = t == wanted;
              } else if (functionClass && !t->IsClassTraits()) {
                Class* owner = static_cast<InstanceTraits*>(t)->GetClass();
                holds = owner && owner->GetPrototype() == functionClass;
              }
            }
          }
          (--sp)->SetUndefined();
          sp[-1].SetBool(holds);
          continue;
        }
        if (op == 0x87 && vm.ThrowNullOrUndefinedError(t)) {
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        if (!typeObject || !typeObject->GetTraits()->IsClassTraits()) {
          vm.ThrowTypeError(VM::Error(vm, 1041));
          position = int64_t(ip - code) - 1;
          goto exception;
        }
        const bool is = vm.IsOfType(sp[-2], static_cast<ClassTraits*>(typeObject->GetTraits()));
        (--sp)->SetUndefined();
        if (op == 0xB3) {
          sp[-1].SetBool(is);
        } else if (!is) {
          sp[-1].SetNull();
        }
        RAISED_AT_LAST_WORD();
        continue;
      }

      // ---- scopes ----
      case 0x1D:
        scopes[--scopeDepth].SetUndefined();
        continue;
      case 0x64:
        if (Object* global = GlobalOf(*frame)) {
          (sp++)->AssignObject(global);
        } else {
          (sp++)->SetNull();
        }
        continue;
      case 0x06:
      case 0x07: {
        // The default XML namespace of the running frame (the frame restores its caller's).
        ASString uri = vm.GetBuiltin(0);
        if (op == 0x06) {
          uri = frame->abcFile->GetInternedString(uint32_t(*ip++));
        } else {
          if (sp[-1].GetKind() == Value::Kind_Namespace && sp[-1].GetNamespace()) {
            // A Namespace value becomes the default namespace itself, prefix and all.
            vm.SetDefaultNamespace(sp[-1].GetNamespace());
            (--sp)->SetUndefined();
            continue;
          }
          const bool ok = sp[-1].ToString(uri);
          (--sp)->SetUndefined();
          if (!ok) RAISED_AT_LAST_WORD();
        }
        RAISED_AT_LAST_WORD();
        // An empty URI from dxnslate leaves the default namespace as it was.
        if (op == 0x07 && uri.IsEmpty()) continue;
        GcPtr<Namespace> ns = vm.MakeInternedNamespace(NS_Public, uri);
        vm.SetDefaultNamespace(ns.Get());
        continue;
      }
      case 0x65: {
        Value& v = *sp++;
        v.Assign(scopes[*ip++]);
        v.SetWithScope(false);
        continue;
      }

      // ---- global slots ----
      case 0x6E: STEP(GetGlobalSlot(cx, *frame, uint32_t(*ip++)));
      case 0x6F: STEP(SetGlobalSlot(cx, *frame, uint32_t(*ip++)));

      // ---- the VM operations ----
      case 0x66: {
        // The cache words follow the name; they are written only while the body runs.
        const uint32_t name = uint32_t(*ip);
        uint64_t* cache = const_cast<uint64_t*>(ip + 1);
        ip += 5;
        // A filled entry means a fixed name: the object alone is on the stack, and a hit builds no
        // multiname and looks nothing up.
        if (cache[0] && ReadCachedProperty(vm, cache, sp[-1])) goto after_step;
        if (sp > base && sp[-1].IsObject() && frame->abcFile) {
          const Multiname* fixed = frame->abcFile->GetMultiname(name);
          if (fixed && ReadPlainDynamicProperty(vm, *fixed, sp[-1])) goto after_step;
        }
        // A name from the stack alone (no namespace from it) may be an element index.
        if (!cache[0] && sp - base >= 2 && IsRuntimeNameOnly(*frame, name) && ReadIndexed(vm, sp)) goto after_step;
        StepContext cx = context();
        Multiname multiname;
        if (TakeMultiname(cx, name, multiname) && HasOperands(cx, 1) && !vm.ThrowNullOrUndefinedError(cx.sp[-1])) {
          GetPropertyCached(vm, cache, frame->code->wordCode, cx.sp[-1], multiname, cx.sp == sp);
        }
        sp = cx.sp;
        goto after_step;
      }
      case WordOp::GetSlotKnown: {
        // A binding of the object's class found when the body was translated, read by its number.
        const uint64_t binding = *ip++;
        Value& top = sp[-1];
        if (vm.ThrowNullOrUndefinedError(top)) RAISED_AT_LAST_WORD();
        Object* object = top.IsObject() ? top.GetObject() : nullptr;
        SlotInfo* slot = object ? object->GetTraits()->GetSlotInfo(binding - 1) : nullptr;
        if (!slot) {
          vm.ThrowVerifyError(VM::Error(vm, 1026));
          RAISED_AT_LAST_WORD();
        }
        const Value self(top);
        if (!slot->GetValue(vm, top, self) && !vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1069));
        RAISED_AT_LAST_WORD();
        continue;
      }
      case WordOp::GetIndex: {
        // The translator writes it for a Vector read by a numeric name; the multiname stays for
        // the index that names no element (the read by name then runs, as getproperty's would).
        const uint32_t name = uint32_t(*ip++);
        if (ReadIndexed(vm, sp)) goto after_step;
        StepContext cx = context();
        Multiname multiname;
        if (TakeMultiname(cx, name, multiname) && HasOperands(cx, 1) && !vm.ThrowNullOrUndefinedError(cx.sp[-1])) {
          GetPropertyCached(vm, nullptr, nullptr, cx.sp[-1], multiname, false);
        }
        sp = cx.sp;
        goto after_step;
      }
      case 0x04: STEP(GetSuper(cx, uint32_t(*ip++)));
      case 0x05: STEP(SetSuper(cx, uint32_t(*ip++)));
      case 0x1C: STEP(PushWith(cx));
      case 0x30: STEP(PushScope(cx));
      case 0x1E: STEP(NextName(cx));
      case 0x1F: STEP(HasNext(cx));
      case 0x23: STEP(NextValue(cx));
      case 0x32: {
        const uint32_t objectReg = uint32_t(ip[0]);
        const uint32_t indexReg = uint32_t(ip[1]);
        ip += 2;
        STEP(HasNext2(cx, objectReg, indexReg));
      }
      case 0x40: STEP(NewFunction(cx, uint32_t(*ip++)));
      case 0x41: STEP(CallValue(cx, uint32_t(*ip++)));
      case 0x42: STEP(ConstructValue(cx, uint32_t(*ip++)));
      case 0x43: {
        const uint32_t method = uint32_t(ip[0]);
        const uint32_t argc = uint32_t(ip[1]);
        const uint32_t count = uint32_t(ip[2]);
        ip += 3;
        if (EnterTableMethod(vm, base, sp, method, argc, count)) goto after_step;
        STEP(CallMethodIndex(cx, method, argc, count));
      }
      case 0xB9: {
        const uint32_t method = uint32_t(ip[0]);
        const uint32_t argc = uint32_t(ip[1]);
        const uint32_t count = uint32_t(ip[2]);
        ip += 3;
        STEP(CallSuperMethodIndex(cx, method, argc, count));
      }
      case 0x45:
      case 0x46:
      case 0x4A:
      case 0x4C:
      case 0x4E:
      case 0x4F:
      case 0xBA:
      case 0xBB: {
        const uint32_t first = uint32_t(ip[0]);
        const uint32_t argc = uint32_t(ip[1]);
        // callproperty, callproplex and callpropvoid carry two cache entries after their operands,
        // written only while the body runs.
        uint64_t* cache = const_cast<uint64_t*>(ip + 2);
        WordCode* code = frame->code->wordCode;
        ip += 2;
        if (op == 0x46 || op == 0x4C || op == 0x4F) {
          ip += 4;
          if (cache[0] && EnterCachedMethod(vm, cache, sp, argc, op == 0x4F)) goto after_step;
        }
        switch (op) {
          case 0x45: STEP(CallSuper(cx, first, argc));
          case 0x46: STEP(CallProperty(cx, first, argc, cache, code));
          case 0x4A: STEP(ConstructProp(cx, first, argc));
          case 0x4C: STEP(CallPropLex(cx, first, argc, cache, code));
          case 0x4E: STEP(CallSuperVoid(cx, first, argc));
          case 0x4F: STEP(CallPropVoid(cx, first, argc, cache, code));
          case 0xBA: STEP(CallThroughGetter(cx, first, argc));
          default: STEP(CallThroughSuperGetter(cx, first, argc));
        }
      }
      case 0x49: STEP(ConstructSuper(cx, uint32_t(*ip++)));
      case 0x50: STEP(ConstructClass(cx, uint32_t(*ip++)));
      case 0x53: STEP(ApplyType(cx, uint32_t(*ip++)));
      case 0x55: STEP(NewObject(cx, uint32_t(*ip++)));
      case 0x57: STEP(NewActivation(cx));
      case 0x58: STEP(NewClass(cx, uint32_t(*ip++)));
      case 0x5A: STEP(NewCatch(cx, uint32_t(*ip++)));
      case 0x56: STEP(NewArray(cx, uint32_t(*ip++)));
      case 0x59: STEP(GetDescendantsStep(cx, uint32_t(*ip++)));
      case 0x5D:
      case 0x5E: {
        // The holder cache words follow the name; they are written only while the body runs.
        const uint32_t name = uint32_t(*ip);
        uint64_t* cache = const_cast<uint64_t*>(ip + 1);
        ip += 1 + kHolderCacheWords;
        if (cache[0]) {
          if (Object* holder = FindCachedHolder(cache, *frame, scopes, scopeDepth)) {
            (sp++)->AssignObject(holder);
            continue;
          }
        }
        StepContext cx = context();
        if (op == 0x5D) {
          FindPropStrict(cx, name);
        } else {
          FindProperty(cx, name);
        }
        sp = cx.sp;
        if (!cache[0] && !vm.IsExceptionPending() && sp > base) {
          if (const Multiname* multiname = frame->abcFile ? frame->abcFile->GetMultiname(name) : nullptr) {
            FillHolderCache(cache, frame->code->wordCode, *frame, *multiname, scopes, scopeDepth, sp[-1]);
          }
        }
        goto after_step;
      }
      case 0x60: {
        // The holder cache words and the binding word follow the name.
        const uint32_t name = uint32_t(*ip);
        uint64_t* cache = const_cast<uint64_t*>(ip + 1);
        ip += 2 + kHolderCacheWords;
        if (!cache[kHolderCacheWords]) {
          // The first run finds the holder as findpropstrict does (getlex's own search, which
          // fails the same way: ReferenceError 1065 when nothing holds the name), to fill the
          // entry; the read below then takes its usual way.
          cache[kHolderCacheWords] = kGetLexUncached;
          const Multiname* multiname = frame->abcFile ? frame->abcFile->GetMultiname(name) : nullptr;
          const uint32_t stackParts = Multiname::Flag_RuntimeName | Multiname::Flag_RuntimeNamespace;
          if (multiname && !(multiname->GetFlags() & stackParts) && sp < end && QuietSearch(*frame, scopes, scopeDepth)) {
            StepContext cx = context();
            FindPropStrict(cx, name);
            uint64_t binding = 0;
            if (!vm.IsExceptionPending() && cx.sp > sp &&
                FillHolderCache(cache, frame->code->wordCode, *frame, *multiname, scopes, scopeDepth, cx.sp[-1], &binding)) {
              cache[kHolderCacheWords] = binding + 1;
            }
            while (cx.sp > sp) (--cx.sp)->SetUndefined();
            if (vm.IsExceptionPending()) goto after_step;
          }
        }
        if (cache[0] && cache[kHolderCacheWords] != kGetLexUncached) {
          if (Object* holder = FindCachedHolder(cache, *frame, scopes, scopeDepth)) {
            SlotInfo* slot = holder->GetTraits()->GetSlotInfo(cache[kHolderCacheWords] - 1);
            const Value self(holder);
            if (!slot || !slot->GetValue(vm, *sp, self)) sp->SetUndefined();
            ++sp;
            goto after_step;
          }
        }
        STEP(GetLex(cx, name));
      }
      case 0x61: {
        const uint32_t name = uint32_t(*ip++);
        // A name from the stack alone (no namespace from it) may be an element index.
        if (sp - base >= 3 && IsRuntimeNameOnly(*frame, name) && WriteIndexed(vm, sp)) goto after_step;
        STEP(SetPropertyStep(cx, name));
      }
      case 0x67: STEP(GetOuterScope(cx, uint32_t(*ip++)));
      case 0x68: STEP(InitProperty(cx, uint32_t(*ip++)));
      case 0x6A: STEP(DeletePropertyStep(cx, uint32_t(*ip++)));
      case 0x6C: STEP(GetSlot(cx, uint32_t(*ip++)));
      case 0x6D: STEP(SetSlot(cx, uint32_t(*ip++)));
      case 0xB4: STEP(InOperator(cx));
      case 0xB7: STEP(SetAbsSlot(cx, uint32_t(*ip++)));
      case 0xB8: STEP(InitAbsSlot(cx, uint32_t(*ip++)));
      case 0xCE: STEP(CallFunctionObject(cx, uint32_t(*ip++)));
#undef STEP
#undef RAISED_AT_LAST_WORD

      default:
        // An opcode without an entry is stepped over as one word.
        continue;
    }

  after_step:
    if (vm.IsExceptionPending()) {
      position = int64_t(ip - code) - 1;
      goto exception;
    }
    if (stack.GetDepth() > frameDepth) {
      // The step pushed bytecode frames (a callee, or constructors waiting one on another): this
      // frame waits at the next instruction, and the new frames run first, the topmost first.
      frame->ip = ip;
      frame->sp = sp;
      frame->scopeDepth = uint32_t(scopeDepth);
      owned += unsigned(stack.GetDepth() - frameDepth);
      goto take_up;
    }
  }

exception : {
  // Past the budget or the time no handler may catch: the run unwinds to its caller.
  const int64_t target = gAbandoned ? -1 : FindExceptionHandler(vm, *frame, position);
  if (target >= 0) {
    for (Value* p = base; p < sp; ++p) p->SetUndefined();
    sp = base;
    for (size_t i = 0; i < scopeDepth; ++i) scopes[i].SetUndefined();
    scopeDepth = 0;
    Value exception(vm.GetException());
    vm.ClearException();
    (sp++)->Swap(exception);
    ip = code + target;
    goto resume;
  }
}

end_frame:
  stack.Pop(vm);
  if (--owned == 0 || !stack.GetDepth()) return owned;
  goto take_up;

resume:
  // Continues the loop after a handler was found.
  for (;;) {
    // Re-entering the loop body through take_up keeps one copy of the dispatch: the frame's
    // state is saved and loaded again.
    frame->ip = ip;
    frame->sp = sp;
    frame->scopeDepth = uint32_t(scopeDepth);
    goto take_up;
  }
}

}  // namespace Calyxa::Orl::AS3
