#include "uikit/orl/as3/vm/call_frame.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <new>

namespace Calyxa::Orl::AS3 {

bool CallFrame::Enter(VM& vm, MethodBodyCode& body) {
  // One reservation holds the registers, then the operands, then the scopes: one step to take and
  // one to give back per call.
  const size_t count = size_t(body.registerCount) + body.operandCount + body.scopeCount;
  Value* slots = vm.GetOperandStack().Reserve(count, saved);
  if (!slots) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return false;
  }
  registers = slots;
  operands = slots + body.registerCount;
  scopes = operands + body.operandCount;
  savedDefaultNs.SetPtr(vm.GetDefaultNamespace());
  vm.SetDefaultNamespace(nullptr);
  code = &body;
  ip = body.code;
  ++body.activeCalls;
  active = 1;
  return true;
}

void CallFrame::Teardown(VM& vm) {
  if (active) {
    vm.GetOperandStack().Restore(saved);
    vm.SetDefaultNamespace(savedDefaultNs.Get());
    savedDefaultNs.Reset();
    if (code && code->activeCalls) --code->activeCalls;
    active = 0;
  }
  func.SetUndefined();
}

CallStack::~CallStack() {
  // Destroy ran before (the VM tears its frames down); only the pages remain.
  for (size_t i = pages_.GetSize(); i-- > 0;) GlobalHeap->Free(pages_[i]);
}

CallFrame* CallStack::Push(MemoryHeap* heap) {
  if (depth_ >= kMaxDepth) return nullptr;
  const size_t page = depth_ / kFramesPerPage;
  if (page >= pages_.GetSize()) {
    AllocInfo info;
    info.StatId = StatMV_VM_CallFrame_Mem;
    void* memory = heap->Alloc(kFramesPerPage * sizeof(CallFrame), &info);
    if (!memory) return nullptr;
    if (!pages_.PushBack(static_cast<CallFrame*>(memory))) {
      heap->Free(memory);
      return nullptr;
    }
  }
  // Default-initialised: every member has its initialiser, and value-initialisation would clear
  // the whole record first (a block clear on every call).
  CallFrame* frame = new (&pages_[page][depth_ % kFramesPerPage]) CallFrame;
  ++depth_;
  return frame;
}

void CallStack::Pop(VM& vm) {
  if (!depth_) return;
  CallFrame& frame = At(depth_ - 1);
  frame.Teardown(vm);
  frame.~CallFrame();
  --depth_;
}

void CallStack::Destroy(VM& vm) {
  while (depth_) Pop(vm);
  for (size_t i = pages_.GetSize(); i-- > 0;) GlobalHeap->Free(pages_[i]);
  pages_.Clear();
  pages_.Reserve(0);
}

}  // namespace Calyxa::Orl::AS3
