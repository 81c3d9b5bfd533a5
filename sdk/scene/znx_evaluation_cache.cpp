/*
 * Backs the evaluator's cache. Node records and their local blocks are built in place in slot
 * pools carved from chunks; property records and per-layer curve-node maps are heap allocations.
 * Records are found through indexes keyed by node address or property handle. A record is made on
 * first request and never moves, so its pointer holds until Reset. SetTime clears only valid
 * flags, InvalidateProperty drops one property's lookups, and Reset destroys everything.
 */
#include "sdk/scene/znx_evaluation_cache.h"

#include <cstdint>
#include <new>
#include <type_traits>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_registered_class.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_node.h"

// Local scaling starts all zero until an evaluation fills it; the transform-data reference is
// bound to the node for the record's life.
ZnxNodeEvaluation::ZnxNodeEvaluation(ZnxNode* node)
    : mLocalScaling(0, 0, 0, 0), mTransformData(node) {}

// Every byte of a record is memory a first evaluation touches for each node of the scene.
static_assert(sizeof(ZnxNodeEvaluation) <= 216, "the node record grew");

const ZnxTransformData* ZnxNodeTransformDataRef::Get() const {
  return mNode ? &mNode->GetTransformData() : nullptr;
}

// The record owns its drivers; the slot memory itself is freed by ReleaseSlots, not here.
ZnxNodeEvaluation::~ZnxNodeEvaluation() {
  if (mDrivers) ZnxDelete(mDrivers);
}

ZnxPropertyEvaluation::ZnxPropertyEvaluation(const ZnxProperty& property) {
  // An invalid property leaves no value buffer and type code 0, so the destructor frees nothing.
  if (!property.IsValid()) return;
  mTypeCode = property.GetPropertyDataType().GetType();
  mValue = ZnxTypeAllocateValue(mTypeCode);
}

ZnxPropertyEvaluation::~ZnxPropertyEvaluation() {
  if (mValue) ZnxTypeFreeValue(mTypeCode, mValue);
}

ZnxObject* ZnxFirstDestinationOfClass(const ZnxObject* object, const ZnxClassId& classId) {
  ZnxObject* found = nullptr;
  // An invalid second class and a null second output make this a single-class walk.
  ZnxFirstDestinationsOfClasses(object, classId, found, ZnxClassId(), nullptr);
  return found;
}

void ZnxFirstDestinationsOfClasses(const ZnxObject* object, const ZnxClassId& classId,
                                   ZnxObject*& first, const ZnxClassId& otherClassId,
                                   ZnxObject** otherFirst) {
  // Outputs are cleared first, so a null object, or no match, answers null.
  first = nullptr;
  if (otherFirst) *otherFirst = nullptr;
  if (!object) return;
  // The second class is sought only when both its output and its class id are given.
  const bool other = otherFirst && otherClassId.IsValid();
  const ZnxProperty& root = object->GetRootProperty();
  for (int32_t i = 0, n = root.GetDstCount(nullptr); i < n; ++i) {
    // The same test as the class filters': an object's root property, of both classes.
    const ZnxPropertyHandle destination = root.GetDst(nullptr, i);
    // A nonzero id is a link into some other property of the owner, such as another node's
    // translation, not into its root.
    if (!destination.GetPage() || destination.GetId() != 0) continue;
    ZnxObject* owner = destination.GetOwner();
    if (!owner || !owner->CreationClassIs(ZnxObject::ClassId)) continue;
    if (!first && owner->CreationClassIs(classId)) first = owner;
    if (other && !*otherFirst && owner->CreationClassIs(otherClassId)) *otherFirst = owner;
    // Stops as soon as every requested answer is found; otherwise the walk runs over all
    // destinations.
    if (first && (!other || *otherFirst)) return;
  }
}

ZnxObject* ZnxFindCurveNodeInLayer(const ZnxProperty& property, ZnxCollection* layer) {
  ZnxObject* owner = property.GetOwner();
  if (!layer || !owner || !owner->GetManager()) return nullptr;
  // The class is looked up by name in the owner's manager; without that registration no curve node
  // can match.
  ZnxClassId curveNodeClass = ZnxRegisteredClass(owner->GetManager(), "ZnxAnimCurveNode");
  if (!curveNodeClass.IsValid()) return nullptr;
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(curveNodeClass);
  for (int32_t i = 0, n = property.CountSourcesMatching(filter.Get()); i < n; ++i) {
    ZnxObject* curveNode = property.GetSourceMatching(filter.Get(), i);
    if (curveNode && layer->IsMember(curveNode)) return curveNode;
  }
  return nullptr;
}

namespace {

// Slots per chunk while the pool is small: a 216-byte record makes a 55,296-byte chunk.
constexpr int32_t kEvaluationCacheChunkSlots = 256;
// Past this many slots the scene is large: chunks grow to many large pages each, advised as
// such, so that filling them costs a page fault per large page rather than per small one.
constexpr int32_t kEvaluationCacheLargeAfter = 16 * kEvaluationCacheChunkSlots;
constexpr size_t kEvaluationCacheLargeChunkBytes = size_t{8} << 20;

}  // namespace

ZnxEvaluationCache::~ZnxEvaluationCache() { Reset(); }

void ZnxEvaluationCache::SetTime(const ZnxTime& time) {
  mTime = time;
  // Records and curve-node lookups stay; curve-node lookups do not depend on time.
  mNodes.ForEach([](ZnxNodeEvaluation* record) { record->mValid = false; });
  mProperties.ForEach([](ZnxPropertyEvaluation* record) { record->mValid = false; });
}

