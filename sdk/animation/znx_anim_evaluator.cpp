/*
 * Caches node transforms and property values for one evaluator and answers queries from those
 * records; the computation itself is left to the virtual EvaluateNodeTransform and
 * EvaluatePropertyValue. Node queries pass through NodeEntry, which moves the cache to the asked
 * time when it differs, brings stale ancestors up to date from the top down, and evaluates each
 * node with it pushed on the in-progress list so a re-entered node answers its record as it
 * stands. Local-value queries first give the record a block of locals through NodeLocalsEntry.
 * InvalidateNode marks a record and its evaluated descendants stale, relying on valid records
 * having valid ancestors.
 */
#include "sdk/animation/znx_anim_evaluator.h"

#include <new>
#include <utility>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/object/znx_graph_epoch.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimEvaluator)

void ZnxAnimEvaluator::Destruct(bool recursive) {
  // The scene is detached only while it still points at this evaluator, so destroying some other
  // evaluator leaves the scene's choice alone.
  if (ZnxScene* scene = GetScene()) {
    if (scene->GetAnimationEvaluator() == this) scene->SetAnimationEvaluator(nullptr);
  }
  mState.Reset();
  ZnxObject::Destruct(recursive);
}

// ---- node records --------------------------------------------------------------------------

bool ZnxAnimEvaluator::IsInProgress(const ZnxNode* node) const {
  // Linear scan; the list holds one node per nested evaluation under way.
  for (const ZnxNode* at : mInProgress) {
    if (at == node) return true;
  }
  return false;
}

void ZnxAnimEvaluator::EvaluateGuarded(ZnxNodeEvaluation& entry, ZnxNode* node, ZnxTime time,
                                       int32_t pivotSet, bool applyTarget) {
  // Pushed before evaluating so that a query reaching this node again, through a target or a
  // looped chain, stops at IsInProgress in NodeEntry; RemoveLast relies on these calls nesting
  // strictly.
  mInProgress.Add(node);
  // Kept so that NodeLocalsEntry can repeat exactly this evaluation later.
  entry.mPivotSet = pivotSet;
  entry.mApplyTarget = applyTarget;
  EvaluateNodeTransform(entry, node, time, pivotSet, applyTarget);
  mInProgress.RemoveLast();
}

void ZnxAnimEvaluator::ReadNodeLinks(ZnxNodeEvaluation& entry, ZnxNode* node) {
  const uint64_t epoch = ZnxGraphEpoch();
  // Links are read again only after the object graph's epoch moved; a matching epoch keeps the
  // stored parent and scene.
  if (entry.mGraphEpoch == epoch) return;
  ZnxObject* parent = nullptr;
  ZnxObject* scene = nullptr;
  // The node's first node destination becomes the parent and its first scene destination the
  // scene; either stays null when there is none.
  ZnxFirstDestinationsOfClasses(node, ZnxNode::ClassId, parent, ZnxScene::ClassId, &scene);
  entry.mParent = static_cast<ZnxNode*>(parent);
  entry.mScene = static_cast<ZnxScene*>(scene);
  entry.mGraphEpoch = epoch;
}

ZnxNodeEvaluation* ZnxAnimEvaluator::NodeEntry(ZnxNode* node, ZnxTime time, int32_t pivotSet,
                                               bool applyTarget, bool force) {
  // A null node answers the shared mNone record, whose locals point at mNoneLocals, so local
  // getters can always dereference them.
  if (!node) return &mNone;
  if (time != mState.GetTime()) mState.SetTime(time);
  ZnxNodeEvaluation* entry = mState.GetNodeEvaluation(node);
  // Checked before validity and force, so not even a forced query evaluates a node twice within
  // one nesting.
  if (IsInProgress(node)) return entry;
  if (entry->mValid && !force) return entry;

  // Stale ancestors are brought up to date from the top down, so that evaluating a node never
  // recurses along its parent chain; a chain that loops stops at the first repeat.
  ReadNodeLinks(*entry, node);
  ZnxNode* parent = entry->mParent;
  ZnxNodeEvaluation* above = parent ? mState.FindNodeEvaluation(parent) : nullptr;
  // The walk is skipped when the parent is already valid or is itself under evaluation.
  if (parent && !(above && above->mValid) && !IsInProgress(parent)) {
    ZnxSet<const ZnxNode*> seen;
    seen.Insert(node);
    ZnxArray<ZnxNode*> chain;
    while (parent) {
      // A parent already seen means the chain loops; a parent in progress is answered as it
      // stands.
      if (!seen.Insert(parent).second || IsInProgress(parent)) break;
      ZnxNodeEvaluation* record = mState.GetNodeEvaluation(parent);
      // By the invariant, every record above a valid one is valid too, so the walk can stop here.
      if (record->mValid) break;
      chain.Add(parent);
      ReadNodeLinks(*record, parent);
      parent = record->mParent;
    }
    // Example: node C, parent B and grandparent A stale, A's parent valid: chain is [B, A], so A
    // is evaluated, then B, then C below, all with the caller's pivot set and target flag.
    for (int32_t i = chain.GetCount() - 1; i >= 0; --i) {
      EvaluateGuarded(*mState.GetNodeEvaluation(chain[i]), chain[i], time, pivotSet, applyTarget);
    }
  }
  EvaluateGuarded(*entry, node, time, pivotSet, applyTarget);
  return entry;
}

