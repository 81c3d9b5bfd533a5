/*
 * Builds predicates over connection endpoints (a page plus a property id): class tests on a
 * property's owner, an "any property but a root" test, and And, Or and Not combinations of them.
 * Every constructor goes through one process-wide cache under sCacheLock, so repeated requests
 * with the same class record or the same operand pointers get the same filter object back. Filters
 * are reference counted and placement-constructed on the SDK allocator: the cache keeps its
 * references through its maps, refs hold more, and Release destroys a filter when the count falls
 * to zero. ZnxObjectFilterCache::Destroy drops the cache's references, and a later request builds
 * a fresh cache.
 */
#include "sdk/object/znx_object_filter.h"

#include <mutex>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/object/znx_connection_record.h"
#include "sdk/object/znx_link_point.h"
#include "sdk/object/znx_object.h"

namespace {

class AndOrFilter : public ZnxObjectFilter {
 public:
  // Each operand gets a reference that the destructor gives back. Mode 0 is And and any other mode
  // is Or, matching the values And and Or pass.
  AndOrFilter(ZnxObjectFilter* left, ZnxObjectFilter* right, int32_t mode)
      : mLeft(left->AddRef()), mRight(right->AddRef()), mMode(mode) {}
  ~AndOrFilter() override {
    mLeft->Release();
    mRight->Release();
  }
  int32_t GetKind() const override { return eAndOr; }
  // Short-circuits. For And with a false left, the right operand is never asked; for Or with a
  // true left, it is never asked either.
  bool Match(const ZnxPropertyHandle& property, uint32_t type) const override {
    const bool left = mLeft->Match(property, type);
    if (mMode == 0) return left ? mRight->Match(property, type) : false;
    return left ? true : mRight->Match(property, type);
  }
  bool SameAs(const ZnxObjectFilter* other) const override {
    // IsSameAs has already checked that the kinds are equal, so the other filter is an
    // AndOrFilter. Operands compare through IsSameAs, whose first test is pointer identity.
    const auto* o = static_cast<const AndOrFilter*>(other);
    return o->mMode == mMode && mLeft->IsSameAs(o->mLeft) && mRight->IsSameAs(o->mRight);
  }
  const ZnxObjectFilter* GetLeft() const { return mLeft; }
  const ZnxObjectFilter* GetRight() const { return mRight; }

 private:
  ZnxObjectFilter* mLeft;
  ZnxObjectFilter* mRight;
  int32_t mMode;
};

class NotFilter : public ZnxObjectFilter {
 public:
  explicit NotFilter(ZnxObjectFilter* operand) : mOperand(operand->AddRef()) {}
  ~NotFilter() override { mOperand->Release(); }
  int32_t GetKind() const override { return eNot; }
  bool Match(const ZnxPropertyHandle& property, uint32_t type) const override {
    return !mOperand->Match(property, type);
  }
  bool SameAs(const ZnxObjectFilter* other) const override {
    return mOperand->IsSameAs(static_cast<const NotFilter*>(other)->mOperand);
  }
  const ZnxObjectFilter* GetOperand() const { return mOperand; }

 private:
  ZnxObjectFilter* mOperand;
};

class ClassFilter : public ZnxObjectFilter {
 public:
  ClassFilter(const ZnxClassId& classId, bool exact) : mClassId(classId), mExact(exact) {}
  int32_t GetKind() const override { return mExact ? eOfExactClass : eOfClass; }
  // Only an object's root property matches, meaning a handle with a page and id 0. The test uses
  // the owner's creation class, so an object created as another class is judged by that class:
  // exact means equal, otherwise the class or one derived from it.
  bool Match(const ZnxPropertyHandle& property, uint32_t) const override {
    if (!property.GetPage() || property.GetId() != 0) return false;
    const ZnxObject* owner = property.GetOwner();
    if (!owner) return false;
    return mExact ? owner->GetCreationClass() == mClassId : owner->CreationClassIs(mClassId);
  }
  // mExact is not compared here because IsSameAs already separated the two kinds by GetKind.
  bool SameAs(const ZnxObjectFilter* other) const override {
    return static_cast<const ClassFilter*>(other)->mClassId == mClassId;
  }

