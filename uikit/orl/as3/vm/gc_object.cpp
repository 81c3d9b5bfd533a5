#include "uikit/orl/as3/vm/gc_object.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/vm/gc_collector.h"

#include <new>

namespace Calyxa::Orl::AS3 {

void GcWeakProxy::Release() {
  if (--refCount == 0) GlobalHeap->Free(this);
}

GcObject::GcObject(GcCollector* collector) : collectorWord_(reinterpret_cast<uintptr_t>(collector)) {}

GcObject::~GcObject() { DetachWeakProxy(); }

void GcObject::VisitChildren(GcCollector*, GcVisitFn) {}

void GcObject::Free() { delete this; }

void GcObject::ReleaseInternal() {
  GcCollector* collector = GetCollector();
  if (state_ & State_CountMask) {
    collector->BufferRoot(this);
    return;
  }
  if (state_ & State_HasFinalizer) {
    RunFinalizer();
    // The finalizer may have taken a new reference: the object lives on as a possible root.
    if (state_ & State_CountMask) {
      collector->BufferRoot(this);
      return;
    }
  }
  if (state_ & State_InRoots) {
    state_ |= State_ZeroInRoots;
    return;
  }
  Reclaim();
}

void GcObject::Reclaim() {
  GcCollector* collector = GetCollector();
  SetColour(Colour_Black);
  if (state_ & State_InRoots) {
    collector->UnlinkRoot(this);
    state_ &= ~State_InRoots;
  } else if (state_ & State_Listed) {
    collector->UnlinkList(this);
  }
  // Nobody may reach the object through a weak value once it is on its way out.
  DetachWeakProxy();
  collector->FreeObject(this);
}

void GcObject::RunFinalizer() {
  // One time only, under a temporary count so that a reference taken and dropped inside the
  // finalizer does not free the object under it.
  state_ &= ~(State_HasFinalizer | State_FinalizePending);
  RawIncrement();
  Finalize();
  RawDecrement();
}

GcWeakProxy* GcObject::GetWeakProxy() {
  GcCollector* collector = GetCollector();
  if (state_ & State_HasWeakProxy) {
    GcWeakProxy* proxy = collector->FindProxy(this);
    if (proxy) {
      proxy->AddRef();
      return proxy;
    }
    state_ &= ~State_HasWeakProxy;
  }
  AllocInfo info;
  info.StatId = StatMV_VM_Mem;
  void* memory = GlobalHeap->AllocInHeapOf(this, sizeof(GcWeakProxy), &info);
  if (!memory) return nullptr;
  GcWeakProxy* proxy = new (memory) GcWeakProxy{1, this};
  if (!collector->AddProxy(this, proxy)) {
    GlobalHeap->Free(memory);
    return nullptr;
  }
  state_ |= State_HasWeakProxy;
  proxy->AddRef();
  return proxy;
}

void GcObject::DetachWeakProxy() {
  if (!(state_ & State_HasWeakProxy)) return;
  state_ &= ~State_HasWeakProxy;
  GcCollector* collector = GetCollector();
  GcWeakProxy* proxy = collector->FindProxy(this);
  if (!proxy) return;
  proxy->object = nullptr;
  collector->RemoveProxy(this);
  proxy->Release();
}

}  // namespace Calyxa::Orl::AS3
