// Pivot sets and the node operations that keep them, the transform data and the node's
// pivot and limit properties in step.

#include "sdk/scene/znx_node_pivots.h"

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Default of every pivot vector except geometric scaling: zero position with w set to 1.
const ZnxVector4 kZeroPivot(0.0, 0.0, 0.0, 1.0);
const ZnxVector4 kOne(1.0, 1.0, 1.0, 1.0);

// Ignores the fourth component and compares exactly. (0, 0, 0, 0) and (0, 0, 0, 1) therefore both
// count as the default zero pivot.
bool SameXYZ(const ZnxVector4& a, const ZnxVector4& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

// ---- pivot set -----------------------------------------------------------------------------

void ZnxPivotSet::Reset() {
  // Frees every stored vector and nulls the slot, so Get falls back to GetDefault afterwards.
  // Codes return to zero and the state returns to the reference state.
  for (ZnxVector4*& v : mVectors) {
    if (v) ZnxDelete(v);
    v = nullptr;
  }
  mRotationOrder = 0;
  mRotationSpaceForLimitOnly = 0;
  mQuaternionInterpolation = 0;
  mState = ePivotReference;
}

const ZnxVector4& ZnxPivotSet::GetDefault(EVector which) {
  // Geometric scaling is the only vector that defaults to ones.
  return which == eGeometricScaling ? kOne : kZeroPivot;
}

const ZnxVector4& ZnxPivotSet::Get(EVector which) const {
  // An empty slot reads its default. A set that was allocated but never given a rotation pivot
  // still reads (0, 0, 0, 1) for it.
  return mVectors[which] ? *mVectors[which] : GetDefault(which);
}

// ---- the node's pair of sets ---------------------------------------------------------------

ZnxNodePivots::~ZnxNodePivots() {
  // Each of the two indices may own a full set, a state-only placeholder or neither; both kinds of
  // allocation are released here.
  for (int32_t i = 0; i < 2; ++i) {
    DropStateDefaults(i);
    if (!mSets[i]) continue;
    mSets[i]->Reset();
    ZnxDelete(mSets[i]);
    mSets[i] = nullptr;
  }
}

void ZnxNodePivots::DropStateDefaults(int32_t index) {
  // The placeholder only carries a state for an index that has no allocated set yet.
  if (mStateDefaults[index]) ZnxDelete(mStateDefaults[index]);
  mStateDefaults[index] = nullptr;
}

// Marks both sets untouched in the reference state. Allocated sets stay allocated but are emptied,
// so later reads see defaults again.
void ZnxNodePivots::Reset() {
  for (int32_t i = 0; i < 2; ++i) {
    mUntouched[i] = true;
    mStates[i] = ZnxPivotSet::ePivotReference;
    DropStateDefaults(i);
    if (mSets[i]) mSets[i]->Reset();
  }
}

ZnxPivotSet& ZnxNodePivots::ForWriting(int32_t index) {
  // Once touched, StoreVector and StoreCode store every value, defaults included, so a later
  // default overwrites an earlier value.
  mUntouched[index] = false;
  if (!mSets[index]) {
    mSets[index] = ZnxNew<ZnxPivotSet>();
    // The new set carries the state from now on, so the placeholder is no longer needed.
    DropStateDefaults(index);
  }
  // Copied on each write access, so a state given through SetState before or after allocation ends
  // up in the set.
  mSets[index]->mState = mStates[index];
  return *mSets[index];
}

const ZnxPivotSet& ZnxNodePivots::ForReading(int32_t index) const {
  // Lookup order: the allocated set, then the state-only placeholder, then shared reference
  // defaults. Reading never allocates.
  if (mSets[index]) return *mSets[index];
  if (mStateDefaults[index]) return *mStateDefaults[index];
  // Never written: a reset set is all defaults in the reference state.
  static const ZnxPivotSet kReferenceDefaults;
  return kReferenceDefaults;
}

void ZnxNodePivots::SetState(int32_t index, int32_t state) {
  // Requests for the reference state are ignored; only Reset returns an index to it.
  if (state == ZnxPivotSet::ePivotReference) return;
  mStates[index] = state;
  if (mSets[index]) {
    mSets[index]->mState = state;
    return;
  }
  // A placeholder instead of a full set lets ForReading report the state while the vectors still
  // read as defaults.
  if (!mStateDefaults[index]) mStateDefaults[index] = ZnxNew<ZnxPivotSet>();
  mStateDefaults[index]->mState = state;
}

void ZnxNodePivots::StoreVector(int32_t index, ZnxPivotSet::EVector which,
                                const ZnxVector4& value) {
  // On an untouched set a default value is skipped, so nodes that only ever write defaults
  // allocate nothing.
  if (!IsTouched(index) && SameXYZ(value, ZnxPivotSet::GetDefault(which))) return;
  ZnxPivotSet& set = ForWriting(index);
  // Each vector is allocated the first time it is written.
  if (!set.mVectors[which]) set.mVectors[which] = ZnxNew<ZnxVector4>();
  *set.mVectors[which] = value;
}

// The field is a member pointer into ZnxPivotSet. It follows the same rule as StoreVector, with
// zero as the default.
void ZnxNodePivots::StoreCode(int32_t index, int32_t ZnxPivotSet::*field, int32_t value) {
  if (!IsTouched(index) && value == 0) return;
  ForWriting(index).*field = value;
}

// ---- node operations -----------------------------------------------------------------------

const ZnxNodePivots& ZnxNode::Pivots() const {
  // Untouched sets in the reference state: what a node that never stored a pivot reads.
  static const ZnxNodePivots kUntouched;
  // Nodes without owned pivots read the shared untouched instance, so the read paths never
  // allocate. OwnPivots appears only on write paths.
  const ZnxNodePivots* owned = OwnedPivots();
  return owned ? *owned : kUntouched;
}

namespace {

// The node and its subtree, each node once, parents before children, children in index
// order; iterative so that a looped graph read from a file still ends.
template <typename Visit>
void ForSubtree(ZnxNode* root, Visit visit) {
  // A null root visits nothing.
  if (!root) return;
  ZnxSet<const ZnxNode*> seen;
  ZnxArray<ZnxNode*> pending;
  // The root is marked seen before the loop, so a child link back to it is not followed again.
  pending.Add(root);
  seen.Insert(root);
  // The pending list works as a stack, which makes the walk depth-first.
  while (pending.GetCount() > 0) {
    ZnxNode* node = pending.RemoveLast();
    visit(node);
    // Children are pushed last to first so that child 0 is popped first. With children A and B, B
    // is pushed, then A; A and its whole subtree are visited before B.
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
      ZnxNode* child = node->GetChild(i);
      // The seen set records a node the first time it is pushed. A node reached through two
      // parents is therefore visited once.
      if (child && seen.Insert(child).second) pending.Add(child);
    }
  }
}

// Pairs a pivot-set slot with the node property that mirrors it, so the copy loops below are
// driven by a table.
struct VectorBinding {
  ZnxPivotSet::EVector mWhich;
  ZnxProperty ZnxNode::*mProperty;
};

// The order of this table is the order in which UpdatePropertiesFromPivotInfo writes the vector
// properties and GetPivotInfoProperties lists them.
const VectorBinding kVectorProperties[] = {
    {ZnxPivotSet::eRotationOffset, &ZnxNode::RotationOffset},
    {ZnxPivotSet::eRotationPivot, &ZnxNode::RotationPivot},
    {ZnxPivotSet::ePreRotation, &ZnxNode::PreRotation},
    {ZnxPivotSet::ePostRotation, &ZnxNode::PostRotation},
    {ZnxPivotSet::eScalingOffset, &ZnxNode::ScalingOffset},
    {ZnxPivotSet::eScalingPivot, &ZnxNode::ScalingPivot},
    {ZnxPivotSet::eGeometricTranslation, &ZnxNode::GeometricTranslation},
    {ZnxPivotSet::eGeometricRotation, &ZnxNode::GeometricRotation},
    {ZnxPivotSet::eGeometricScaling, &ZnxNode::GeometricScaling},
};

// The nine limit properties of one channel, in the order they are written; the flags have no
// member handle and are reached by row.
struct LimitBinding {
  // The channel's overall on/off property.
  ZnxProperty ZnxNode::*mActive;
  // Flag row for X. The Y and Z rows are reached through NodeLimitAxis.
  ZnxNode::ERareProperty mMinX;
  ZnxProperty ZnxNode::*mMin;
  ZnxNode::ERareProperty mMaxX;
  ZnxProperty ZnxNode::*mMax;
  // Mutable access, used when EditTransformData rewrites the limits.
  ZnxLimits& (ZnxTransformData::*mLimits)();
  // The same getter in its const form, used on read-only paths.
  const ZnxLimits& (ZnxTransformData::*mReadLimits)() const;
  // The value ResetLimitsRecursive writes to all three axes of both min and max.
  double mReset;
};

// Translation and rotation limits reset to 0, scaling limits to 1.
const LimitBinding kLimitProperties[] = {
    {&ZnxNode::TranslationActive, ZnxNode::eTranslationMinX, &ZnxNode::TranslationMin,
     ZnxNode::eTranslationMaxX, &ZnxNode::TranslationMax, &ZnxTransformData::GetTranslationLimits,
     &ZnxTransformData::GetTranslationLimits, 0.0},
    {&ZnxNode::RotationActive, ZnxNode::eRotationMinX, &ZnxNode::RotationMin,
     ZnxNode::eRotationMaxX, &ZnxNode::RotationMax, &ZnxTransformData::GetRotationLimits,
     &ZnxTransformData::GetRotationLimits, 0.0},
    {&ZnxNode::ScalingActive, ZnxNode::eScalingMinX, &ZnxNode::ScalingMin, ZnxNode::eScalingMaxX,
     &ZnxNode::ScalingMax, &ZnxTransformData::GetScalingLimits,
     &ZnxTransformData::GetScalingLimits, 1.0},
};

// The axis of a flag row: X, Y or Z after the given X row.
ZnxNode::ERareProperty NodeLimitAxis(ZnxNode::ERareProperty x, int32_t axis) {
  // Assumes the Y and Z rows directly follow the X row in ERareProperty. For example,
  // eRotationMinX with axis 2 gives the Z row.
  return static_cast<ZnxNode::ERareProperty>(x + axis);
}

bool ReadBool(const ZnxProperty& p) {
  // Each reader starts from a zero value and passes the same type code as its matching writer.
  bool value = false;
  p.Get(&value, 9);
  return value;
}

int32_t ReadEnum(const ZnxProperty& p) {
  int32_t value = 0;
  p.Get(&value, 10);
  return value;
}

ZnxVector3 ReadPivotVector(const ZnxProperty& p) {
  ZnxVector3 value;
  p.Get(&value, 14);
  return value;
}

ZnxVector4 ReadVector4(const ZnxProperty& p) {
  // The fourth component is forced to 1, so the result compares with kZeroPivot and kOne through
  // SameXYZ.
  const ZnxVector3 v = ReadPivotVector(p);
  return ZnxVector4(v[0], v[1], v[2], 1.0);
}

void WriteBool(ZnxProperty& p, bool value) { p.Set(&value, 9, true); }
void WriteEnum(ZnxProperty& p, int32_t value) { p.Set(&value, 10, true); }
void WritePivotVector(ZnxProperty& p, const ZnxVector4& v) {
  // Only x, y and z are written; the fourth component is dropped.
  const ZnxVector3 value(v[0], v[1], v[2]);
  p.Set(&value, 14, true);
}
void WritePivotVector(ZnxProperty& p, const ZnxVector3& value) { p.Set(&value, 14, true); }

}  // namespace