 private:
  ZnxClassId mClassId;
  bool mExact;
};

class AnyPropertyFilter : public ZnxObjectFilter {
 public:
  int32_t GetKind() const override { return eAnyProperty; }
  bool Match(const ZnxPropertyHandle& property, uint32_t) const override {
    // The exact complement of ClassFilter's root test: a handle without a page, or with a nonzero
    // id, matches.
    return !property.GetPage() || property.GetId() != 0;
  }
  bool SameAs(const ZnxObjectFilter*) const override { return true; }
};

template <typename T, typename... Args>
ZnxObjectFilter* MakeFilter(Args&&... args) {
  // The memory comes from ZnxMalloc and is returned by Release through an explicit destructor call
  // and ZnxFree, never by delete.
  return new (ZnxMalloc(sizeof(T))) T(static_cast<Args&&>(args)...);
}

using FilterMap = ZnxMap<ZnxObjectFilter*, ZnxObjectFilter*>;
using PairMap = ZnxMap<ZnxObjectFilter*, FilterMap*>;
using ClassMap = ZnxMap<ZnxClassRecord*, ZnxObjectFilter*>;

// Guards the cache and its maps: the filters themselves never change.
std::mutex sCacheLock;
// Created on first use by GetLocked and freed by Destroy. It is only read or written while
// sCacheLock is held.
ZnxObjectFilterCache* sCache = nullptr;

}  // namespace

// The class maps are keyed by class record. The pair maps go left operand, then right operand,
// then filter; mNot maps each operand to its filter.
struct ZnxObjectFilterCache::Impl {
  ClassMap mByClass;
  ClassMap mByExactClass;
  ZnxObjectFilter* mAnyProperty = nullptr;
  PairMap mAndPairs;
  PairMap mOrPairs;
  FilterMap mNot;
};

// ---- filter --------------------------------------------------------------------------------

bool ZnxObjectFilter::Match(const ZnxPropertyHandle&, uint32_t) const { return true; }

// A kind that does not override this is the same only as itself, through IsSameAs's pointer check.
bool ZnxObjectFilter::SameAs(const ZnxObjectFilter*) const { return false; }

void ZnxObjectFilter::Release() {
  // fetch_sub returns the count before the decrement: at 2 it returns 2 and the filter lives on
  // with 1; at 1 it is destroyed. Once destruction has begun, any further Release returns without
  // touching the count.
  if (mDestroying || mRefCount.fetch_sub(1, std::memory_order_acq_rel) > 1) return;
  mDestroying = true;
  // The virtual destructor runs the derived one, which releases the operands of a composite.
  this->~ZnxObjectFilter();
  ZnxFree(this);
}

// The point's owning connection record supplies the page and the property id. A dying filter, a
// null point or a point without an owner matches nothing.
bool ZnxObjectFilter::MatchPoint(const ZnxLinkPoint* point, uint32_t connectionType) const {
  if (mDestroying || !point || !point->GetOwner()) return false;
  const ZnxConnectionRecord* record = point->GetOwner();
  return Match(ZnxPropertyHandle(record->GetPage(), record->mId), connectionType);
}

// True when every leaf is a class or any-property filter, so the answer depends only on the
// endpoint property. An unknown kind, a dying filter or nesting beyond the 64-slot stack gives
// false.
bool ZnxObjectFilter::DependsOnTheConnectionOnly() const {
  // Combinations nest as deep as their user built them; the walk keeps its own stack.
  const ZnxObjectFilter* pending[64];
  int32_t count = 0;
  pending[count++] = this;
  while (count > 0) {
    const ZnxObjectFilter* filter = pending[--count];
    if (filter->mDestroying) return false;
    switch (filter->GetKind()) {
      case eOfClass:
      case eOfExactClass:
      case eAnyProperty:
        break;
      case eAndOr: {
        // With 63 filters pending, a pair would need 65 slots, so the walk stops with false
        // instead of writing past the array.
        if (count + 2 > 64) return false;
        const auto* pair = static_cast<const AndOrFilter*>(filter);
        pending[count++] = pair->GetLeft();
        pending[count++] = pair->GetRight();
        break;
      }
      case eNot:
        if (count + 1 > 64) return false;
        pending[count++] = static_cast<const NotFilter*>(filter)->GetOperand();
        break;
      default:
        return false;
    }
  }
  return true;
}

bool ZnxObjectFilter::IsSameAs(const ZnxObjectFilter* other) const {
  if (!other || mDestroying || other->mDestroying) return false;
  if (other == this) return true;
  // The kinds must match before SameAs is called, because every SameAs casts the other filter to
  // its own class.
  if (GetKind() != other->GetKind()) return false;
  return SameAs(other);
}

