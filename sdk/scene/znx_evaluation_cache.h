#pragma once
// The memory of an animation evaluator. For one evaluation time it keeps what has been
// computed for each node (its global matrix, local scaling and, when asked for, its other
// local values) and each property (its value); independent of time it remembers which curve
// node drives a property in a given animation layer. The evaluator fills the records and sets
// their valid flags; moving the cache to another time clears the flags and keeps the records.

#include <cstddef>
#include <cstdint>

#include "sdk/animation/curve/curve_playback.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_evaluation_index.h"
#include "sdk/scene/znx_evaluation_index_regions.h"

class AnimCurveCore;
class ZnxAnimCurve;
class ZnxNode;
class ZnxObject;
class ZnxCollection;
class ZnxScene;
class ZnxTransformData;

// The curve nodes that animate a node's local translation, rotation and scaling in each layer
// of one animation stack. Found once and kept while the object graph and the cache's curve-node
// lookups stay as they were, and while no layer's mute changes: playback asks for the same
// answers at every frame.
struct ZnxNodeDrivers {
  struct Layer {
    ZnxCollection* mLayer;
    bool mMuted;
    bool mTakesPart;
    // Translation, rotation and scaling; null where the layer does not animate it, and for a
    // layer that does not take part.
    ZnxObject* mCurveNodes[3];
    // Where each curve node's channels start in mChannels, and how many there are; a start of
    // -1 for a curve node that evaluates itself (through its channel tree) or none.
    int32_t mFirstChannel[3];
    int32_t mChannelCount[3];
  };

  // One channel of a curve node, as playback evaluates it at every call: from the copy of its
  // curve's keys at mKeys[mFirstKey, mFirstKey + mKeyCount), or through what mSources holds at
  // the same index.
  struct Channel {
    enum : int32_t { eOwnValue, eCurve, eCopy };
    CurvePlaybackSegment mSegment;
    int32_t mFirstKey;
    int32_t mKeyCount;
    int32_t mFrom;
    // Answered by a copied curve without keys.
    float mDefaultValue;
  };
  // What a channel was copied from, read only when the copy cannot answer and when curves may
  // have changed: the channel, its curve (null: none, the channel's own value answers) and the
  // curve's engine whose keys were copied (null: the curve answers itself).
  struct ChannelSource {
    ZnxProperty mProperty;
    ZnxAnimCurve* mCurve;
    const AnimCurveCore* mCore;
  };

  uint64_t mGraphEpoch = 0;
  uint64_t mLookupGeneration = 0;
  ZnxObject* mStack = nullptr;
  ZnxArray<Layer> mLayers;
  // The curve edit count at which the copies were last found exact, and the count they were
  // made at (0: never).
  uint64_t mCurveEpoch = 0;
  uint64_t mCopiedAt = 0;
  ZnxArray<Channel> mChannels;
  ZnxArray<ChannelSource> mSources;
  ZnxArray<CurvePlaybackKey> mKeys;
};

// The node's transform data as the node reads it now: its own, or the shared constant that a
// node without data of its own reads. Resolved at each use: a node may be given data of its
// own after its record was made, and a pointer kept from then would no longer be the node's.
class ZnxNodeTransformDataRef {
 public:
  explicit ZnxNodeTransformDataRef(const ZnxNode* node) : mNode(node) {}
  // Null for a record of no node.
  const ZnxTransformData* Get() const;
  bool operator==(const ZnxTransformData* data) const { return Get() == data; }

 private:
  const ZnxNode* mNode;
};

// The local values of a node's evaluation that its children do not read. Most callers ask for
// global transforms alone: a record gets this block only once a caller asks it for a local
// value, and from then on every evaluation of the record fills it.
struct ZnxNodeLocals {
  ZnxVector4 mTranslation;
  ZnxVector4 mRotation;
  ZnxAffineMatrix mTransform;
};

// What is kept of a node's evaluation. Kept small: a first evaluation of a large scene makes one
// record per node on memory it has never touched, and at a million nodes the zeroing of those
// fresh pages by the system cost more than the evaluation itself.
struct ZnxNodeEvaluation {
  explicit ZnxNodeEvaluation(ZnxNode* node);
  ~ZnxNodeEvaluation();
  ZnxNodeEvaluation(const ZnxNodeEvaluation&) = delete;
  ZnxNodeEvaluation& operator=(const ZnxNodeEvaluation&) = delete;

  bool mValid = false;
  // How the record was last evaluated, so that its local values can be evaluated again the
  // same way when first asked for.
  bool mApplyTarget = false;
  int32_t mPivotSet = 0;
  ZnxAffineMatrix mGlobalTransform;
  // Kept in the record because a child's evaluation reads it (an "Rrs" child divides by it).
  ZnxVector4 mLocalScaling;
  // Null until a caller asks for a local value; owned by the cache and never moved.
  ZnxNodeLocals* mLocals = nullptr;
  // The node's transform data; the cache never reads through it.
  ZnxNodeTransformDataRef mTransformData;
  // The node's parent and scene as the object graph stood at mGraphEpoch (0: not read yet).
  uint64_t mGraphEpoch = 0;
  ZnxNode* mParent = nullptr;
  ZnxScene* mScene = nullptr;
  // Made for nodes evaluated under an animation stack; owned by the record.
  ZnxNodeDrivers* mDrivers = nullptr;
};

