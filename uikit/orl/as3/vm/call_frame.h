#pragma once
// One active call of a bytecode method, and the VM's paged stack of them (64 frames a page, 1,024
// frames at most). A frame reserves its registers, operands and scopes as one block of the VM's
// operand stack when its body starts and gives it back when it is popped.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/value_stack.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Namespace;
class Object;
class VM;
class VMAbcFile;
struct MethodBodyCode;

struct CallFrame {
  uint8_t active = 0;  // the slots are reserved
  const uint64_t* ip = nullptr;
  MethodBodyCode* code = nullptr;
  VMAbcFile* abcFile = nullptr;
  uint32_t bodyIndex = uint32_t(-1);
  GcObject* owner = nullptr;  // the traits through which the method was reached
  const ValueArray* scopeChain = nullptr;
  Object* global = nullptr;
  Value* result = nullptr;
  GcPtr<Namespace> savedDefaultNs;
  ValueStack::Position saved;  // the VM's stack before the frame's one reservation
  Value* registers = nullptr;
  Value* operands = nullptr;  // the first operand slot
  Value* scopes = nullptr;    // the first scope slot
  // Where a suspended frame's operand and scope stacks stand (the running frame's are the
  // interpreter's own); sp is null until the interpreter first takes the frame up.
  Value* sp = nullptr;
  uint32_t scopeDepth = 0;
  Value func;

  // Reserves the body's registers, operands and scopes and takes over the VM's default
  // namespace. False, with MemoryError 1000 pending, when memory is short.
  bool Enter(VM& vm, MethodBodyCode& body);
  // Gives the reservation back, restores the default namespace and releases func.
  void Teardown(VM& vm);
};

class CallStack {
 public:
  static constexpr size_t kFramesPerPage = 64;
  static constexpr size_t kMaxDepth = 1024;

  CallStack() = default;
  CallStack(const CallStack&) = delete;
  CallStack& operator=(const CallStack&) = delete;
  ~CallStack();

  size_t GetDepth() const { return depth_; }
  CallFrame* Top() const { return depth_ ? &At(depth_ - 1) : nullptr; }
  CallFrame& At(size_t i) const { return pages_[i / kFramesPerPage][i % kFramesPerPage]; }
  // A default frame on top; null when memory is short or the stack is full.
  CallFrame* Push(MemoryHeap* heap);
  // Tears the top frame down; nothing on an empty stack.
  void Pop(VM& vm);
  // Every frame from the last to the first, then the pages.
  void Destroy(VM& vm);

 private:
  ArrayBuf<CallFrame*, ContainerHeap::Owner> pages_;
  size_t depth_ = 0;
};

}  // namespace Calyxa::Orl::AS3
