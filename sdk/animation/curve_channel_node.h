#pragma once
// The object-free tree form of an animated value. A leaf holds one key-frame engine; an inner
// node holds the channels of a compound value together. Besides its children a node carries
// a data type, a chain of layer nodes holding the same channels in higher animation layers
// (ids strictly increasing), an optional time-warp node that remaps time, a small value store
// for candidates, a lock count, flags and change callbacks.
//
// Layer types: 0 plain, 1 additive vector, 2 Euler rotation, 3 multiplicative (scaling),
// 4 quaternion rotation. Quaternion interpolation modes of Euler-rotation nodes: 0 off,
// 1 classic, 2 slerp, 3 cubic spherical spline, 4 as 3 but constant keys hold.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"

class AnimCurveCore;
class CurveChannelDataType;
class CurveChannelNode;
struct CurveChannelSnapshot;

// The naming record, shared by a node and the layer copies made from it.
struct CurveChannelInfo {
  ZnxString mName;
  ZnxString mUserName;
  const CurveChannelDataType* mDataType = nullptr;
  int32_t mShareCount = 1;
};

struct CurveChannelCallbackRecord;
using CurveChannelCallback = void (*)(CurveChannelNode* node, CurveChannelCallbackRecord* record,
                                      void* userData);

struct CurveChannelCallbackRecord {
  uint32_t mPendingFlags = 0;
  int32_t mPendingCount = 0;
  uint64_t mPendingWord = 0;
  ZnxArray<CurveChannelCallback> mFunctions;
  ZnxArray<void*> mUserData;
  uint8_t mEnabled = 1;
};

namespace CurveChannelNotify {
enum : uint32_t {
  kTag = 1,
  kDestroying = 2,
  kCurve = 4,
  kTimeWarp = 8,
  kLayers = 16,
};
}  // namespace CurveChannelNotify

class CurveChannelNode {
 public:
  enum : uint32_t {
    kFlagSpare1 = 0x1,
    kFlagTag = 0x2,
    kFlagUnparentedChildren = 0x8,
    kFlagSpare16 = 0x10,
    kFlagSpare32 = 0x20,
    kFlagLayersOn = 0x40,
    kFlagStoredValuesAlways = 0x80,
  };
  enum : int32_t {
    kLayerPlain = 0,
    kLayerAdditive = 1,
    kLayerEuler = 2,
    kLayerMultiply = 3,
    kLayerQuaternion = 4,
  };
  // The value store and the neutral layer defaults hold this many channels.
  static constexpr int32_t kValueCapacity = 4;
  // Time warps that warp time warps are followed this deep and no deeper.
  static constexpr int32_t kMaxTimeWarpDepth = 16;
  // Evaluation keeps one layer's values on the stack; wider nodes combine their first values.
  static constexpr int32_t kMaxLayerValues = 64;

  CurveChannelNode(const char* name, const char* userName, const CurveChannelDataType* type,
                   int32_t layerType, int32_t layerId);
  // A layer copy: shares the source's naming record, no children, no curve.
  explicit CurveChannelNode(const CurveChannelNode& source);
  CurveChannelNode& operator=(const CurveChannelNode&) = delete;
  virtual ~CurveChannelNode();

  // ---- Creation ------------------------------------------------------------------------
  // The user name equals the name, except for time-warp nodes, which get none.
  static CurveChannelNode* Create(const char* name, const CurveChannelDataType* type,
                                  int32_t layerType = 0, int32_t layerId = 0);
  // An unknown type name gives an untyped node.
  static CurveChannelNode* CreateByTypeName(const char* name, const char* userName,
                                            const char* typeName, int32_t layerType = 0,
                                            int32_t layerId = 0);
  static CurveChannelNode* CreateLayerCopy(const CurveChannelNode& source);
  // Layer type from the type (rotations 2, scalings 3, else 1) and one untyped child per
  // channel when the type has two or more: "X", "Y", "Z", then " ".
  static CurveChannelNode* CreateForDataType(const CurveChannelDataType* type, const char* name);
  static void Destroy(CurveChannelNode* node);