// Invalid indices are ignored as well.
void ZnxNode::SetPivotState(int32_t index, int32_t state) {
  // The reference state is never stored: a node that is only told it keeps no pivots.
  if (!ZnxNodePivots::IsValidIndex(index) || state == ZnxPivotSet::ePivotReference) return;
  OwnPivots().SetState(index, state);
}

void ZnxNode::GetPivotState(int32_t index, int32_t& state) const {
  // On an invalid index the state is left as the caller set it.
  if (ZnxNodePivots::IsValidIndex(index)) state = Pivots().GetState(index);
}

void ZnxNode::SetPivotStateRecursive(int32_t index, int32_t state) {
  // Uses the same visiting order, and visits each node once, as ForSubtree.
  ForSubtree(this, [&](ZnxNode* node) { node->SetPivotState(index, state); });
}

const ZnxPivotSet& ZnxNode::GetPivots(int32_t index) const {
  // An invalid index falls back to set 0 instead of failing.
  return Pivots().ForReading(ZnxNodePivots::IsValidIndex(index) ? index : 0);
}

void ZnxNode::SetRotationOrder(int32_t index, int32_t order) {
  if (!ZnxNodePivots::IsValidIndex(index)) return;
  // Without pivots of its own both sets are untouched, and a zero would not be stored.
  if (OwnedPivots() || order != 0) {
    OwnPivots().StoreCode(index, &ZnxPivotSet::mRotationOrder, order);
  }
  // Only set 0 is mirrored into the transform data; set 1 lives only in the pivot store.
  if (index == 0) {
    EditTransformData([order](ZnxTransformData& data) { data.GetRotationOrder().SetOrder(order); });
  }
}