void ZnxEvaluationCache::Reset() {
  mTime = ZnxTime(kNoTime);
  // Lookups are about to be destroyed, so anything stamped with the old generation becomes stale.
  ++mLookupGeneration;
  // Node records live in pool slots, so they are destroyed in place before their chunks are freed.
  mNodes.ForEach([](ZnxNodeEvaluation* record) { record->~ZnxNodeEvaluation(); });
  mNodes.Clear();
  ReleaseSlots(mNodeSlots);
  ReleaseSlots(mLocalSlots);
  // Property records and layer maps are separate heap allocations, each deleted on its own.
  mProperties.ForEach([](ZnxPropertyEvaluation* record) { ZnxDelete(record); });
  mProperties.Clear();
  for (auto& entry : mCurveNodes) ZnxDelete(entry.GetValue());
  mCurveNodes.Clear();
}

void* ZnxEvaluationCache::TakeSlot(SlotPool& pool, size_t slotBytes) {
  // A new chunk is taken when there is none yet or the last one is full.
  if (pool.mChunks.GetCount() == 0 || pool.mFill == pool.mCapacity) {
    // The count covers every slot taken, so the 17th chunk is the first large one, once 16 small
    // chunks hold 4,096 slots.
    if (pool.mCount >= kEvaluationCacheLargeAfter) {
      // A large chunk spans whole large pages from a large-page boundary: advised from where
      // the allocator happened to place it, its first and last partial large pages stayed
      // small pages, about 500 page faults per chunk, one for every two dozen records.
      void* chunk = ZnxMalloc(kEvaluationCacheLargeChunkBytes + platform::LargePageSize());
      pool.mChunks.Add(chunk);
      pool.mSlots = static_cast<char*>(
          platform::StartOnLargePage(chunk, kEvaluationCacheLargeChunkBytes));
      // For a 216-byte record, 8 MiB / 216 gives 38,836 slots.
      pool.mCapacity = int32_t(kEvaluationCacheLargeChunkBytes / slotBytes);
    } else {
      void* chunk = ZnxMalloc(slotBytes * size_t(kEvaluationCacheChunkSlots));
      pool.mChunks.Add(chunk);
      pool.mSlots = static_cast<char*>(chunk);
      pool.mCapacity = kEvaluationCacheChunkSlots;
    }
    pool.mFill = 0;
  }
  ++pool.mCount;
  return pool.mSlots + slotBytes * size_t(pool.mFill++);
}

void ZnxEvaluationCache::ReleaseSlots(SlotPool& pool) {
  for (void* chunk : pool.mChunks) ZnxFree(chunk);
  // Resets fill, capacity and count, so the next slot starts a fresh small chunk.
  pool = SlotPool();
}

ZnxNodeEvaluation* ZnxEvaluationCache::GetNodeEvaluation(ZnxNode* node) {
  // Finding first keeps the index's rule that an inserted key is not present yet.
  if (ZnxNodeEvaluation* found = mNodes.Find(node)) return found;
  ZnxNodeEvaluation* record =
      new (TakeSlot(mNodeSlots, sizeof(ZnxNodeEvaluation))) ZnxNodeEvaluation(node);
  mNodes.Insert(node, record);
  return record;
}

ZnxNodeEvaluation* ZnxEvaluationCache::FindNodeEvaluation(ZnxNode* node) const {
  return mNodes.Find(node);
}

ZnxNodeLocals* ZnxEvaluationCache::AddNodeLocals(ZnxNodeEvaluation& record) {
  if (!record.mLocals) {
    // Plain values: the chunks are freed without running destructors.
    static_assert(std::is_trivially_destructible_v<ZnxNodeLocals>);
    // Value-initialized; the block is tied to the record until Reset.
    record.mLocals = new (TakeSlot(mLocalSlots, sizeof(ZnxNodeLocals))) ZnxNodeLocals();
  }
  return record.mLocals;
}

ZnxPropertyEvaluation* ZnxEvaluationCache::GetPropertyEvaluation(const ZnxProperty& property) {
  if (ZnxPropertyEvaluation* found = mProperties.Find(property)) return found;
  // Made even for an invalid property, with no value buffer.
  ZnxPropertyEvaluation* record = ZnxNew<ZnxPropertyEvaluation>(property);
  mProperties.Insert(property, record);
  return record;
}

ZnxObject* ZnxEvaluationCache::GetCurveNode(const ZnxProperty& property, ZnxCollection* layer) {
  auto* lookups = mCurveNodes.Find(property);
  if (lookups) {
    // Only hits are stored, so a lookup that misses is searched again at every call.
    if (auto* known = lookups->GetValue()->Find(layer)) return known->GetValue();
  }
  ZnxObject* curveNode = ZnxFindCurveNodeInLayer(property, layer);
  // A miss stores nothing, so a curve node connected later is still found.
  if (!curveNode) return nullptr;
  if (lookups) {
    lookups->GetValue()->Insert(layer, curveNode);
  } else {
    // The inner map for a property is made only on its first hit.
    LayerMap* layers = ZnxNew<LayerMap>();
    layers->Insert(layer, curveNode);
    mCurveNodes.Insert(property, layers);
  }
  return curveNode;
}

void ZnxEvaluationCache::InvalidateProperty(const ZnxProperty& property) {
  // Moved even when the property has no lookups to forget.
  ++mLookupGeneration;
  if (ZnxPropertyEvaluation* record = mProperties.Find(property)) record->mValid = false;
  if (auto* lookups = mCurveNodes.Find(property)) {
    // Only this property's layer map is deleted; other properties keep theirs.
    ZnxDelete(lookups->GetValue());
    mCurveNodes.Remove(lookups);
  }
}