  // ---- Children ------------------------------------------------------------------------
  virtual void Clear();
  virtual int32_t Add(CurveChannelNode* child);
  virtual void Remove(int32_t index);
  virtual void Delete(int32_t index);
  virtual int32_t GetCount() const { return mChildren.GetCount(); }
  virtual CurveChannelNode* Get(int32_t index) const { return mChildren.GetAt(index); }
  virtual bool IsChild(const CurveChannelNode* node, bool recursive) const;
  virtual CurveChannelNode* FindByType(const CurveChannelDataType* type) const;
  virtual int32_t Find(const CurveChannelNode* node) const;
  // Names compare ignoring ASCII case.
  virtual int32_t Find(const char* name) const;
  virtual void SetParent(CurveChannelNode* node) { mParent = node; }
  virtual CurveChannelNode* GetParent() const { return mParent; }
  // Before the first child whose name is not below the new one's (ignoring case); the parent
  // is not set.
  virtual int32_t InsertSorted(CurveChannelNode* child);

  CurveChannelNode* FindRecursive(const char* name) const;
  CurveChannelNode* FindTypeRecursive(const CurveChannelDataType* type) const;
  CurveChannelNode* FindOrAdd(const char* name, bool withCurve);
  void RemoveAndDelete(CurveChannelNode* child);

  // ---- Naming --------------------------------------------------------------------------
  const char* GetName() const;
  const char* GetUserName() const;
  void SetUserName(const char* name);
  const CurveChannelDataType* GetDataType() const;
  const char* GetDataTypeName() const;
  CurveChannelInfo* GetInfo() const { return mInfo; }
  void SetInfo(CurveChannelInfo* info);
  void SetTemplate(CurveChannelNode* node);
  CurveChannelNode* GetTemplate() const { return mTemplate; }

  // ---- Curves --------------------------------------------------------------------------
  AnimCurveCore* GetCurve() const { return mCurve; }
  // Null and nothing done when the curve is already this node's; with destroyOld the previous
  // curve is destroyed and null returned, else the previous curve is handed back.
  AnimCurveCore* SetCurve(AnimCurveCore* curve, bool destroyOld);
  void ReplaceCurve(AnimCurveCore* curve);
  void CreateMissingCurves();
  bool AllLeavesHaveCurves() const;

  // ---- Layer chain ---------------------------------------------------------------------
  int32_t GetLayerType() const { return mLayerType; }
  void SetLayerType(int32_t type, CurveChannelNode* reference = nullptr);
  int32_t GetLayerId() const { return mLayerId; }
  int32_t EffectiveLayerId(int32_t id) const { return (mFlags & kFlagLayersOn) ? id : 0; }
  CurveChannelNode* GetLayer(int32_t id);
  CurveChannelNode* FindLayer(int32_t id);
  CurveChannelNode* GetLayerCreate(int32_t id, bool create);
  void EnsureLayer(int32_t id);
  CurveChannelNode* CreateLayer(int32_t id, bool destroyOld);
  CurveChannelNode* FindLayerBefore(int32_t id);
  CurveChannelNode* DetachLayer(int32_t id, bool destroy);
  void SetNextLayer(CurveChannelNode* node, bool destroyOld);
  CurveChannelNode* GetNextLayer() const { return mNextLayer; }
  CurveChannelNode* GetOwner() const { return mOwner; }
  void SetOwner(CurveChannelNode* node) { mOwner = node ? node : this; }

  // ---- Time warp -----------------------------------------------------------------------
  // Refuses (false, nothing changed) a node that would warp itself: this node, or one whose
  // warps, children or layers reach this node or one of its ancestors.
  bool SetTimeWarp(CurveChannelNode* node);
  CurveChannelNode* GetTimeWarp() const { return mTimeWarp; }
  int32_t GetReferenceCount() const { return mReferenceCount; }
  // A holder's reference besides the nodes it warps, such as a take's table of time warps;
  // the node goes with the last reference released.
  void AcquireReference() { ++mReferenceCount; }
  static void ReleaseReference(CurveChannelNode* node);

