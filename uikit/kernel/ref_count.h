#pragma once
// Reference counting for kit objects. An object starts with count 1 (its creator's reference)
// and is destroyed and returned to the heap that owns it by the Release that ends the count.
// Kit objects are allocated on kit heaps: plain `new` uses the global heap, `new (heap)` a
// given one, and `delete` finds the owning heap from the address.

#include "uikit/kernel/atomics.h"
#include "uikit/kernel/memory_heap.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

// Allocation on the kit heaps for counted objects. A failed allocation gives null: kit code
// checks `new` results instead of catching.
class HeapObject {
 public:
  static void* operator new(size_t size) noexcept;
  static void* operator new(size_t size, MemoryHeap* heap) noexcept;
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void* ptr) noexcept;
  static void operator delete(void* ptr, MemoryHeap*) noexcept;
  static void operator delete(void*, void*) noexcept {}
};

class RefCountBase : public HeapObject {
 public:
  RefCountBase() = default;
  RefCountBase(const RefCountBase&) = delete;
  RefCountBase& operator=(const RefCountBase&) = delete;

  void AddRef() { AtomicExchangeAdd(&refCount_, 1); }
  // The count left (0 once the object is gone), read in the same atomic step.
  int32_t Release() {
    const int32_t left = AtomicExchangeAdd(&refCount_, -1) - 1;
    if (left == 0) delete this;
    return left;
  }
  int32_t GetRefCount() const { return refCount_; }

 protected:
  virtual ~RefCountBase() = default;

 private:
  int32_t refCount_ = 1;
};

// For objects that only the thread playing their movie touches: plain arithmetic.
class RefCountBaseNTS : public HeapObject {
 public:
  RefCountBaseNTS() = default;
  RefCountBaseNTS(const RefCountBaseNTS&) = delete;
  RefCountBaseNTS& operator=(const RefCountBaseNTS&) = delete;

  void AddRef() { ++refCount_; }
  void Release() {
    if (refCount_-- == 1) delete this;
  }
  int32_t GetRefCount() const { return refCount_; }

 protected:
  virtual ~RefCountBaseNTS() = default;

 private:
  int32_t refCount_ = 1;
};

class RefCountWeakSupport;

// Outlives its object: the object pointer turns null when the object is destroyed, and the
// proxy goes when its last holder drops it. Single-thread counting, like its users.
class WeakProxy {
 public:
  WeakProxy(RefCountWeakSupport* object) : object_(object) {}

  void AddRef() { ++refCount_; }
  void Release();
  int32_t GetRefCount() const { return refCount_; }

  bool IsAlive() const { return object_ != nullptr; }
  RefCountWeakSupport* GetObject() const { return object_; }
  void NotifyObjectDied() { object_ = nullptr; }

 private:
  int32_t refCount_ = 1;
  RefCountWeakSupport* object_;
};

class RefCountWeakSupport : public RefCountBase {
 public:
  // The proxy with one more reference for the caller, or null when the object's heap cannot
  // hold it (a later call tries again).
  WeakProxy* CreateWeakProxy();

 protected:
  ~RefCountWeakSupport() override;

 private:
  WeakProxy* weakProxy_ = nullptr;
};

}  // namespace Calyxa