ZnxNodeEvaluation* ZnxAnimEvaluator::NodeLocalsEntry(ZnxNode* node, ZnxTime time,
                                                     int32_t pivotSet, bool applyTarget,
                                                     bool force) {
  if (!node) return &mNone;
  if (time != mState.GetTime()) mState.SetTime(time);
  ZnxNodeEvaluation* entry = mState.GetNodeEvaluation(node);
  // Only the first local query of a record adds a block; later ones go straight to NodeEntry.
  if (!entry->mLocals) {
    mState.AddNodeLocals(*entry);
    // An up-to-date record kept its local values on the stack only: the same evaluation again
    // fills the block, and rewrites the global transform with the value it has.
    if (entry->mValid && !force) {
      // The caller's pivot set and target flag are ignored here, so the locals match the global
      // transform the record already holds.
      return NodeEntry(node, time, entry->mPivotSet, entry->mApplyTarget, true);
    }
  }
  // A stale or forced record is evaluated with the caller's arguments and fills the new block as
  // it goes.
  return NodeEntry(node, time, pivotSet, applyTarget, force);
}

ZnxAffineMatrix& ZnxAnimEvaluator::GetNodeGlobalTransform(ZnxNode* node, ZnxTime time,
                                                          int32_t pivotSet, bool applyTarget,
                                                          bool force) {
  return NodeEntry(node, time, pivotSet, applyTarget, force)->mGlobalTransform;
}

ZnxAffineMatrix& ZnxAnimEvaluator::GetNodeLocalTransform(ZnxNode* node, ZnxTime time,
                                                         int32_t pivotSet, bool applyTarget,
                                                         bool force) {
  // mLocals is set here: NodeLocalsEntry gave the record a block, or the record is mNone.
  return NodeLocalsEntry(node, time, pivotSet, applyTarget, force)->mLocals->mTransform;
}

ZnxVector4& ZnxAnimEvaluator::GetNodeLocalTranslation(ZnxNode* node, ZnxTime time,
                                                      int32_t pivotSet, bool applyTarget,
                                                      bool force) {
  return NodeLocalsEntry(node, time, pivotSet, applyTarget, force)->mLocals->mTranslation;
}

ZnxVector4& ZnxAnimEvaluator::GetNodeLocalRotation(ZnxNode* node, ZnxTime time, int32_t pivotSet,
                                                   bool applyTarget, bool force) {
  return NodeLocalsEntry(node, time, pivotSet, applyTarget, force)->mLocals->mRotation;
}

ZnxVector4& ZnxAnimEvaluator::GetNodeLocalScaling(ZnxNode* node, ZnxTime time, int32_t pivotSet,
                                                  bool applyTarget, bool force) {
  // Scaling lives on the record itself, so no block of locals is needed.
  return NodeEntry(node, time, pivotSet, applyTarget, force)->mLocalScaling;
}

void ZnxAnimEvaluator::InvalidateNode(ZnxNode* node) {
  ZnxNodeEvaluation* entry = node ? mState.FindNodeEvaluation(node) : nullptr;
  // A stale record has stale descendants already, so there is nothing to walk.
  if (!entry || !entry->mValid) return;
  // A valid record implies valid records up its parent chain, so the walk down stops at the
  // first stale or missing record.
  ZnxSet<const ZnxNode*> seen;
  ZnxArray<ZnxNode*> pending;
  pending.Add(node);
  seen.Insert(node);
  entry->mValid = false;
  while (pending.GetCount() > 0) {
    ZnxNode* at = pending.RemoveLast();
    for (int32_t i = 0, n = at->GetChildCount(); i < n; ++i) {
      ZnxNode* child = at->GetChild(i);
      ZnxNodeEvaluation* below = child ? mState.FindNodeEvaluation(child) : nullptr;
      // Children with missing or stale records are not descended into; the seen set stops a child
      // met twice or a looped hierarchy.
      if (!below || !below->mValid || !seen.Insert(child).second) continue;
      below->mValid = false;
      pending.Add(child);
    }
  }
}