void ZnxNode::GetRotationOrder(int32_t index, int32_t& order) const {
  if (ZnxNodePivots::IsValidIndex(index)) order = Pivots().ForReading(index).mRotationOrder;
}

void ZnxNode::SetUseRotationSpaceForLimitOnly(int32_t index, bool flag) {
  if (!ZnxNodePivots::IsValidIndex(index)) return;
  // Unlike the other setters, this one always claims storage and marks the set touched, even for
  // false.
  OwnPivots().ForWriting(index).mRotationSpaceForLimitOnly = flag ? 1 : 0;
  if (index == 0) {
    EditTransformData([flag](ZnxTransformData& data) { data.SetRotationSpaceForLimitOnly(flag); });
  }
}

bool ZnxNode::GetUseRotationSpaceForLimitOnly(int32_t index) const {
  if (!ZnxNodePivots::IsValidIndex(index)) return false;
  return Pivots().ForReading(index).mRotationSpaceForLimitOnly != 0;
}

void ZnxNode::SetQuaternionInterpolation(int32_t index, int32_t mode) {
  if (!ZnxNodePivots::IsValidIndex(index)) return;
  // For set 0 the node property is written before the pivot store.
  if (index == 0) WriteEnum(QuaternionInterpolate, mode);
  if (OwnedPivots() || mode != 0) {
    OwnPivots().StoreCode(index, &ZnxPivotSet::mQuaternionInterpolation, mode);
  }
}