  // ---- Locking and flags ---------------------------------------------------------------
  void Lock() { AddLock(1); }
  void Unlock() { AddLock(-1); }
  bool IsLocked() const { return mLockCount != 0; }
  int32_t IsTagged() const { return (mFlags & kFlagTag) ? 1 : 0; }
  void SetTag(bool on, bool recursive, bool withLayers, int32_t index = -1);
  bool GetUnparentedChildren() const { return (mFlags & kFlagUnparentedChildren) != 0; }
  void SetUnparentedChildren(uint32_t bits) { CopyFlag(kFlagUnparentedChildren, bits); }
  bool GetLayersEnabled() const { return (mFlags & kFlagLayersOn) != 0; }
  void SetLayersEnabled(bool on);
  bool GetSpareFlag1() const { return (mFlags & kFlagSpare1) != 0; }
  void SetSpareFlag1(uint32_t bits) { CopyFlag(kFlagSpare1, bits); }
  bool GetSpareFlag16() const { return (mFlags & kFlagSpare16) != 0; }
  void SetSpareFlag16(uint32_t bits) { CopyFlag(kFlagSpare16, bits); }
  bool GetSpareFlag32() const { return (mFlags & kFlagSpare32) != 0; }
  void SetSpareFlag32(bool on);
  bool GetStoredValuesAlways() const { return (mFlags & kFlagStoredValuesAlways) != 0; }
  void SetStoredValuesAlways(bool on);
  uint32_t GetFlags() const { return mFlags; }
  uint32_t GetPackedState() const;

  // ---- References ----------------------------------------------------------------------
  void SetReference(CurveChannelNode* node, bool recursive);
  CurveChannelNode* GetReference() const { return mReference; }
  CurveChannelNode* GetReferenceRoot();

  // ---- Callbacks -----------------------------------------------------------------------
  void AddCallback(CurveChannelCallback function, void* userData);
  void RemoveCallback(CurveChannelCallback function, void* userData);
  bool SetCallbacksEnabled(bool on);
  bool GetCallbacksEnabled() const { return !mCallbacks || mCallbacks->mEnabled; }
  void ResetPendingChanges();
  int32_t GetChangeCount() const { return mChangeCount; }

  // ---- Evaluation ----------------------------------------------------------------------
  // The number of doubles Evaluate writes: one for a curve, one per child (three for a base
  // quaternion node, which answers Euler angles).
  int32_t GetValueCount() const;
  // Writes the node's values at the time, blended over its layers, into out (which must hold
  // GetValueCount() doubles) and answers the position after them. cursor is an in/out key
  // hint (null: a local one). withCandidates answers from stored values and curve caches.
  double* Evaluate(double* out, ZnxTime time, int32_t* cursor = nullptr,
                   bool withCandidates = false);
  // The same, writing at most capacity doubles.
  double* Evaluate(double* out, int32_t capacity, ZnxTime time, int32_t* cursor,
                   bool withCandidates);
  double* EvaluateCandidates(double* out, ZnxTime time, int32_t* cursor = nullptr) {
    return Evaluate(out, time, cursor, true);
  }
  // The doubles one layer's values take: four for a quaternion node, else one per channel.
  int32_t GetLayerValueCount() const;
  // One layer only, from the plain curves, ignoring time warps and candidates; nothing is
  // written when the chain has no such layer. out holds GetLayerValueCount() doubles.
  double* EvaluateLayer(double* out, ZnxTime time, int32_t layerId, int32_t* cursor = nullptr);
  double* EvaluateLayerCandidates(double* out, ZnxTime time, int32_t layerId,
                                  int32_t* cursor = nullptr);
  double* RotationEvaluate(double* out, ZnxTime time, int32_t* cursor, bool withCandidates);
  // The neutral values of the layer type for the node's channels (four for quaternions).
  double* IdentityValues(double* out) const;
  void SetQuaternionInterpolation(int32_t mode);
  int32_t GetQuaternionInterpolation() const { return mQuaternionMode; }
  // The classic mode's four control quaternions (x, y, z, w) for the key interval that holds
  // the time, in absolute orientation; the outputs stay untouched when the mode is 0 or the
  // time is not strictly between two keys.
  void GetClassicControlPoints(ZnxTime time, double* q0, double* q1, double* q2, double* q3);
  void SetRotationOrder(int32_t order);
  int32_t GetRotationOrder() const { return mRotationOrder; }
  // The value layer layerId must take so that the blend at time equals total.
  void ComputeLayerValue(double* out, const double* total, ZnxTime time, int32_t layerId,
                         int32_t* cursor = nullptr);

