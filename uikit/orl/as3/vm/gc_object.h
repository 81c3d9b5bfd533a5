#pragma once
// Every heap entity of the ActionScript virtual machine (script objects, class objects, traits,
// namespaces, ABC files, application domains) is a GcObject: counted, freed the moment its count
// reaches zero, and buffered as a possible root of a garbage cycle when a release leaves the count
// above zero. The cycle collector (gc_collector.h) works on the state word kept here.
//
// A reference field whose lowest bit is set holds no count: the collector sets that bit on the
// references of objects it is about to free, so that their destructors release nothing. Every
// release path tests the bit first. Counts are plain: the machine runs on the movie's thread.

#include "uikit/kernel/ref_count.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Calyxa::Orl::AS3 {

class GcCollector;
class GcObject;

// Called by GcObject::VisitChildren with the address of each counted reference the object holds.
using GcVisitFn = void (*)(GcCollector* collector, GcObject** ref);

// The record that weak values share: its object pointer turns null when the object dies, and it
// goes back to the heap when its last holder lets go.
struct GcWeakProxy {
  uint32_t refCount;
  GcObject* object;

  void AddRef() { ++refCount; }
  void Release();
};

inline bool IsNonOwning(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 1) != 0; }
template <typename T>
inline T* WithoutNonOwningBit(T* p) {
  return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(1));
}

class GcObject : public HeapObject {
 public:
  enum StateBits : uint32_t {
    State_CountMask = 0x003FFFFF,
    State_FinalizePending = 1u << 22,
    State_ZeroInRoots = 1u << 23,  // reached zero in the root list: the running pass frees it
    State_InRoots = 1u << 24,
    State_HasFinalizer = 1u << 25,
    State_HasWeakProxy = 1u << 26,
    State_FreeLate = 1u << 27,  // freed after the other garbage of a pass (traits)
    State_ColourShift = 28,
    State_ColourMask = 7u << 28,
    State_Listed = 1u << 31,  // in a generation list or the finalize list
  };
  enum Colour : uint32_t { Colour_Black = 0, Colour_Gray = 1, Colour_White = 2, Colour_Purple = 3, Colour_Kept = 5 };

  // Count 1 (the creator's), black, unlisted, generation 0.
  explicit GcObject(GcCollector* collector);
  GcObject(const GcObject&) = delete;
  GcObject& operator=(const GcObject&) = delete;

  // Calls visit for every counted reference to another GcObject that the object holds.
  virtual void VisitChildren(GcCollector* collector, GcVisitFn visit);
  virtual ~GcObject();
  // Runs once before the object is freed when it was given a finalizer (SetHasFinalizer).
  virtual void Finalize() {}
  // Gives the memory back; the base runs the deleting destructor.
  virtual void Free();

  // Inline: every copy and drop of a value that holds an object counts it.
  void AddRef() {
    if (!IsSaturated()) ++state_;
    state_ &= ~(State_FinalizePending | State_ColourMask);
  }
  void Release() {
    const uint32_t count = state_ & State_CountMask;
    // A saturated count stays: the object then lives as long as the collector.
    if (count == 0 || count == State_CountMask) return;
    --state_;
    // An object already in a list or among the roots only turns purple (what buffering it as a
    // possible root would do), without the call.
    if ((state_ & State_CountMask) && (state_ & (State_InRoots | State_Listed))) {
      SetColour(Colour_Purple);
      return;
    }
    ReleaseInternal();
  }

  // The object's weak proxy with one count for the caller, made on the first call; null when
  // memory is short.
  GcWeakProxy* GetWeakProxy();

  // The release steps after a count went down (Object::ReleaseInternal of the design): buffers a
  // possible root above zero, frees at zero.
  void ReleaseInternal();
  // Takes the object off whatever list holds it and frees it.
  void Reclaim();

  uint32_t GetRefCount() const { return state_ & State_CountMask; }
  uint32_t GetState() const { return state_; }
  Colour GetColour() const { return Colour((state_ & State_ColourMask) >> State_ColourShift); }
  GcCollector* GetCollector() const { return reinterpret_cast<GcCollector*>(collectorWord_ & ~uintptr_t(3)); }
  unsigned GetGeneration() const { return unsigned(collectorWord_ & 3); }