int32_t ZnxNode::GetQuaternionInterpolation(int32_t index) const {
  if (!ZnxNodePivots::IsValidIndex(index)) return 0;
  return Pivots().ForReading(index).mQuaternionInterpolation;
}

void ZnxNode::SetPivotVector(int32_t index, int32_t which, const ZnxVector4& value) {
  if (!ZnxNodePivots::IsValidIndex(index)) return;
  const auto field = static_cast<ZnxPivotSet::EVector>(which);
  // A default value on a node without owned pivots is neither stored nor allocated. The transform
  // data below is still updated.
  if (OwnedPivots() || !SameXYZ(value, ZnxPivotSet::GetDefault(field))) {
    OwnPivots().StoreVector(index, field, value);
  }
  if (index != 0) return;
  EditTransformData([field, &value](ZnxTransformData& data) {
    switch (field) {
      case ZnxPivotSet::eRotationOffset: data.SetRotationOffset(value); break;
      case ZnxPivotSet::eRotationPivot: data.SetRotationPivot(value); break;
      case ZnxPivotSet::ePreRotation: data.SetPreRotation(value); break;
      case ZnxPivotSet::ePostRotation: data.SetPostRotation(value); break;
      case ZnxPivotSet::eScalingOffset: data.SetScalingOffset(value); break;
      case ZnxPivotSet::eScalingPivot: data.SetScalingPivot(value); break;
      // Only the six non-geometric vectors are pushed to the transform data.
      default: break;  // The geometric transform concerns the attribute only.
    }
  });
}

