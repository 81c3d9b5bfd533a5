/*
 * Routes counted-object allocation through the kit heaps, with null standing for failure, and runs
 * the weak proxy's lifetime. A proxy is placed in its object's heap and starts with one reference
 * held by the object. Each CreateWeakProxy caller adds one, and the object's destructor nulls the
 * proxy and drops the object's reference.
 */
#include "uikit/kernel/ref_count.h"

#include <new>

namespace Calyxa {

void* HeapObject::operator new(size_t size) noexcept {
  return GlobalHeap ? GlobalHeap->Alloc(size) : nullptr;
}

void* HeapObject::operator new(size_t size, MemoryHeap* heap) noexcept {
  return heap ? heap->Alloc(size) : nullptr;
}

void HeapObject::operator delete(void* ptr) noexcept {
  if (ptr && GlobalHeap) GlobalHeap->Free(ptr);
}

void HeapObject::operator delete(void* ptr, MemoryHeap*) noexcept { operator delete(ptr); }

void WeakProxy::Release() {
  if (refCount_-- == 1) {
    this->~WeakProxy();
    GlobalHeap->Free(this);
  }
}

WeakProxy* RefCountWeakSupport::CreateWeakProxy() {
  if (!weakProxy_) {
    AllocInfo info;
    void* memory = GlobalHeap ? GlobalHeap->AllocInHeapOf(this, sizeof(WeakProxy), &info) : nullptr;
    if (!memory) return nullptr;
    weakProxy_ = new (memory) WeakProxy(this);
  }
  // The constructor's count of 1 is the object's own reference, which the destructor releases;
  // this AddRef is the caller's, so a fresh proxy returns with count 2.
  weakProxy_->AddRef();
  return weakProxy_;
}

RefCountWeakSupport::~RefCountWeakSupport() {
  if (weakProxy_) {
    weakProxy_->NotifyObjectDied();
    weakProxy_->Release();
  }
}

}  // namespace Calyxa