namespace {

// The caller holds sCacheLock. Every ClassId sharing one class record gets the same filter; on a
// miss, the new filter's kind follows exact.
ZnxObjectFilterRef ClassFilterFor(ClassMap& map, const ZnxClassId& classId, bool exact) {
  if (auto* node = map.Find(classId.GetRecord())) return ZnxObjectFilterRef(node->mValue);
  ZnxObjectFilter* filter = MakeFilter<ClassFilter>(classId, exact);
  map.Insert(classId.GetRecord(), filter);
  return ZnxObjectFilterRef(filter);
}

}  // namespace

ZnxObjectFilterRef ZnxObjectFilter::OfClass(const ZnxClassId& classId) {
  const std::lock_guard<std::mutex> lock(sCacheLock);
  return ClassFilterFor(ZnxObjectFilterCache::GetLocked()->mImpl->mByClass, classId, false);
}

ZnxObjectFilterRef ZnxObjectFilter::OfExactClass(const ZnxClassId& classId) {
  const std::lock_guard<std::mutex> lock(sCacheLock);
  return ClassFilterFor(ZnxObjectFilterCache::GetLocked()->mImpl->mByExactClass, classId, true);
}

ZnxObjectFilterRef ZnxObjectFilter::AnyProperty() {
  const std::lock_guard<std::mutex> lock(sCacheLock);
  ZnxObjectFilterCache::Impl* impl = ZnxObjectFilterCache::GetLocked()->mImpl;
  // Made once, on the first request, and then shared by every caller.
  if (!impl->mAnyProperty) impl->mAnyProperty = MakeFilter<AnyPropertyFilter>();
  return ZnxObjectFilterRef(impl->mAnyProperty);
}

namespace {

// A null operand gives an empty ref. The maps AddRef the left key when it is first inserted and
// the right key with each new filter. And(a, b) asked twice returns the same filter, while And(b,
// a) is a separate entry.
ZnxObjectFilterRef PairFilter(PairMap& pairs, ZnxObjectFilter* left, ZnxObjectFilter* right,
                              int32_t mode) {
  if (!left || !right) return ZnxObjectFilterRef();
  auto* outer = pairs.Find(left);
  if (!outer) {
    // Allocated with ZnxNew and freed with ZnxDelete in ReleasePairs.
    FilterMap* inner = ZnxNew<FilterMap>();
    outer = pairs.Insert(left->AddRef(), inner).first;
  }
  if (auto* node = outer->mValue->Find(right)) return ZnxObjectFilterRef(node->mValue);
  ZnxObjectFilter* filter = MakeFilter<AndOrFilter>(left, right, mode);
  outer->mValue->Insert(right->AddRef(), filter);
  return ZnxObjectFilterRef(filter);
}

// For each left key, releases every inner filter and inner key, frees the inner map and then
// releases the outer key. The caller holds the lock.
void ReleasePairs(PairMap& pairs) {
  for (auto* outer = pairs.Begin(); outer; outer = PairMap::Next(outer)) {
    FilterMap* inner = outer->mValue;
    for (auto* node = inner->Begin(); node; node = FilterMap::Next(node)) {
      node->mValue->Release();
      node->mKey->Release();
    }
    ZnxDelete(inner);
    outer->mKey->Release();
  }
  pairs.Clear();
}

}  // namespace

ZnxObjectFilterRef ZnxObjectFilter::And(ZnxObjectFilter* left, ZnxObjectFilter* right) {
  const std::lock_guard<std::mutex> lock(sCacheLock);
  return PairFilter(ZnxObjectFilterCache::GetLocked()->mImpl->mAndPairs, left, right, 0);
}

ZnxObjectFilterRef ZnxObjectFilter::Or(ZnxObjectFilter* left, ZnxObjectFilter* right) {
  const std::lock_guard<std::mutex> lock(sCacheLock);
  return PairFilter(ZnxObjectFilterCache::GetLocked()->mImpl->mOrPairs, left, right, 1);
}

