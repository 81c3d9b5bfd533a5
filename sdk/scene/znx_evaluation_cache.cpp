#include "sdk/scene/znx_evaluation_cache.h"

#include <cstdint>
#include <new>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_registered_class.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_node.h"

ZnxNodeEvaluation::ZnxNodeEvaluation(ZnxNode* node)
    : mLocalTranslation(0, 0, 0, 0),
      mLocalRotation(0, 0, 0, 0),
      mLocalScaling(0, 0, 0, 0),
      mTransformData(node) {}

const ZnxTransformData* ZnxNodeTransformDataRef::Get() const {
  return mNode ? &mNode->GetTransformData() : nullptr;
}

ZnxNodeEvaluation::~ZnxNodeEvaluation() {
  if (mDrivers) ZnxDelete(mDrivers);
}

ZnxPropertyEvaluation::ZnxPropertyEvaluation(const ZnxProperty& property) {
  if (!property.IsValid()) return;
  mTypeCode = property.GetPropertyDataType().GetType();
  mValue = ZnxTypeAllocateValue(mTypeCode);
}

ZnxPropertyEvaluation::~ZnxPropertyEvaluation() {
  if (mValue) ZnxTypeFreeValue(mTypeCode, mValue);
}

ZnxObject* ZnxFirstDestinationOfClass(const ZnxObject* object, const ZnxClassId& classId) {
  ZnxObject* found = nullptr;
  ZnxFirstDestinationsOfClasses(object, classId, found, ZnxClassId(), nullptr);
  return found;
}

void ZnxFirstDestinationsOfClasses(const ZnxObject* object, const ZnxClassId& classId,
                                   ZnxObject*& first, const ZnxClassId& otherClassId,
                                   ZnxObject** otherFirst) {
  first = nullptr;
  if (otherFirst) *otherFirst = nullptr;
  if (!object) return;
  const bool other = otherFirst && otherClassId.IsValid();
  const ZnxProperty& root = object->GetRootProperty();
  for (int32_t i = 0, n = root.GetDstCount(nullptr); i < n; ++i) {
    // The same test as the class filters': an object's root property, of both classes.
    const ZnxPropertyHandle destination = root.GetDst(nullptr, i);
    if (!destination.GetPage() || destination.GetId() != 0) continue;
    ZnxObject* owner = destination.GetOwner();
    if (!owner || !owner->CreationClassIs(ZnxObject::ClassId)) continue;
    if (!first && owner->CreationClassIs(classId)) first = owner;
    if (other && !*otherFirst && owner->CreationClassIs(otherClassId)) *otherFirst = owner;
    if (first && (!other || *otherFirst)) return;
  }
}

ZnxObject* ZnxFindCurveNodeInLayer(const ZnxProperty& property, ZnxCollection* layer) {
  ZnxObject* owner = property.GetOwner();
  if (!layer || !owner || !owner->GetManager()) return nullptr;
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

constexpr int32_t kEvaluationCacheChunkRecords = 256;
// Past this many records the scene is large: chunks grow to many large pages each, advised as
// such, so that filling them costs a page fault per large page rather than per small one.
constexpr int32_t kEvaluationCacheLargeAfter = 16 * kEvaluationCacheChunkRecords;
constexpr size_t kEvaluationCacheLargeChunkBytes = size_t{8} << 20;

}  // namespace

ZnxEvaluationCache::~ZnxEvaluationCache() { Reset(); }

void ZnxEvaluationCache::SetTime(const ZnxTime& time) {
  mTime = time;
  mNodes.ForEach([](ZnxNodeEvaluation* record) { record->mValid = false; });
  mProperties.ForEach([](ZnxPropertyEvaluation* record) { record->mValid = false; });
}