const ZnxVector4& ZnxNode::GetPivotVector(int32_t index, int32_t which) const {
  const auto field = static_cast<ZnxPivotSet::EVector>(which);
  // An invalid index reads the default for that vector instead of set 0.
  if (!ZnxNodePivots::IsValidIndex(index)) return ZnxPivotSet::GetDefault(field);
  return Pivots().ForReading(index).Get(field);
}

void ZnxNode::UpdateTransformDataFromPivotSet(int32_t index) {
  if (!ZnxNodePivots::IsValidIndex(index)) return;
  // Either set can be pushed into the transform data this way, not only set 0. Geometric vectors
  // and the quaternion mode are not copied.
  const ZnxPivotSet& set = Pivots().ForReading(index);
  EditTransformData([&set](ZnxTransformData& data) {
    data.GetRotationOrder().SetOrder(set.mRotationOrder);
    data.SetRotationSpaceForLimitOnly(set.mRotationSpaceForLimitOnly != 0);
    data.SetRotationOffset(set.Get(ZnxPivotSet::eRotationOffset));
    data.SetRotationPivot(set.Get(ZnxPivotSet::eRotationPivot));
    data.SetPreRotation(set.Get(ZnxPivotSet::ePreRotation));
    data.SetPostRotation(set.Get(ZnxPivotSet::ePostRotation));
    data.SetScalingOffset(set.Get(ZnxPivotSet::eScalingOffset));
    data.SetScalingPivot(set.Get(ZnxPivotSet::eScalingPivot));
  });
}

void ZnxNode::UpdatePropertiesFromPivotInfo() {
  // Copies set 0's pivot values into the node properties, and the transform data's limits into the
  // limit properties.
  const ZnxPivotSet& set = Pivots().ForReading(0);
  for (const VectorBinding& binding : kVectorProperties) {
    WritePivotVector(this->*binding.mProperty, set.Get(binding.mWhich));
  }
  WriteEnum(RotationOrder, set.mRotationOrder);
  ZnxProperty limitOnly = RareProperty(eRotationSpaceForLimitOnly);
  WriteBool(limitOnly, set.mRotationSpaceForLimitOnly != 0);
  WriteEnum(QuaternionInterpolate, set.mQuaternionInterpolation);
  // Per channel the order is active, three min flags, min, three max flags, max. This matches
  // GetPivotInfoProperties.
  for (const LimitBinding& b : kLimitProperties) {
    const ZnxLimits& limits = (mTransformData->*b.mReadLimits)();
    bool minActive[3], maxActive[3];
    limits.GetMinActive(minActive[0], minActive[1], minActive[2]);
    limits.GetMaxActive(maxActive[0], maxActive[1], maxActive[2]);
    WriteBool(this->*b.mActive, limits.GetActive());
    for (int32_t axis = 0; axis < 3; ++axis) {
      ZnxProperty flag = RareProperty(NodeLimitAxis(b.mMinX, axis));
      WriteBool(flag, minActive[axis]);
    }
    WritePivotVector(this->*b.mMin, limits.GetMin());
    for (int32_t axis = 0; axis < 3; ++axis) {
      ZnxProperty flag = RareProperty(NodeLimitAxis(b.mMaxX, axis));
      WriteBool(flag, maxActive[axis]);
    }
    WritePivotVector(this->*b.mMax, limits.GetMax());
  }
}

