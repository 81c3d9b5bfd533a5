#pragma once
// The interpreter's steps for the word-code instructions that call, construct, read, write,
// delete or search properties and read and write numbered slots. Each step takes the operands
// its instruction carries, works on the running frame's operand stack and returns; its outcome
// is the stack, the call stack (a bytecode callee's frame is pushed and bound, never run here)
// and the VM's pending error. Every count and index comes from untrusted code: a step never
// takes more values than the stack holds (VerifyError 1024), never pushes past its end
// (VerifyError 1023), and checks multiname and slot indexes against their tables.

#include "uikit/orl/as3/vm/arg_pack.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Multiname;
class Traits;
class VM;
class VMAbcFile;
struct CallFrame;
struct WordCode;

// The argument list of a call step: up to eight values inline, more on the heap.
using ArgList = ArgPack;

// What a step works on: the running frame's operand stack (base to end, sp one past the top),
// its scope stack (outermost first) and the frame itself (its ABC file, declaring traits, saved
// scope chain and global object); the frame may be null when no method runs.
struct StepContext {
  VM& vm;
  Value* base;
  Value* end;
  Value* sp;
  const Value* scopes = nullptr;
  size_t scopeCount = 0;
  CallFrame* frame = nullptr;
  // The scope stack's storage for the steps that push onto it: scopes points into it, and it has
  // room for scopeLimit entries (none when null).
  Value* scopeStore = nullptr;
  size_t scopeLimit = 0;

  size_t Depth() const { return size_t(sp - base); }
  VMAbcFile* GetAbcFile() const;
  Traits* GetDeclaringTraits() const;
};

// ---- call and construct steps ----
// Whether the value is an instance of flash.utils.Proxy (or of a subclass), whose hooks take the
// names its class does not declare: calls and deletes reach it although it is not dynamic.
bool IsProxyReceiver(const Value& receiver);

void CallValue(StepContext& cx, uint32_t argc);                                            // 0x41
void ConstructValue(StepContext& cx, uint32_t argc);                                       // 0x42
void CallMethodIndex(StepContext& cx, uint32_t method, uint32_t argc, uint32_t count);     // 0x43
void CallSuper(StepContext& cx, uint32_t multiname, uint32_t argc);                        // 0x45
void CallProperty(StepContext& cx, uint32_t multiname, uint32_t argc, uint64_t* cache = nullptr, WordCode* code = nullptr);  // 0x46
void ConstructSuper(StepContext& cx, uint32_t argc);                                       // 0x49
void ConstructProp(StepContext& cx, uint32_t multiname, uint32_t argc);                    // 0x4A
void CallPropLex(StepContext& cx, uint32_t multiname, uint32_t argc, uint64_t* cache = nullptr, WordCode* code = nullptr);  // 0x4C
void CallSuperVoid(StepContext& cx, uint32_t multiname, uint32_t argc);                    // 0x4E
void CallPropVoid(StepContext& cx, uint32_t multiname, uint32_t argc, uint64_t* cache = nullptr, WordCode* code = nullptr);  // 0x4F
void ConstructClass(StepContext& cx, uint32_t argc);                                       // 0x50
void ApplyType(StepContext& cx, uint32_t argc);                                            // 0x53
void CallSuperMethodIndex(StepContext& cx, uint32_t method, uint32_t argc, uint32_t count);  // 0xB9
void CallThroughGetter(StepContext& cx, uint32_t method, uint32_t argc);                   // 0xBA
void CallThroughSuperGetter(StepContext& cx, uint32_t method, uint32_t argc);              // 0xBB
void CallFunctionObject(StepContext& cx, uint32_t argc);                                   // 0xCE

// ---- property, scope-search and slot steps ----
void GetSuper(StepContext& cx, uint32_t multiname);            // 0x04
void SetSuper(StepContext& cx, uint32_t multiname);            // 0x05
void GetDescendantsStep(StepContext& cx, uint32_t multiname);  // 0x59
void FindPropStrict(StepContext& cx, uint32_t multiname);      // 0x5D
void FindProperty(StepContext& cx, uint32_t multiname);        // 0x5E
void GetLex(StepContext& cx, uint32_t multiname);              // 0x60
void SetPropertyStep(StepContext& cx, uint32_t multiname);     // 0x61
void GetOuterScope(StepContext& cx, uint32_t index);           // 0x67
void InitProperty(StepContext& cx, uint32_t multiname);        // 0x68
void DeletePropertyStep(StepContext& cx, uint32_t multiname);  // 0x6A
void GetSlot(StepContext& cx, uint32_t slot);                  // 0x6C
void SetSlot(StepContext& cx, uint32_t slot);                  // 0x6D
void InOperator(StepContext& cx);                              // 0xB4
void SetAbsSlot(StepContext& cx, uint32_t slot);               // 0xB7
void InitAbsSlot(StepContext& cx, uint32_t slot);              // 0xB8

// ---- object creation, scope and enumeration steps ----
void PushWith(StepContext& cx);                                       // 0x1C
void NextName(StepContext& cx);                                       // 0x1E
void HasNext(StepContext& cx);                                        // 0x1F
void NextValue(StepContext& cx);                                      // 0x23
void PushScope(StepContext& cx);                                      // 0x30
void HasNext2(StepContext& cx, uint32_t objectReg, uint32_t indexReg);  // 0x32
void NewFunction(StepContext& cx, uint32_t method);                   // 0x40
void NewObject(StepContext& cx, uint32_t pairs);                      // 0x55
void NewArray(StepContext& cx, uint32_t count);                       // 0x56
void NewActivation(StepContext& cx);                                  // 0x57
void NewClass(StepContext& cx, uint32_t classIndex);                  // 0x58
void NewCatch(StepContext& cx, uint32_t handler);                     // 0x5A

// ---- the shared operations behind them ----
// Writes a property of any value: an object's own set operation, else a declared trait of the
// value's type (ReferenceError 1056 when there is none). False with the error pending.
bool SetPropertyOnValue(VM& vm, const Value& target, const Multiname& name, const Value& value);
// Writes a trait through the parent of the declaring traits (or of the target's traits) with the
// parent's method table; false when there is no parent or no such trait (the caller raises).
bool SetSuperProperty(VM& vm, Traits* declaring, const Value& target, const Multiname& name, const Value& value);
// The script global objects that may hold the name (FindInGlobals): the file's domain names the
// script that defines it, else every global object is searched. The holder in out, or false.
bool FindInGlobals(VM& vm, VMAbcFile* file, const Multiname& name, Value& out);

// ---- operand helpers shared by the steps ----
// Moves the argc topmost values into args (the first argument deepest), lowering sp. False with
// VerifyError 1024 pending when the stack holds fewer, or MemoryError 1000.
bool PopArguments(StepContext& cx, uint32_t argc, ArgList& args);
// Builds multiname number index of the running file and takes its run-time parts off the stack.
bool TakeMultiname(StepContext& cx, uint32_t index, Multiname& out);
// True when the stack holds at least n values; VerifyError 1024 otherwise.
bool HasOperands(StepContext& cx, size_t n);
// Pushes a copy; VerifyError 1023 past the end of the frame's operands.
bool PushOperand(StepContext& cx, const Value& v);

}  // namespace Calyxa::Orl::AS3
