#pragma once
// Object filters: shared, immutable, reference-counted predicates on connected properties.
// Every distinct filter exists once in the process-wide cache, so connection points recognise
// the same filter by identity and keep one filtered view per filter. Managers on several
// threads share the cache: it takes a lock, and the reference counts are atomic.

#include <atomic>
#include <cstdint>

#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_property_handle.h"

class ZnxLinkPoint;
class ZnxObjectFilterRef;

class ZnxObjectFilter {
 public:
  enum Kind : int32_t {
    eBase = 0x14000000,
    eAndOr = 0x14000001,
    eNot = 0x14000002,
    eOfClass = 0x14000003,
    eOfExactClass = 0x14000004,
    eAnyProperty = 0x14000005,
  };

  ZnxObjectFilter() = default;
  virtual ~ZnxObjectFilter() = default;
  ZnxObjectFilter(const ZnxObjectFilter&) = delete;
  ZnxObjectFilter& operator=(const ZnxObjectFilter&) = delete;

  virtual int32_t GetKind() const { return eBase; }
  // True when the connected property passes.
  virtual bool Match(const ZnxPropertyHandle& property, uint32_t connectionType) const;
  // True when both describe the same predicate (the kinds are known to be equal).
  virtual bool SameAs(const ZnxObjectFilter* other) const;

  ZnxObjectFilter* AddRef() {
    mRefCount.fetch_add(1, std::memory_order_relaxed);
    return this;
  }
  void Release();
  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }
  // Matches the property behind a connection point; false for a point without an owner.
  bool MatchPoint(const ZnxLinkPoint* point, uint32_t connectionType) const;
  bool IsSameAs(const ZnxObjectFilter* other) const;
  // True for the built-in filters and their combinations: their answer for a connection
  // depends only on the connected property (its id, its owner and the owner's class) and the
  // connection type, so a walk of a list gives what a view built earlier holds. A filter of
  // another kind may change its mind and is always answered through its view.
  bool DependsOnTheConnectionOnly() const;

  // Shared filters; each result carries one reference for the caller.
  static ZnxObjectFilterRef OfClass(const ZnxClassId& classId);
  static ZnxObjectFilterRef OfExactClass(const ZnxClassId& classId);
  static ZnxObjectFilterRef AnyProperty();
  static ZnxObjectFilterRef And(ZnxObjectFilter* left, ZnxObjectFilter* right);
  static ZnxObjectFilterRef Or(ZnxObjectFilter* left, ZnxObjectFilter* right);
  static ZnxObjectFilterRef Not(ZnxObjectFilter* operand);

 private:
  bool mDestroying = false;
  std::atomic<int32_t> mRefCount{1};
};

// Holds one reference on a filter; null is allowed everywhere.
class ZnxObjectFilterRef {
 public:
  ZnxObjectFilterRef() = default;
  // Takes over a reference the caller already holds.
  static ZnxObjectFilterRef Adopt(ZnxObjectFilter* filter) {
    ZnxObjectFilterRef ref;
    ref.mFilter = filter;
    return ref;
  }
  // Adds a reference of its own.
  explicit ZnxObjectFilterRef(ZnxObjectFilter* filter) : mFilter(filter) {
    if (mFilter) mFilter->AddRef();
  }
  ZnxObjectFilterRef(const ZnxObjectFilterRef& other) : ZnxObjectFilterRef(other.mFilter) {}
  ZnxObjectFilterRef(ZnxObjectFilterRef&& other) noexcept : mFilter(other.mFilter) {
    other.mFilter = nullptr;
  }
  ZnxObjectFilterRef& operator=(const ZnxObjectFilterRef& other);
  ZnxObjectFilterRef& operator=(ZnxObjectFilterRef&& other) noexcept;
  ~ZnxObjectFilterRef() { Reset(); }

  void Reset();
  ZnxObjectFilter* Get() const { return mFilter; }
  ZnxObjectFilter* operator->() const { return mFilter; }
  explicit operator bool() const { return mFilter != nullptr; }

 private:
  ZnxObjectFilter* mFilter = nullptr;
};

class ZnxObjectFilterCache {
 public:
  // The process-wide cache, created on first use.
  static ZnxObjectFilterCache* Get();
  // Releases every cached filter; filters still held elsewhere live on.
  static void Destroy();
  // Number of filters the cache holds (for checks of sharing).
  int32_t GetFilterCount() const;

 private:
  friend class ZnxObjectFilter;
  struct Impl;
  // Get's work, for callers that hold the cache's lock already.
  static ZnxObjectFilterCache* GetLocked();
  Impl* mImpl = nullptr;
};