void ZnxNode::GetPivotInfoProperties(ZnxArray<ZnxProperty>& properties) {
  // Appends without clearing. This adds 9 vector properties, 3 scalar ones and 9 per limit
  // channel: 39 in all.
  for (const VectorBinding& binding : kVectorProperties) properties.Add(this->*binding.mProperty);
  properties.Add(RotationOrder);
  properties.Add(RareProperty(eRotationSpaceForLimitOnly));
  properties.Add(QuaternionInterpolate);
  for (const LimitBinding& b : kLimitProperties) {
    properties.Add(this->*b.mActive);
    for (int32_t axis = 0; axis < 3; ++axis) {
      properties.Add(RareProperty(NodeLimitAxis(b.mMinX, axis)));
    }
    properties.Add(this->*b.mMin);
    for (int32_t axis = 0; axis < 3; ++axis) {
      properties.Add(RareProperty(NodeLimitAxis(b.mMaxX, axis)));
    }
    properties.Add(this->*b.mMax);
  }
}

bool ZnxNode::LimitsDifferFromProperties() const {
  for (const LimitBinding& b : kLimitProperties) {
    const ZnxLimits& limits = (mTransformData->*b.mReadLimits)();
    bool minActive[3], maxActive[3];
    limits.GetMinActive(minActive[0], minActive[1], minActive[2]);
    limits.GetMaxActive(maxActive[0], maxActive[1], maxActive[2]);
    // Compares exactly and returns at the first mismatch.
    if (ReadBool(this->*b.mActive) != limits.GetActive()) return true;
    for (int32_t axis = 0; axis < 3; ++axis) {
      if (ReadBool(RareProperty(NodeLimitAxis(b.mMinX, axis))) != minActive[axis] ||
          ReadBool(RareProperty(NodeLimitAxis(b.mMaxX, axis))) != maxActive[axis]) {
        return true;
      }
    }
    if (!(ReadPivotVector(this->*b.mMin) == limits.GetMin()) ||
        !(ReadPivotVector(this->*b.mMax) == limits.GetMax())) {
      return true;
    }
  }
  return false;
}

void ZnxNode::UpdatePivotsAndLimitsFromProperties() {
  // Pivot storage is touched only when rotation order, quaternion mode or one of the nine vectors
  // differs from its default. The limit-only flag alone does not trigger a write.
  bool pivotsDiffer = ReadEnum(RotationOrder) != 0 || ReadEnum(QuaternionInterpolate) != 0;
  for (const VectorBinding& binding : kVectorProperties) {
    if (!SameXYZ(ReadVector4(this->*binding.mProperty), ZnxPivotSet::GetDefault(binding.mWhich))) {
      pivotsDiffer = true;
    }
  }
  if (pivotsDiffer) {
    SetRotationOrder(0, ReadEnum(RotationOrder));
    for (const VectorBinding& binding : kVectorProperties) {
      // Every vector is written once any differs. The first non-default write claims storage, and
      // later writes then store defaults too.
      SetPivotVector(0, binding.mWhich, ReadVector4(this->*binding.mProperty));
    }
    SetUseRotationSpaceForLimitOnly(0, ReadBool(RareProperty(eRotationSpaceForLimitOnly)));
    SetQuaternionInterpolation(0, ReadEnum(QuaternionInterpolate));
    // The destination set starts over from the defaults; an untouched one already reads them.
    if (Pivots().HasSet(1) || Pivots().IsTouched(1)) ResetPivotSetOf(1);
  }
  const int32_t mode = ReadEnum(QuaternionInterpolate);
  // Mode 0 skips the scene walk.
  if (ZnxScene* scene = mode != 0 ? GetScene() : nullptr) {
    // Rotations of every take interpolate the way the node asks.
    for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxAnimStack>(); i < n; ++i) {
      ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(i);
      // A stack where this lookup returns null is skipped.
      ZnxAnimCurveNode* curveNode = LclRotation.GetCurveNodeForStack(stack, false);
      if (curveNode) curveNode->SetQuaternionInterpolation(mode);
    }
  }
  // The limits are rewritten only when at least one property differs from them.
  if (LimitsDifferFromProperties()) {
    EditTransformData([this](ZnxTransformData& data) {
      for (const LimitBinding& b : kLimitProperties) {
        ZnxLimits& limits = (data.*b.mLimits)();
        bool minActive[3], maxActive[3];
        for (int32_t axis = 0; axis < 3; ++axis) {
          minActive[axis] = ReadBool(RareProperty(NodeLimitAxis(b.mMinX, axis)));
          maxActive[axis] = ReadBool(RareProperty(NodeLimitAxis(b.mMaxX, axis)));
        }
        limits.SetActive(ReadBool(this->*b.mActive));
        limits.SetMinActive(minActive[0], minActive[1], minActive[2]);
        limits.SetMaxActive(maxActive[0], maxActive[1], maxActive[2]);
        limits.SetMin(ReadPivotVector(this->*b.mMin));
        limits.SetMax(ReadPivotVector(this->*b.mMax));
      }
    });
  }
}

