#pragma once
// The animation evaluator: computes node transforms and property values at a time and caches
// them per time. A scene holds one among its members; the manager keeps a default one for
// objects in no scene. Moving to another time keeps the cache records but makes them stale;
// a node whose property changes is made stale together with its evaluated descendants.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_evaluation_cache.h"

class ZnxAnimCurveNode;
class ZnxAnimLayer;
class ZnxAnimStack;
class ZnxNode;
class ZnxTransformData;

// q^t for a unit quaternion; w is clamped into [-1, 1] first, and a quaternion at (or within
// rounding of) no turn or a full turn is returned unchanged.
ZnxQuaternion ZnxQuaternionPower(const ZnxQuaternion& q, double t);
// Spherical interpolation along the shorter arc. Nearly opposite quaternions go through the
// quaternion perpendicular to the first, which keeps the result a unit quaternion.
ZnxQuaternion ZnxQuaternionSlerp(const ZnxQuaternion& q1, const ZnxQuaternion& q2, double t);

class ZnxAnimEvaluator : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxAnimEvaluator);

 public:
  // The scene that uses this evaluator forgets it.
  void Destruct(bool recursive) override;

  // Node queries. Pivot set 0 is the node's source set, 1 its destination set; apply target
  // turns a node with a look-at target towards it; force recomputes an up-to-date record. The
  // references point into the cache and change at the next evaluation of the node. The first
  // request of a node's local translation, rotation or matrix evaluates an up-to-date node
  // again, as it was evaluated before (its global transform keeps its value).
  ZnxAffineMatrix& GetNodeGlobalTransform(ZnxNode* node, ZnxTime time, int32_t pivotSet = 0,
                                          bool applyTarget = false, bool force = false);
  ZnxAffineMatrix& GetNodeLocalTransform(ZnxNode* node, ZnxTime time, int32_t pivotSet = 0,
                                         bool applyTarget = false, bool force = false);
  ZnxVector4& GetNodeLocalTranslation(ZnxNode* node, ZnxTime time, int32_t pivotSet = 0,
                                      bool applyTarget = false, bool force = false);
  ZnxVector4& GetNodeLocalRotation(ZnxNode* node, ZnxTime time, int32_t pivotSet = 0,
                                   bool applyTarget = false, bool force = false);
  ZnxVector4& GetNodeLocalScaling(ZnxNode* node, ZnxTime time, int32_t pivotSet = 0,
                                  bool applyTarget = false, bool force = false);
  // The property's value at the time, in a buffer of its own type; null for an invalid
  // property. A property without numeric components is never evaluated (its record stays not
  // valid and keeps its initial value).
  ZnxPropertyEvaluation* GetPropertyValue(const ZnxProperty& property, ZnxTime time,
                                          bool force = false);
  // The first source of the property that is a curve node of the layer; null when none.
  ZnxAnimCurveNode* GetPropertyCurveNode(const ZnxProperty& property, ZnxAnimLayer* layer);
  // The time clamped into the current stack's local span; 0 without a scene or current stack.
  ZnxTime ValidateTime(ZnxTime time);
  // Empties the cache, here and in the manager's default evaluator.
  void Reset();
  // Makes the node's record stale, with the records of its descendants.
  virtual void InvalidateNode(ZnxNode* node);
  void InvalidateProperty(const ZnxProperty& property);
  ZnxEvaluationCache* GetEvaluationState(ZnxTime time);
  // The local translation, rotation and scaling that give the node the global matrix.
  void ComputeLocalTRSFromGlobal(ZnxNode* node, ZnxTime time, int32_t pivotSet, bool applyTarget,
                                 bool force, const ZnxAffineMatrix& global,
                                 ZnxVector4& translation, ZnxVector4& rotation,
                                 ZnxVector4& scaling);

 protected:
  ZnxAnimEvaluator(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {
    mNone.mLocals = &mNoneLocals;
  }

  // The computation: the entry's global transform and local scaling, and its block of other
  // local values when it has one; the base evaluates nothing.
  virtual void EvaluateNodeTransform(ZnxNodeEvaluation& entry, ZnxNode* node, ZnxTime time,
                                     int32_t pivotSet, bool applyTarget);
  virtual void EvaluatePropertyValue(ZnxPropertyEvaluation& entry, const ZnxProperty& property,
                                     ZnxTime time);

  // The node's record, brought up to date with its stale ancestors first (top down, without
  // recursion, stopping on a looped parent chain).
  ZnxNodeEvaluation* NodeEntry(ZnxNode* node, ZnxTime time, int32_t pivotSet, bool applyTarget,
                               bool force);
  // NodeEntry for a query of local values: the record gets its block of them first.
  ZnxNodeEvaluation* NodeLocalsEntry(ZnxNode* node, ZnxTime time, int32_t pivotSet,
                                     bool applyTarget, bool force);
  // Brings the record's parent and scene up to date with the object graph.
  static void ReadNodeLinks(ZnxNodeEvaluation& entry, ZnxNode* node);
  const ZnxEvaluationCache& GetState() const { return mState; }

 private:
  void EvaluateGuarded(ZnxNodeEvaluation& entry, ZnxNode* node, ZnxTime time, int32_t pivotSet,
                       bool applyTarget);
  bool IsInProgress(const ZnxNode* node) const;
  void ResetOwn() { mState.Reset(); }

  ZnxEvaluationCache mState;
  // Nodes whose evaluation is under way: a node met again through a looped chain or target
  // answers its record as it stands.
  ZnxArray<const ZnxNode*> mInProgress;
  // Answered for a null node.
  ZnxNodeLocals mNoneLocals;
  ZnxNodeEvaluation mNone{nullptr};
};