void ZnxAnimEvaluator::ComputeLocalTRSFromGlobal(ZnxNode* node, ZnxTime time, int32_t pivotSet,
                                                 bool applyTarget, bool force,
                                                 const ZnxAffineMatrix& global,
                                                 ZnxVector4& translation, ZnxVector4& rotation,
                                                 ZnxVector4& scaling) {
  if (!node) return;
  // Brings the node and its ancestors up to date before the parent's transform is read.
  NodeEntry(node, time, pivotSet, applyTarget, force);
  ZnxAffineMatrix m = global;
  // Without a parent the global matrix is taken as the local one; with one, local = parentGlobal⁻¹
  // × global.
  if (ZnxNode* parent = node->GetParent()) {
    m = GetNodeGlobalTransform(parent, time, pivotSet, applyTarget, false).Inverse() * global;
  }
  const ZnxTransformData& data = std::as_const(*node).GetTransformData();
  ZnxAffineMatrix rotationMatrix;
  // Rotation alone is turned into Euler angles by the node's own transform data, so its rotation
  // order applies.
  rotationMatrix.SetRotationOnlyXYZ(m.GetRotation());
  ZnxVector4 angles(0.0, 0.0, 0.0, 0.0);
  data.EulerFromMatrix(rotationMatrix, angles, false);
  rotation = ZnxVector4(angles[0], angles[1], angles[2], 0.0);
  const ZnxVector4 s = m.GetScaling();
  scaling = ZnxVector4(s[0], s[1], s[2], 0.0);
  ZnxAffineMatrix scalingMatrix;
  scalingMatrix.ScaleRowsInPlace(scaling);
  ZnxVector4 t;
  // The translation is solved back through the node's composition with the rotation and scaling
  // found above; each result's w is 0.
  data.ComputeTranslationInverse(t, m.GetTranslation(), rotationMatrix, scalingMatrix);
  translation = ZnxVector4(t[0], t[1], t[2], 0.0);
}

// ---- property records ----------------------------------------------------------------------

ZnxPropertyEvaluation* ZnxAnimEvaluator::GetPropertyValue(const ZnxProperty& property,
                                                          ZnxTime time, bool force) {
  if (!property.IsValid()) return nullptr;
  if (time != mState.GetTime()) mState.SetTime(time);
  ZnxPropertyEvaluation* entry = mState.GetPropertyEvaluation(property);
  // Evaluated only when stale or forced; otherwise the cached value is answered.
  if (!entry->mValid || force) EvaluatePropertyValue(*entry, property, time);
  return entry;
}

ZnxAnimCurveNode* ZnxAnimEvaluator::GetPropertyCurveNode(const ZnxProperty& property,
                                                         ZnxAnimLayer* layer) {
  if (!property.IsValid() || !layer) return nullptr;
  ZnxObject* known = mState.GetCurveNode(property, layer);
  if (!known) return nullptr;
  // A remembered curve node may have been disconnected or destroyed since without telling
  // the evaluator: it is trusted only while the property still has it as a source.
  for (int32_t i = 0, n = property.CountSources(); i < n; ++i) {
    if (property.GetSource(i) == known) return static_cast<ZnxAnimCurveNode*>(known);
  }
  // The remembered node is no longer a source: the property's records are dropped and the lookup
  // asked again.
  mState.InvalidateProperty(property);
  return static_cast<ZnxAnimCurveNode*>(mState.GetCurveNode(property, layer));
}

void ZnxAnimEvaluator::InvalidateProperty(const ZnxProperty& property) {
  mState.InvalidateProperty(property);
}

// ---- state ---------------------------------------------------------------------------------

ZnxTime ZnxAnimEvaluator::ValidateTime(ZnxTime time) {
  ZnxScene* scene = GetScene();
  ZnxAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
  // No scene or no current stack gives time 0 whatever was asked.
  if (!stack) return ZnxTime(0);
  const ZnxTimeSpan span = stack->GetLocalTimeSpan();
  // Example: span [10, 50] turns 60 into 50 and 5 into 10; 30 passes through.
  if (time < span.GetStart()) return span.GetStart();
  if (time > span.GetStop()) return span.GetStop();
  return time;
}

ZnxEvaluationCache* ZnxAnimEvaluator::GetEvaluationState(ZnxTime time) {
  if (time != mState.GetTime()) mState.SetTime(time);
  return &mState;
}

void ZnxAnimEvaluator::Reset() {
  // The default evaluator is skipped when it is this one, so it is not reset twice.
  ResetOwn();
  ZnxManager* manager = GetManager();
  ZnxAnimEvaluator* standard = manager ? manager->FindDefaultEvaluator() : nullptr;
  if (standard && standard != this) standard->ResetOwn();
}

// The base computes nothing, so records keep what they held; subclasses fill the entry.
void ZnxAnimEvaluator::EvaluateNodeTransform(ZnxNodeEvaluation& entry, ZnxNode* node,
                                             ZnxTime time, int32_t pivotSet, bool applyTarget) {
  (void)entry, (void)node, (void)time, (void)pivotSet, (void)applyTarget;
}

void ZnxAnimEvaluator::EvaluatePropertyValue(ZnxPropertyEvaluation& entry,
                                             const ZnxProperty& property, ZnxTime time) {
  (void)entry, (void)property, (void)time;
}