  // ---- Candidates ----------------------------------------------------------------------
  void ClearCandidate(int32_t layerId, bool wholeChain);
  int32_t GetCandidateState() const { return mCandidateState; }
  void SetCandidateState(int32_t state) { mCandidateState = state; }
  int32_t GetValueState() const { return mValueState; }
  void SetValueState(int32_t state) { mValueState = state; }
  bool IsCandidateValid() const { return mValueState == 2; }
  ZnxTime GetValueTime() const { return mValueTime; }
  void SetValueTime(ZnxTime time) { mValueTime = time; }
  double* GetValues() { return mValues; }
  int32_t GetValueCapacity() const { return kValueCapacity; }
  void SetValues(double a, double b, double c, double d);
  // On a base-layer node: the candidate the user set at the time (one value per channel;
  // three Euler angles for a quaternion node). Channels without a key in any layer take the
  // value at once as their layer curve's default. Answers the position after the consumed
  // values.
  const double* SetCandidate(ZnxTime time, const double* values, int32_t layerId);
  // Puts the values into the evaluation caches of the layer's curves (keyless curves also as
  // their default), making the layer when it is missing.
  const double* SetLayerCandidate(ZnxTime time, const double* values, int32_t layerId);
  void ApplyCandidate(int32_t layerId);
  // The layer's candidate values; null (neutral values written) when the layer is missing.
  double* GetCandidate(double* out, ZnxTime* outTime, int32_t layerId);
  double* GetCandidateValues(double* out) const;
  void GetCandidateRaw(double* out, ZnxTime* outTime) const;
  double* GetCurveCandidates(double* out, ZnxTime* outTime) const;
  // Keys the candidate into the layer's curves (a null mask keys every curve; otherwise one
  // byte per curve in tree order) and clears the candidates. With neutral the layer is keyed
  // to its neutral value.
  bool KeyCandidate(int32_t* cursor, int32_t layerId, const uint8_t* channelMask, bool neutral,
                    uint32_t interpolation, uint32_t tangentMode, uint32_t insertMode,
                    bool resetExisting, ZnxTime time, double tolerance);
  bool KeyCandidateCurves(int32_t* cursor, int32_t layerId, const uint8_t* channelMask,
                          uint32_t interpolation, uint32_t tangentMode, uint32_t insertMode,
                          bool resetExisting, ZnxTime time, double tolerance);