class ZnxAnimEvalClassic : public ZnxAnimEvaluator {
  ZNX_OBJECT_DECLARE(ZnxAnimEvalClassic);

 public:
  ~ZnxAnimEvalClassic() override;
  void Construct(const ZnxObject* source) override;

 protected:
  ZnxAnimEvalClassic(ZnxManager* manager, const char* name) : ZnxAnimEvaluator(manager, name) {}

  void EvaluateNodeTransform(ZnxNodeEvaluation& entry, ZnxNode* node, ZnxTime time,
                             int32_t pivotSet, bool applyTarget) override;
  void EvaluatePropertyValue(ZnxPropertyEvaluation& entry, const ZnxProperty& property,
                             ZnxTime time) override;

 private:
  enum class Rule { kGeneral, kTranslation, kRotation, kScaling };

  // The local translation and rotation into the arguments, the local scaling into the entry.
  void EvaluateLocalValues(ZnxNodeEvaluation& entry, ZnxNode* node, ZnxTime time,
                           ZnxAnimStack* stack, ZnxVector4& translation, ZnxVector4& rotation);
  // Answers the parent's record the global transform was composed with; null for no parent.
  const ZnxNodeEvaluation* EvaluateGlobal(ZnxNodeEvaluation& entry, ZnxNode* node,
                                          const ZnxVector4& translation,
                                          const ZnxVector4& rotation, ZnxTime time,
                                          int32_t pivotSet, bool applyTarget);
  // The entry's drivers under the stack, found again only when what they derive from changed;
  // their playback copies are made with them and made again when a copied curve changed.
  ZnxNodeDrivers* NodeDrivers(ZnxNodeEvaluation& entry, ZnxAnimStack* stack,
                              ZnxProperty* const properties[3]);
  ZnxAffineMatrix LookAtRotation(ZnxNode* node, const ZnxVector4& position, ZnxTime time,
                                 int32_t pivotSet);
  // Blends one layer's channel values of the property into out[0..count).
  void BlendLayer(double* out, int32_t count, const double* v, int32_t channels,
                  const ZnxProperty& property, const ZnxTransformData* data, ZnxTime time,
                  ZnxAnimLayer* layer, Rule rule);
  double* GrowScratch(double*& scratch, int32_t& capacity, int32_t count);

  // Playback of driven channels (znx_anim_eval_playback.cpp).
  // Copies the keys of the curves that drive the drivers' curve nodes.
  static void CopyPlayback(ZnxNodeDrivers& drivers);
  // True when a copied curve, a curve node's way of evaluating or a rule of every curve changed
  // since the copies were made.
  static bool IsPlaybackStale(const ZnxNodeDrivers& drivers);
  // The channel values at the time of the curve node in the layer's slot (0 translation, 1
  // rotation, 2 scaling), into the driven scratch; their count.
  int32_t EvaluateDriven(ZnxNodeDrivers& drivers, int32_t layer, int32_t slot, ZnxTime time,
                         const double*& values);
  // The curve node's channel values at the time, into the driven scratch; their count.
  int32_t EvaluateCurveNode(ZnxAnimCurveNode* curveNode, ZnxTime time, const double*& values);

  double* mValues = nullptr;
  int32_t mValueCapacity = 0;
  double* mChannels = nullptr;
  int32_t mChannelCapacity = 0;
  // Channel values of the curve node being blended; apart from mChannels, which an animated
  // layer weight is evaluated into meanwhile.
  double* mDriven = nullptr;
  int32_t mDrivenCapacity = 0;
};