 protected:
  void SetHasFinalizer() { state_ |= State_HasFinalizer; }
  // For an object whose finalizer's work is already done: a collection then frees it, and what it
  // reaches, in the pass that finds it garbage, instead of keeping all of that for one more pass.
  void ClearHasFinalizer() { state_ &= ~State_HasFinalizer; }
  void SetFreeLate() { state_ |= State_FreeLate; }

 private:
  friend class GcCollector;

  void SetColour(Colour c) { state_ = (state_ & ~State_ColourMask) | (uint32_t(c) << State_ColourShift); }
  void SetGeneration(unsigned g) { collectorWord_ = (collectorWord_ & ~uintptr_t(3)) | g; }
  // Count changes of the collector's visitors: no state bits change and a saturated count stays.
  bool IsSaturated() const { return (state_ & State_CountMask) == State_CountMask; }
  void RawIncrement() {
    if (!IsSaturated()) ++state_;
  }
  void RawDecrement() {
    if (!IsSaturated() && (state_ & State_CountMask) != 0) --state_;
  }
  void DetachWeakProxy();
  // Runs the finalizer once, under a temporary count.
  void RunFinalizer();

  uintptr_t collectorWord_;  // the collector, the generation in the two low bits
  GcObject* next_ = nullptr;
  GcObject* prev_ = nullptr;
  uint32_t state_ = 1;
};

// Adds a reference to a non-null object.
inline void GcAddRef(GcObject* object) { object->AddRef(); }
// Lets go of the reference a field holds: a non-owning pointer only loses its bit; null is left.
inline void GcReleaseField(GcObject*& field) {
  if (IsNonOwning(field)) {
    field = WithoutNonOwningBit(field);
    return;
  }
  if (field) field->Release();
}

// The counted pointer every holder of a GcObject uses. Copies add a reference; a stored pointer
// with its low bit set holds none and only loses the bit when let go.
class GcPtrBase {
 public:
  GcPtrBase() = default;
  GcPtrBase(const GcPtrBase& other) { SetRaw(other.ptr_); }
  GcPtrBase(GcPtrBase&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  ~GcPtrBase() { Reset(); }
  GcPtrBase& operator=(const GcPtrBase& other) {
    SetRaw(other.ptr_);
    return *this;
  }
  GcPtrBase& operator=(GcPtrBase&& other) noexcept {
    if (this != &other) {
      Reset();
      ptr_ = other.ptr_;
      other.ptr_ = nullptr;
    }
    return *this;
  }

  // Nothing when p is already held; else adds a reference to p, then lets go of the old one.
  void SetRaw(GcObject* p) {
    if (p == ptr_) return;
    if (p) p->AddRef();
    GcObject* old = ptr_;
    ptr_ = p;
    GcReleaseField(old);
  }
  // Takes over the caller's reference to p and lets go of the old pointer.
  void AdoptRaw(GcObject* p) {
    GcObject* old = ptr_;
    ptr_ = p;
    if (old != p) GcReleaseField(old);
  }
  void Reset() {
    GcObject* old = ptr_;
    ptr_ = nullptr;
    GcReleaseField(old);
  }
  // Gives up the reference without releasing it.
  GcObject* Detach() {
    GcObject* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

  GcObject* GetRaw() const { return ptr_; }
  GcObject** GetRawAddress() { return &ptr_; }
  bool IsNull() const { return ptr_ == nullptr; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // For collector visits: visit the reference when there is one.
  void Visit(GcCollector* collector, GcVisitFn visit) {
    if (ptr_) visit(collector, &ptr_);
  }

 protected:
  GcObject* ptr_ = nullptr;
};

template <typename T>
class GcPtr : public GcPtrBase {
 public:
  GcPtr() = default;
  GcPtr(std::nullptr_t) {}
  explicit GcPtr(T* p) { SetPtr(p); }

  // Wraps a pointer whose reference the caller hands over.
  static GcPtr AdoptFrom(T* p) {
    GcPtr r;
    r.ptr_ = p;
    return r;
  }

  T* Get() const { return static_cast<T*>(ptr_); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  void SetPtr(T* p) { SetRaw(p); }
  void Adopt(T* p) { AdoptRaw(p); }
  void Assign(const GcPtr& other) { SetRaw(other.ptr_); }
  T* DetachPtr() { return static_cast<T*>(Detach()); }
};

}  // namespace Calyxa::Orl::AS3