void ZnxEvaluationCache::Reset() {
  mTime = ZnxTime(kNoTime);
  ++mLookupGeneration;
  mNodes.ForEach([](ZnxNodeEvaluation* record) { record->~ZnxNodeEvaluation(); });
  mNodes.Clear();
  for (void* chunk : mNodeChunks) ZnxFree(chunk);
  mNodeChunks.Clear();
  mNodeChunkRecords = nullptr;
  mNodeChunkFill = 0;
  mNodeChunkCapacity = 0;
  mProperties.ForEach([](ZnxPropertyEvaluation* record) { ZnxDelete(record); });
  mProperties.Clear();
  for (auto& entry : mCurveNodes) ZnxDelete(entry.GetValue());
  mCurveNodes.Clear();
}

ZnxNodeEvaluation* ZnxEvaluationCache::GetNodeEvaluation(ZnxNode* node) {
  if (ZnxNodeEvaluation* found = mNodes.Find(node)) return found;
  if (mNodeChunks.GetCount() == 0 || mNodeChunkFill == mNodeChunkCapacity) {
    const bool large = mNodes.GetCount() >= kEvaluationCacheLargeAfter;
    if (large) {
      // A large chunk spans whole large pages from a large-page boundary: advised from where
      // the allocator happened to place it, its first and last partial large pages stayed
      // small pages, about 500 page faults per chunk, one for every two dozen records.
      void* chunk = ZnxMalloc(kEvaluationCacheLargeChunkBytes + platform::LargePageSize());
      mNodeChunks.Add(chunk);
      mNodeChunkRecords = reinterpret_cast<ZnxNodeEvaluation*>(
          platform::StartOnLargePage(chunk, kEvaluationCacheLargeChunkBytes));
      mNodeChunkCapacity = int32_t(kEvaluationCacheLargeChunkBytes / sizeof(ZnxNodeEvaluation));
    } else {
      void* chunk = ZnxMalloc(sizeof(ZnxNodeEvaluation) * size_t(kEvaluationCacheChunkRecords));
      mNodeChunks.Add(chunk);
      mNodeChunkRecords = static_cast<ZnxNodeEvaluation*>(chunk);
      mNodeChunkCapacity = kEvaluationCacheChunkRecords;
    }
    mNodeChunkFill = 0;
  }
  void* slot = mNodeChunkRecords + mNodeChunkFill++;
  ZnxNodeEvaluation* record = new (slot) ZnxNodeEvaluation(node);
  mNodes.Insert(node, record);
  return record;
}

ZnxNodeEvaluation* ZnxEvaluationCache::FindNodeEvaluation(ZnxNode* node) const {
  return mNodes.Find(node);
}

ZnxPropertyEvaluation* ZnxEvaluationCache::GetPropertyEvaluation(const ZnxProperty& property) {
  if (ZnxPropertyEvaluation* found = mProperties.Find(property)) return found;
  ZnxPropertyEvaluation* record = ZnxNew<ZnxPropertyEvaluation>(property);
  mProperties.Insert(property, record);
  return record;
}

ZnxObject* ZnxEvaluationCache::GetCurveNode(const ZnxProperty& property, ZnxCollection* layer) {
  auto* lookups = mCurveNodes.Find(property);
  if (lookups) {
    if (auto* known = lookups->GetValue()->Find(layer)) return known->GetValue();
  }
  ZnxObject* curveNode = ZnxFindCurveNodeInLayer(property, layer);
  if (!curveNode) return nullptr;
  if (lookups) {
    lookups->GetValue()->Insert(layer, curveNode);
  } else {
    LayerMap* layers = ZnxNew<LayerMap>();
    layers->Insert(layer, curveNode);
    mCurveNodes.Insert(property, layers);
  }
  return curveNode;
}

void ZnxEvaluationCache::InvalidateProperty(const ZnxProperty& property) {
  ++mLookupGeneration;
  if (ZnxPropertyEvaluation* record = mProperties.Find(property)) record->mValid = false;
  if (auto* lookups = mCurveNodes.Find(property)) {
    ZnxDelete(lookups->GetValue());
    mCurveNodes.Remove(lookups);
  }
}