  // ---- Whole-tree key queries and edits (curve_channel_node_edit.cpp) -------------------
  // Each operation visits the node's own curve, then its children depth first. A channel
  // mask holds one byte per channel: the own curve uses byte 0, child i byte i and passes the
  // mask from byte i on to its children; a zero byte skips the channel, a null mask none.
  int32_t KeyCount(bool includeLayers) const;
  // The keys of child index's subtree, in this node and each node of its layer chain.
  int32_t ChildKeyCount(int32_t index) const;
  // Over each curve of the subtree (no layers): curves, keys, fewest and most keys.
  void GetKeyStatistics(int32_t& curveCount, int32_t& totalKeys, int32_t& minKeys,
                        int32_t& maxKeys) const;
  // False (start and stop at the infinite and minus-infinite times) without keys.
  bool GetTimeSpan(ZnxTime& start, ZnxTime& stop) const;
  bool WidenTimeSpan(ZnxTime& start, ZnxTime& stop) const;
  ZnxTime FirstKeyTime(const uint8_t* mask, bool includeLayers) const;
  ZnxTime LastKeyTime(const uint8_t* mask, bool includeLayers) const;
  // The same, also giving the curve that holds that key (null when none).
  ZnxTime FirstKeyCurve(AnimCurveCore** curveOut, const uint8_t* mask, bool includeLayers) const;
  ZnxTime LastKeyCurve(AnimCurveCore** curveOut, const uint8_t* mask, bool includeLayers) const;
  // 2 when every selected curve has a key at the time (within tolerance of a whole key index)
  // with a value in low .. high (also with no curve selected), 1 when some have, else 0.
  int32_t KeysAtTime(ZnxTime time, int32_t* cursor, const uint8_t* mask, double tolerance,
                     double low, double high) const;
  // True when some curve has evenly spaced keys no further apart than period and a cubic
  // automatic key with zero slopes after its first key.
  bool HasRegularKeys(ZnxTime period) const;
  uint32_t SumChangeCounters() const;
  // The low 16 bits of each counter, the layer chain included.
  uint32_t SumChangeCountersLow() const;
  // The time itself when there is no such key.
  ZnxTime NextKeyTime(ZnxTime time, const uint8_t* mask, bool includeLayers) const;
  ZnxTime PreviousKeyTime(ZnxTime time, const uint8_t* mask) const;
  // Each curve takes the next value; answers the position after the consumed values.
  const double* AddKeys(ZnxTime time, const double* values);
  // The key at the time (within tolerance of a whole key index) of each selected curve.
  // Each curve appends (time, next value) without notification. With continuity an Euler
  // rotation (no own curve, three children) first takes the angles equivalent to the values
  // nearest to the tree's angles at the previous key.
  const double* AppendKeys(ZnxTime time, const double* values, bool continuity);
  bool RemoveKeysAt(ZnxTime time, const uint8_t* mask, double tolerance);
  void RemoveKeysInSpan(ZnxTime start, ZnxTime stop);
  double* EvaluateCurves(double* out, ZnxTime time, int32_t* cursor = nullptr) const;
  double* GetDefaults(double* out) const;
  const double* SetDefaults(const double* values);
  const float* GetColor() const;
  void SetColor(const float* rgb);
  // False without an own curve, or with respectLock on a locked node.
  bool SetPreExtrapolation(int32_t mode, bool respectLock);
  bool SetPreExtrapolationCount(int32_t count, bool respectLock);
  bool SetPostExtrapolation(int32_t mode, bool respectLock);
  bool SetPostExtrapolationCount(int32_t count, bool respectLock);
  // The X, Y, Z curves of the translation, rotation and scaling nodes of a transform tree.
  bool GetTransformCurves(AnimCurveCore* t[3], AnimCurveCore* r[3], AnimCurveCore* s[3]) const;

  // ---- Cloning, copying and splicing ---------------------------------------------------
  // A new tree (the layer chain is not cloned). layerId -1 keeps this node's id.
  CurveChannelNode* Clone(bool asLayer, bool copyKeys, bool emptyCurves, int32_t layerId) const;
  CurveChannelNode* Clone(bool asLayer) const { return Clone(asLayer, true, false, -1); }
  // Curves cloned over the span (all keys for the infinite span, else only the defaults),
  // with the children's layer chains; WithLayers also clones the root's chain.
  CurveChannelNode* CloneSpan(ZnxTime start, ZnxTime stop) const;
  CurveChannelNode* CloneSpanWithLayers(ZnxTime start, ZnxTime stop) const;
  // Copies source into the layer layerId of this chain (made when missing).
  CurveChannelNode* CopyIntoLayer(int32_t layerId, CurveChannelNode* source);
  // Copies a tree of the same shape into this one; with move the curves change hands.
  void CopyContent(CurveChannelNode* source, bool move);
  // Makes this layer chain hold the source chain's layer ids and copies each layer.
  void CopyLayers(CurveChannelNode* source, bool move);
  void CopyAll(CurveChannelNode* source, bool move);
  // Replaces this tree's keys in start + timeOffset .. stop + timeOffset with the source's
  // keys of start .. stop; Euler rotations stay continuous at both ends of the span.
  void ReplaceSpan(const CurveChannelNode& source, ZnxTime start, ZnxTime stop, bool keepSpan,
                   bool fillWhenEmpty, ZnxTime timeOffset);

  // ---- Snapshots of the value store ----------------------------------------------------
  void SaveSnapshot(CurveChannelSnapshot* snapshot);
  void RestoreSnapshot(const CurveChannelSnapshot* snapshot, bool pruneLayers);
  static CurveChannelSnapshot* CreateSnapshot();
  static void DeleteSnapshot(CurveChannelSnapshot* snapshot);

  // The native field stream's "Channel" records of a tree: CurveChannelStorage (sdk/io/native).