ZnxObjectFilterRef ZnxObjectFilter::Not(ZnxObjectFilter* operand) {
  // The null check comes before taking the lock. Caching works as for pairs, with the operand as
  // the single key.
  if (!operand) return ZnxObjectFilterRef();
  const std::lock_guard<std::mutex> lock(sCacheLock);
  FilterMap& map = ZnxObjectFilterCache::GetLocked()->mImpl->mNot;
  if (auto* node = map.Find(operand)) return ZnxObjectFilterRef(node->mValue);
  ZnxObjectFilter* filter = MakeFilter<NotFilter>(operand);
  map.Insert(operand->AddRef(), filter);
  return ZnxObjectFilterRef(filter);
}

// ---- reference -----------------------------------------------------------------------------

ZnxObjectFilterRef& ZnxObjectFilterRef::operator=(const ZnxObjectFilterRef& other) {
  // Nothing changes for the same filter. The new filter is AddRef'd before the old one is
  // released: if the old one were a composite holding the new one as an operand, releasing first
  // could destroy that operand.
  if (this == &other || mFilter == other.mFilter) return *this;
  ZnxObjectFilter* old = mFilter;
  mFilter = other.mFilter ? other.mFilter->AddRef() : nullptr;
  if (old) old->Release();
  return *this;
}

// Moving takes over the other ref's count unchanged; only the filter this ref held before is
// released.
ZnxObjectFilterRef& ZnxObjectFilterRef::operator=(ZnxObjectFilterRef&& other) noexcept {
  if (this == &other) return *this;
  ZnxObjectFilter* old = mFilter;
  mFilter = other.mFilter;
  other.mFilter = nullptr;
  if (old) old->Release();
  return *this;
}

void ZnxObjectFilterRef::Reset() {
  if (mFilter) mFilter->Release();
  mFilter = nullptr;
}

// ---- cache ---------------------------------------------------------------------------------

ZnxObjectFilterCache* ZnxObjectFilterCache::GetLocked() {
  // The caller must hold sCacheLock: Get takes it, and OfClass, And, Or and Not already hold it
  // when they call this.
  if (!sCache) {
    sCache = new (ZnxMalloc(sizeof(ZnxObjectFilterCache))) ZnxObjectFilterCache();
    sCache->mImpl = new (ZnxMalloc(sizeof(Impl))) Impl();
  }
  return sCache;
}

ZnxObjectFilterCache* ZnxObjectFilterCache::Get() {
  const std::lock_guard<std::mutex> lock(sCacheLock);
  return GetLocked();
}

void ZnxObjectFilterCache::Destroy() {
  const std::lock_guard<std::mutex> lock(sCacheLock);
  if (!sCache) return;
  // Filters still held by refs elsewhere are not freed here; they only lose the cache's reference.
  Impl* impl = sCache->mImpl;
  // Composite filters first: they hold references on their operands.
  ReleasePairs(impl->mAndPairs);
  ReleasePairs(impl->mOrPairs);
  for (auto* node = impl->mNot.Begin(); node; node = FilterMap::Next(node)) {
    node->mValue->Release();
    node->mKey->Release();
  }
  impl->mNot.Clear();
  // Class maps are keyed by class records, not filters, so only their values are released.
  for (ClassMap* map : {&impl->mByClass, &impl->mByExactClass}) {
    for (auto* node = map->Begin(); node; node = ClassMap::Next(node)) node->mValue->Release();
    map->Clear();
  }
  if (impl->mAnyProperty) impl->mAnyProperty->Release();
  impl->~Impl();
  ZnxFree(impl);
  sCache->~ZnxObjectFilterCache();
  ZnxFree(sCache);
  sCache = nullptr;
}

// Takes sCacheLock itself, so a caller already holding it would deadlock, since std::mutex is not
// recursive.
int32_t ZnxObjectFilterCache::GetFilterCount() const {
  const std::lock_guard<std::mutex> lock(sCacheLock);
  int32_t count = mImpl->mByClass.GetCount() + mImpl->mByExactClass.GetCount() +
                  mImpl->mNot.GetCount() + (mImpl->mAnyProperty ? 1 : 0);
  // Each inner entry is one And or Or filter: And(a, b), And(a, c) and Or(a, b) add 3 here, even
  // though And has a single outer key.
  for (const PairMap* pairs : {&mImpl->mAndPairs, &mImpl->mOrPairs}) {
    for (auto* outer = pairs->Begin(); outer; outer = PairMap::Next(outer)) {
      count += outer->mValue->GetCount();
    }
  }
  return count;
}