void ZnxNode::ResetPivotSetOf(int32_t index) {
  // Only the set's own fields: the destination set of a node being loaded.
  if (ZnxPivotSet* set = Pivots().HasSet(index) ? &OwnPivots().ForWriting(index) : nullptr) {
    set->Reset();
    set->mState = Pivots().GetState(index);
  }
}

// Applies to every node of the subtree, parents first.
void ZnxNode::ResetPivotSet(int32_t index) {
  // The default values go through the regular setters, so set 0 also reaches the transform data
  // and untouched nodes allocate nothing.
  if (!ZnxNodePivots::IsValidIndex(index)) return;
  ForSubtree(this, [index](ZnxNode* node) {
    node->SetRotationOrder(index, 0);
    node->SetPivotVector(index, ZnxPivotSet::eRotationPivot, kZeroPivot);
    node->SetPivotVector(index, ZnxPivotSet::eScalingPivot, kZeroPivot);
    node->SetPivotVector(index, ZnxPivotSet::eRotationOffset, kZeroPivot);
    node->SetPivotVector(index, ZnxPivotSet::eScalingOffset, kZeroPivot);
    node->SetPivotVector(index, ZnxPivotSet::eGeometricTranslation, kZeroPivot);
    node->SetPivotVector(index, ZnxPivotSet::eGeometricRotation, kZeroPivot);
    node->SetPivotVector(index, ZnxPivotSet::eGeometricScaling, kOne);
    if (index == 0) WriteEnum(node->QuaternionInterpolate, 0);
    // Written directly into the set rather than through StoreCode, and only when the set is
    // already touched, so no storage is claimed.
    if (node->Pivots().IsTouched(index)) {
      node->OwnPivots().ForWriting(index).mQuaternionInterpolation = 0;
    }
    // Pre- and post-rotation survive when the rotation space is used for limits only.
    if (!node->GetUseRotationSpaceForLimitOnly(index)) {
      node->SetPivotVector(index, ZnxPivotSet::ePreRotation, kZeroPivot);
      node->SetPivotVector(index, ZnxPivotSet::ePostRotation, kZeroPivot);
    }
    if (ZnxGeometry* geometry = node->GetGeometry()) {
      // The geometry's pivot matrix returns to identity together with the node's pivots.
      ZnxAffineMatrix identity;
      geometry->SetPivot(identity);
    }
  });
}

void ZnxNode::ResetLimitsRecursive(ZnxNode* node) {
  // Resets the limit properties of each node in the subtree, parents first. It then calls
  // UpdatePivotsAndLimitsFromProperties, which copies those limits into the transform data and
  // also resyncs pivots from properties.
  ForSubtree(node, [](ZnxNode* at) {
    for (const LimitBinding& b : kLimitProperties) {
      WriteBool(at->*b.mActive, false);
      for (ZnxNode::ERareProperty first : {b.mMaxX, b.mMinX}) {
        for (int32_t axis = 0; axis < 3; ++axis) {
          ZnxProperty flag = at->RareProperty(NodeLimitAxis(first, axis));
          WriteBool(flag, false);
        }
      }
      // Min and max both take the channel's reset value, for example (1, 1, 1) for scaling.
      const ZnxVector3 value(b.mReset, b.mReset, b.mReset);
      WritePivotVector(at->*b.mMax, value);
      WritePivotVector(at->*b.mMin, value);
    }
    at->UpdatePivotsAndLimitsFromProperties();
  });
}