class ZnxPropertyEvaluation {
 public:
  // A value buffer of the property's data type when the property is valid.
  explicit ZnxPropertyEvaluation(const ZnxProperty& property);
  virtual ~ZnxPropertyEvaluation();
  ZnxPropertyEvaluation(const ZnxPropertyEvaluation&) = delete;
  ZnxPropertyEvaluation& operator=(const ZnxPropertyEvaluation&) = delete;

  void* GetValue() const { return mValue; }
  int32_t GetTypeCode() const { return mTypeCode; }

  bool mValid = false;

 private:
  void* mValue = nullptr;
  int32_t mTypeCode = 0;
};

// The first destination of the object that is an object of the class, as
// GetDestinationObject answers, found along the unfiltered links. Asking through a filtered view
// costs two filter lookups every time and, the first time, a view allocated for the object:
// evaluating a large scene asked it of every node for its parent and scene.
ZnxObject* ZnxFirstDestinationOfClass(const ZnxObject* object, const ZnxClassId& classId);
// Both answers of ZnxFirstDestinationOfClass in one walk of the links: the first destination
// of the class into first, and, when otherFirst is given, that of the other class into it.
void ZnxFirstDestinationsOfClasses(const ZnxObject* object, const ZnxClassId& classId,
                                   ZnxObject*& first, const ZnxClassId& otherClassId,
                                   ZnxObject** otherFirst);

// The first source of the property, in index order, that is an animation curve node and a
// member of the layer; null when none.
ZnxObject* ZnxFindCurveNodeInLayer(const ZnxProperty& property, ZnxCollection* layer);

class ZnxEvaluationCache {
 public:
  // The time of a cache whose records belong to no time.
  static constexpr int64_t kNoTime = INT64_MAX;

  ZnxEvaluationCache() = default;
  virtual ~ZnxEvaluationCache();
  ZnxEvaluationCache(const ZnxEvaluationCache&) = delete;
  ZnxEvaluationCache& operator=(const ZnxEvaluationCache&) = delete;

  ZnxTime GetTime() const { return mTime; }
  // Invalidates every node and property record; records and curve-node lookups stay.
  void SetTime(const ZnxTime& time);
  // Back to no time, with every record and lookup destroyed.
  void Reset();

  // The record of the node or property, made (not valid) on first request.
  ZnxNodeEvaluation* GetNodeEvaluation(ZnxNode* node);
  // The node's record when one was made; null otherwise.
  ZnxNodeEvaluation* FindNodeEvaluation(ZnxNode* node) const;
  // Gives the record its block of local values (zero values, identity matrix) unless it has
  // one; the block lives as long as the record.
  ZnxNodeLocals* AddNodeLocals(ZnxNodeEvaluation& record);
  ZnxPropertyEvaluation* GetPropertyEvaluation(const ZnxProperty& property);
  // The curve node driving the property in the layer; misses are not remembered.
  ZnxObject* GetCurveNode(const ZnxProperty& property, ZnxCollection* layer);
  // Invalidates the property's record and forgets its curve-node lookups.
  void InvalidateProperty(const ZnxProperty& property);
  // Moves whenever curve-node lookups are forgotten: what was derived from them is stale.
  uint64_t GetLookupGeneration() const { return mLookupGeneration; }

 private:
  using LayerMap = ZnxMap<ZnxCollection*, ZnxObject*>;

  struct PropertyHasher {
    static uint64_t Hash(const ZnxPropertyHandle& property) {
      return ZnxEvaluationIndexMix(reinterpret_cast<uintptr_t>(property.GetPage()) ^
                                   (uint64_t(uint32_t(property.GetId())) << 48));
    }
  };

  // Slots of one size carved from chunks that live until Reset: a first evaluation of a large
  // scene makes a record per node, and a heap allocation each, on a heap the scene's creation
  // has fragmented, cost more than the evaluation itself.
  struct SlotPool {
    ZnxArray<void*> mChunks;
    // Where the slots of the last chunk start (large chunks are aligned inside their block).
    char* mSlots = nullptr;
    int32_t mFill = 0;
    int32_t mCapacity = 0;
    int32_t mCount = 0;
  };
  static void* TakeSlot(SlotPool& pool, size_t slotBytes);
  static void ReleaseSlots(SlotPool& pool);

  ZnxTime mTime{kNoTime};
  ZnxEvaluationRegionIndex<const ZnxNode*, ZnxNodeEvaluation> mNodes;
  SlotPool mNodeSlots;
  SlotPool mLocalSlots;
  ZnxEvaluationIndex<ZnxPropertyHandle, ZnxPropertyEvaluation, PropertyHasher> mProperties;
  ZnxMap<ZnxPropertyHandle, LayerMap*> mCurveNodes;
  uint64_t mLookupGeneration = 1;
};