  // ---- Quaternion and value operations (quaternions are x, y, z, w) ---------------------
  static void LerpValues(double* out, const double* a, const double* b, double t, int32_t count);
  static double DotValues(const double* a, const double* b, int32_t count);
  static void SlerpQuaternion(double* out, const double* a, const double* b, double t);
  static void QuaternionDouble(double* out, const double* p, const double* q);
  static void QuaternionControlPoint(double* out, const double* previous, const double* q,
                                     const double* next, bool outgoing);
  static void BezierLerp(double* out, const double* p0, const double* p1, const double* p2,
                         const double* p3, double t, int32_t count);
  static void BezierSlerp(double* out, const double* p0, const double* p1, const double* p2,
                          const double* p3, double t);
  static void ScaleValues(double* out, const double* in, double factor, int32_t count);
  static void AddValues(double* out, const double* a, const double* b, int32_t count);

 private:
  friend struct CurveChannelStorage;
  void Notify(uint32_t flags);
  void ReleaseInfo();
  void ReleaseNextLayer();
  void ReleaseTimeWarp();
  void CopyFlag(uint32_t bit, uint32_t bits) { mFlags = (mFlags & ~bit) | (bits & bit); }
  void AddLock(int32_t delta);
  bool Reaches(const CurveChannelNode* target) const;
  CurveChannelNode* CloneWithoutKeys(int32_t layerId) const;
  void GiveNeutralDefaults(const CurveChannelNode& source);

  // Evaluation internals (curve_channel_node_eval.cpp).
  ZnxTime WarpTime(ZnxTime time, bool withCandidates, int32_t depth);
  double* EvaluateOwn(double* out, double* end, ZnxTime time, int32_t* cursor,
                      bool withCandidates, int32_t depth);
  double* EvaluateBounded(double* out, double* end, ZnxTime time, int32_t* cursor,
                          bool withCandidates, int32_t depth);
  void Combine(double* values, int32_t written, const CurveChannelNode& layer,
               const double* layerValues, int32_t layerWritten) const;
  double* EvaluateLayerImpl(double* out, double* end, ZnxTime time, int32_t layerId,
                            int32_t* cursor, bool cached);
  double* RotationEvaluateImpl(double* out, double* end, ZnxTime time, int32_t* cursor,
                               bool withCandidates, int32_t depth);
  bool InterpolateRotation(double angles[3], ZnxTime time, bool withCandidates,
                           double* controls = nullptr);
  bool HasKeysInChain() const;
  bool HasKeysInSubtree() const;
  const double* StoreLayerCandidate(ZnxTime time, const double* values, int32_t layerId);
  const double* FillCaches(ZnxTime time, const double* values, const double* end);
  int32_t KeyCachedCurves(const uint8_t* mask, int32_t index, uint32_t interpolation,
                          uint32_t tangentMode, uint32_t insertMode, bool resetExisting,
                          ZnxTime time, double tolerance);
  double* EvaluateChildren(double* out, double* end, ZnxTime time, int32_t* cursor,
                           bool withCandidates, int32_t depth);

  uint16_t mQuaternionMode = 0;
  CurveChannelInfo* mInfo = nullptr;
  uint32_t mFlags = kFlagSpare32 | kFlagLayersOn;
  int32_t mReferenceCount = 0;
  ZnxArray<CurveChannelNode*> mChildren;
  AnimCurveCore* mCurve = nullptr;
  CurveChannelNode* mTimeWarp = nullptr;
  CurveChannelNode* mNextLayer = nullptr;
  CurveChannelNode* mOwner = this;
  CurveChannelNode* mTemplate = nullptr;
  CurveChannelNode* mReference = nullptr;
  CurveChannelNode* mParent = nullptr;
  int32_t mLayerType = 0;
  int32_t mLayerId = 0;
  int32_t mChangeCount = 0;
  int32_t mRotationOrder = 0;
  int32_t mCandidateState = 1;
  int32_t mValueState = 1;
  double mValues[kValueCapacity] = {0.0, 0.0, 0.0, 0.0};
  ZnxTime mValueTime = ZnxTime(INT64_MAX);
  CurveChannelCallbackRecord* mCallbacks = nullptr;
  int32_t mLockCount = 0;
};
