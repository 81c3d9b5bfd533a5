// Pivot conversion: rewrites a node tree's animation, geometry and skin bindings so that the
// motion made for one pivot set (usually the file's pivots, set 0) plays the same under
// another (usually none, set 1).

#include "sdk/scene/znx_node_pivot_conversion.h"

#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_filter_matrix_converter.h"
#include "sdk/animation/znx_anim_curve_filter_unroll.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Tolerance for IsZero and for the identity check on geometric changes.
constexpr double kPivotTolerance = 1e-6;
const ZnxVector4 kZero(0.0, 0.0, 0.0, 0.0);

// Only x, y and z are compared; w is ignored.
bool IsZero(const ZnxVector4& v) {
  return std::fabs(v[0]) <= kPivotTolerance && std::fabs(v[1]) <= kPivotTolerance &&
         std::fabs(v[2]) <= kPivotTolerance;
}

// The identity with t in row 3, the translation row; t's w is ignored.
ZnxAffineMatrix Translation(const ZnxVector4& t) {
  ZnxAffineMatrix m;
  m.SetRow(3, ZnxVector4(t[0], t[1], t[2], 1.0));
  return m;
}

// Euler angles in degrees as SetRotation takes them, with w forced to 0.
ZnxAffineMatrix Rotation(const ZnxVector4& angles) {
  ZnxAffineMatrix m;
  m.SetRotation(ZnxVector4(angles[0], angles[1], angles[2], 0.0));
  return m;
}

// A set takes part only when active; an inactive set counts as all zero.
struct SetView {
  const ZnxPivotSet* mSet;
  bool mActive;
  // Pre- and post-rotations count only when the rotation space is not for limits alone.
  bool mUsed;

  // An inactive set reads each vector as the pivot set's default.
  ZnxVector4 Get(ZnxPivotSet::EVector which) const {
    return mActive ? mSet->Get(which) : ZnxPivotSet::GetDefault(which);
  }
  // The order is 0 when the set is inactive or its rotation space serves limits only.
  int32_t RotationOrder() const {
    return mActive && !mSet->mRotationSpaceForLimitOnly ? mSet->mRotationOrder : 0;
  }
  int32_t Interpolation() const { return mActive ? mSet->mQuaternionInterpolation : 0; }
};

// state starts as ePivotReference, so if GetPivotState leaves it unchanged the set counts as
// inactive.
SetView ViewOf(const ZnxNode* node, int32_t index) {
  SetView view;
  view.mSet = &node->GetPivots(index);
  int32_t state = ZnxPivotSet::ePivotReference;
  node->GetPivotState(index, state);
  view.mActive = state == ZnxPivotSet::ePivotActive;
  view.mUsed = view.mActive && !view.mSet->mRotationSpaceForLimitOnly;
  return view;
}

// value starts false, so the result stays false if the read writes nothing.
bool GetBool(const ZnxProperty& property) {
  bool value = false;
  property.Get(&value, 9);
  return value;
}

void SetBool(ZnxProperty& property, bool value) { property.Set(&value, 9, true); }

// Reads a three-component vector property into a ZnxVector4 with w = 0.
ZnxVector4 GetVector(const ZnxProperty& property) {
  ZnxVector3 value;
  property.Get(&value, 14);
  return ZnxVector4(value[0], value[1], value[2], 0.0);
}

void SetVector(ZnxProperty& property, const ZnxVector4& value) {
  const ZnxVector3 v(value[0], value[1], value[2]);
  property.Set(&v, 14, true);
}

// The geometric transform of a set: scaling, then rotation, then translation.
ZnxAffineMatrix GeometricTransform(const SetView& set) {
  // An inactive set contributes the default matrix.
  if (!set.mActive) return ZnxAffineMatrix();
  ZnxVector4 t = set.Get(ZnxPivotSet::eGeometricTranslation);
  ZnxVector4 r = set.Get(ZnxPivotSet::eGeometricRotation);
  ZnxVector4 s = set.Get(ZnxPivotSet::eGeometricScaling);
  t[3] = 1.0;
  r[3] = 0.0;
  s[3] = 1.0;
  return ZnxAffineMatrix(t, r, s);
}

// Bakes the change of geometric transform into the node's geometry; a geometry that several
// nodes share is baked on its first node of the walk only.
void ConvertGeometry(ZnxNode* node, const SetView& from, const SetView& to,
                     ZnxPivotConversionSet* processed) {
  ZnxGeometry* geometry = node->GetGeometry();
  if (!geometry) return;
  // The processed set is consulted only for shared geometry, and Insert returning false means it
  // was already baked. With a null set, shared geometry is baked once per node.
  if (geometry->GetNodeCount() > 1 && processed && !processed->Insert(geometry)) return;
  // Points p' with B p' = A p, so that the geometric transform B shows the same shape.
  const ZnxAffineMatrix change = GeometricTransform(to).Inverse() * GeometricTransform(from);
  // Without a change there is nothing to bake: baking the stored pivot again would move the
  // points a second time.
  if (change.IsIdentity(kPivotTolerance)) return;
  // The change is composed ahead of the stored pivot, which ApplyPivot then applies.
  geometry->SetPivot(change * geometry->GetPivot());
  geometry->ApplyPivot();
}

// Fills the converter from the node's two sets; true when the curves need converting.
bool SetUpConverter(ZnxNode* node, ZnxAnimCurveFilterMatrixConverter& converter,
                    const SetView& from, const SetView& to, double frameRate, bool keyReduction,
                    ZnxPivotConversionSet* processed) {
  bool needed = false;
  // Each pivot difference (source minus destination) becomes a translation given to the converter
  // at a numbered slot. A difference within tolerance adds nothing.
  const ZnxVector4 rotationPivot =
      from.Get(ZnxPivotSet::eRotationPivot) - to.Get(ZnxPivotSet::eRotationPivot);
  if (!IsZero(rotationPivot)) {
    converter.SetSourceMatrix(11, Translation(rotationPivot));
    needed = true;
  }
  // Runs whether or not any curve needs converting.
  ConvertGeometry(node, from, to, processed);
  const ZnxVector4 scalingPivot =
      from.Get(ZnxPivotSet::eScalingPivot) - to.Get(ZnxPivotSet::eScalingPivot);
  if (!IsZero(scalingPivot)) {
    converter.SetSourceMatrix(12, Translation(scalingPivot));
    needed = true;
  }
  const ZnxVector4 scalingOffset =
      from.Get(ZnxPivotSet::eScalingOffset) - to.Get(ZnxPivotSet::eScalingOffset);
  if (!IsZero(scalingOffset)) {
    converter.SetSourceMatrix(8, Translation(scalingOffset));
    needed = true;
  }

  // Read from the raw sets rather than through Get, so an inactive set's values are read too;
  // mUsed decides whether they count.
  const ZnxVector4 fromPre = from.mSet->Get(ZnxPivotSet::ePreRotation);
  const ZnxVector4 toPre = to.mSet->Get(ZnxPivotSet::ePreRotation);
  const ZnxVector4 fromPost = from.mSet->Get(ZnxPivotSet::ePostRotation);
  const ZnxVector4 toPost = to.mSet->Get(ZnxPivotSet::ePostRotation);
  // With RotationActive off, pre- and post-rotations are left out entirely.
  if (GetBool(node->RotationActive)) {
    if ((from.mUsed && !IsZero(fromPre)) || (to.mUsed && !IsZero(toPre))) {
      const ZnxAffineMatrix l = from.mUsed ? Rotation(fromPre) : ZnxAffineMatrix();
      const ZnxAffineMatrix r = to.mUsed ? Rotation(toPre) : ZnxAffineMatrix();
      // The destination's pre-rotation undone after the source's.
      const ZnxAffineMatrix m = r.Inverse() * l;
      // When the pre-rotations cancel, for example 90 degrees about X on both sides, only the
      // source one goes to slot 9 and the curves are not marked as needing conversion.
      if (!IsZero(m.GetRotation())) {
        converter.SetSourceMatrix(3, m);
        needed = true;
      } else {
        converter.SetSourceMatrix(9, l);
      }
    }
    if ((from.mUsed && !IsZero(fromPost)) || (to.mUsed && !IsZero(toPost))) {
      const ZnxAffineMatrix l = from.mUsed ? Rotation(fromPost) : ZnxAffineMatrix();
      const ZnxAffineMatrix r = to.mUsed ? Rotation(toPost) : ZnxAffineMatrix();
      // For post-rotations the source is undone first and the destination applied after it.
      const ZnxAffineMatrix m = l.Inverse() * r;
      if (!IsZero(m.GetRotation())) {
        converter.SetSourceMatrix(4, m);
        needed = true;
      } else {
        // When the post-rotations cancel, the inverse of the destination post-rotation goes to
        // slot 10.
        converter.SetSourceMatrix(10, r.Inverse());
      }
    }
  }

  // Rotation orders, and the interpolation of rotations: converting between two of them
  // rewrites the rotation curves.
  const int32_t sourceOrder = from.RotationOrder();
  // Inactive or limits-only sets read as order 0 here.
  const int32_t destinationOrder = to.RotationOrder();
  converter.SetSourceRotationOrder(sourceOrder);
  converter.SetDestinationRotationOrder(destinationOrder);
  if (sourceOrder != destinationOrder) {
    converter.SetApplyAlways(true);
    needed = true;
  }
  if (from.Interpolation() != to.Interpolation()) {
    converter.SetApplyAlways(true);
    needed = true;
  }

  ZnxTime period;
  // Resamples once per frame; at 30 frames per second the period is 1/30 s.
  period.SetSecondDouble(1.0 / frameRate);
  converter.SetResamplingPeriod(period);
  converter.SetAlignStart(true);
  converter.SetUnrollAndResample(true);
  converter.SetKeyReduction(keyReduction);
  // Translation curves are left alone here; ConvertPivotAnimation adds the rotation offset change
  // to them separately.
  converter.SetConvertTranslation(false);
  const ZnxNode& reader = *node;
  // The node's current limits go to the converter with the rest of the setup.
  converter.SetTranslationLimits(reader.GetTranslationLimits());
  converter.SetRotationLimits(reader.GetRotationLimits());
  converter.SetScalingLimits(reader.GetScalingLimits());
  return needed;
}

// The animation stacks of the node's scene, in connection order.
int32_t StackCount(ZnxScene* scene) {
  // A null scene has no stacks.
  return scene ? scene->GetSourceObjectCount<ZnxAnimStack>() : 0;
}

// Adds delta to every key of the first three channels, or to a channel's static value when it has
// no curve; the delta is narrowed to float.
void AddToCurveNode(ZnxAnimCurveNode* node, const ZnxVector4& delta) {
  if (!node) return;
  for (int32_t channel = 0; channel < 3 && channel < node->GetChannelCount(); ++channel) {
    const float add = static_cast<float>(delta[channel]);
    if (ZnxAnimCurve* curve = node->GetCurve(channel)) {
      for (int32_t k = 0; k < curve->KeyGetCount(); ++k) curve->KeyIncValue(k, add);
    } else {
      node->SetChannelValue(channel, node->GetChannelValue(channel, 0.0f) + add);
    }
  }
}

// The clusters linking the node: cluster destinations of its root property.
void ShiftLinkingClusters(ZnxNode* node, const ZnxAffineMatrix& shift) {
  // Multiplies each linking cluster's transform link matrix by shift, with shift on the right.
  const int32_t count = node->GetDestinationObjectCount<ZnxCluster>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxCluster* cluster = node->GetDestinationObject<ZnxCluster>(i);
    if (cluster) cluster->SetTransformLinkMatrix(cluster->GetTransformLinkMatrix() * shift);
  }
}

// Bind poses and skin clusters of the node's skinned geometry follow the node's new frame.
void ShiftSkinBindings(ZnxNode* node, const ZnxAffineMatrix& shift) {
  ZnxGeometry* geometry = node->GetGeometry();
  if (!geometry) return;
  const int32_t skins = geometry->GetDeformerCount(ZnxDeformer::eSkin);
  if (skins == 0) return;
  if (ZnxScene* scene = node->GetScene()) {
    // Only bind poses holding an entry for the node change: the entry is removed and added again
    // with the shifted matrix.
    const int32_t poses = scene->GetSourceObjectCount<ZnxPose>();
    for (int32_t i = 0; i < poses; ++i) {
      ZnxPose* pose = scene->GetSourceObject<ZnxPose>(i);
      if (!pose || !pose->IsBindPose()) continue;
      const int32_t entry = pose->Find(node);
      if (entry < 0) continue;
      const ZnxMatrix matrix = pose->GetMatrix(entry) * ZnxMatrix(shift);
      pose->Remove(entry);
      pose->Add(node, matrix, false, true);
    }
  }
  // Every cluster of every skin on the geometry gets its transform matrix multiplied by the same
  // shift.
  for (int32_t i = 0; i < skins; ++i) {
    ZnxSkin* skin = ZnxObjectCast<ZnxSkin>(geometry->GetDeformer(i, ZnxDeformer::eSkin));
    for (int32_t c = 0; skin && c < skin->GetClusterCount(); ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      if (cluster) cluster->SetTransformMatrix(cluster->GetTransformMatrix() * shift);
    }
  }
}

// Converts the three local transform curve nodes of one stack; without a stack, the static
// values through temporary curve nodes.
void ConvertPass(ZnxNode* node, ZnxAnimCurveFilterMatrixConverter& converter,
                 ZnxAnimStack* stack, int32_t interpolation) {
  ZnxProperty* const properties[3] = {&node->LclTranslation, &node->LclRotation,
                                      &node->LclScaling};
  ZnxAnimCurveNode* curveNodes[3] = {};
  // With a stack, the curve nodes come from that stack and are created when missing. Without one,
  // temporary curve nodes are made from the properties.
  for (int i = 0; i < 3; ++i) {
    curveNodes[i] = stack ? properties[i]->GetCurveNodeForStack(stack, true)
                          : ZnxAnimCurveNode::CreateForProperty(*properties[i], node->GetScene());
  }
  // The converter runs only when all three curve nodes exist.
  if (curveNodes[0] && curveNodes[1] && curveNodes[2]) {
    curveNodes[1]->SetQuaternionInterpolation(interpolation);
    converter.Apply(curveNodes[0], curveNodes[1], curveNodes[2]);
    // Without a stack, the converted channel values are written back to the properties; a channel
    // falls back to the property's current value.
    if (!stack) {
      for (int i = 0; i < 3; ++i) {
        ZnxVector4 value = GetVector(*properties[i]);
        for (int32_t c = 0; c < 3 && c < curveNodes[i]->GetChannelCount(); ++c) {
          value[c] = curveNodes[i]->GetChannelValue(c, static_cast<float>(value[c]));
        }
        SetVector(*properties[i], value);
      }
    }
  }
  // Only the temporary curve nodes are destroyed; a stack's curve nodes stay.
  if (!stack) {
    for (ZnxAnimCurveNode* curveNode : curveNodes) {
      if (curveNode) curveNode->Destroy();
    }
  }
}

// Pre-order, children in order, with a stack and a visited set of its own: a hierarchy that a
// file made loop must neither overflow the thread's stack nor be walked forever.
template <typename Visit>
void WalkTree(ZnxNode* start, Visit visit) {
  std::vector<ZnxNode*> pending{start};
  std::unordered_set<ZnxNode*> visited;
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    if (!node || !visited.insert(node).second) continue;
    visit(node);
    // Children are pushed last to first, so they pop in their stored order.
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
  }
}

void ConvertSubtree(ZnxNode* node, ZnxAnimStack* stack, int32_t targetIndex, double frameRate,
                    bool keyReduction, ZnxPivotConversionSet* processed) {
  // One shared processed set means geometry used by several nodes of the walk is baked once.
  WalkTree(node, [&](ZnxNode* at) {
    at->ConvertPivotAnimation(stack, targetIndex, frameRate, keyReduction, processed);
  });
}

}  // namespace

void ZnxNode::MergePivotsIntoRotationOffset(ZnxNode* start, const ZnxVector4& startOffset) {
  // Each node hands its children the offset it leaves them; the walk keeps it beside the node.
  std::vector<std::pair<ZnxNode*, ZnxVector4>> pending{{start, startOffset}};
  // A node reached a second time, as in a looped hierarchy, is skipped.
  std::unordered_set<ZnxNode*> visited;
  while (!pending.empty()) {
    auto [node, inherited] = pending.back();
    pending.pop_back();
    if (!node || !visited.insert(node).second) continue;
    ZnxVector4 childOffset = kZero;
    // A node without a parent keeps its pivots, and its children get a zero offset.
    if (node->GetParent()) {
      const ZnxVector4 rotationPivot = node->GetRotationPivot(eSourcePivot);
      const ZnxVector4 scalingOffset = node->GetScalingOffset(eSourcePivot);
      // Nothing changes when the inherited offset, rotation pivot and scaling offset are all zero.
      if (!(IsZero(inherited) && IsZero(rotationPivot) && IsZero(scalingOffset))) {
        const ZnxVector4 d = rotationPivot - scalingOffset;
        // For example, a rotation pivot of (1, 0, 0) with no scaling offset or inherited offset
        // grows the rotation offset by (1, 0, 0). The scaling pivot and geometric translation
        // shrink by d = (1, 0, 0), and the children inherit (-1, 0, 0).
        ZnxVector4 offset = node->GetRotationOffset(eSourcePivot) + rotationPivot + inherited;
        node->SetRotationOffset(eSourcePivot, offset);
        node->SetRotationPivot(eSourcePivot, kZero);
        node->SetScalingPivot(eSourcePivot, node->GetScalingPivot(eSourcePivot) - d);
        node->SetScalingOffset(eSourcePivot, kZero);
        node->SetGeometricTranslation(eSourcePivot,
                                      node->GetGeometricTranslation(eSourcePivot) - d);
        childOffset = -d;
        const ZnxAffineMatrix shift = Translation(d);
        // Clusters that link a skeleton node are not shifted; skin bindings on the node's own
        // geometry are shifted in either case.
        if (!node->GetSkeleton()) ShiftLinkingClusters(node, shift);
        ShiftSkinBindings(node, shift);
      }
    }
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
      pending.emplace_back(node->GetChild(i), childOffset);
    }
  }
}

void ZnxNode::ResetPivotSetAndConvertAnimation(double frameRate, bool keyReduction,
                                               bool keepPivots, bool resetLimits) {
  // The merge runs before the reset, while set 0 still holds the pivots it moves.
  if (!keepPivots) MergePivotsIntoRotationOffset(this, kZero);
  ResetPivotSet(eDestinationPivot);
  // The source set must be active for the whole tree, because ViewOf reads an inactive set as
  // defaults and the conversion would then see no difference.
  SetPivotStateRecursive(eSourcePivot, ZnxPivotSet::ePivotActive);
  // A null stack makes each node convert every stack of its scene.
  ConvertPivotAnimationRecursive(nullptr, eDestinationPivot, frameRate, keyReduction);
  // Reset only after the curves were converted against its values.
  ResetPivotSet(eSourcePivot);
  if (resetLimits) ResetLimitsRecursive(this);
}

void ZnxNode::ConvertPivotAnimationRecursive(ZnxAnimStack* stack, int32_t targetIndex,
                                             double frameRate, bool keyReduction) {
  ZnxPivotConversionSet processed;
  ConvertSubtree(this, stack, targetIndex, frameRate, keyReduction, &processed);
}

void ZnxNode::ConvertPivotAnimation(ZnxAnimStack* stack, int32_t targetIndex, double frameRate,
                                    bool keyReduction, ZnxPivotConversionSet* processed) {
  // An invalid target index changes nothing.
  if (!ZnxNodePivots::IsValidIndex(targetIndex)) return;
  // A rate that is not a positive number would make an infinite or negative sampling period.
  if (!(frameRate > 0.0) || !std::isfinite(frameRate)) frameRate = 30.0;
  // Brings the pivot properties up to date before the sets are read.
  UpdatePropertiesFromPivotInfo();
  // The other set is the source: target 1 reads from set 0, and any other valid target reads from
  // set 1.
  const SetView from = ViewOf(this, targetIndex == 1 ? 0 : 1);
  const SetView to = ViewOf(this, targetIndex);
  ZnxAnimCurveFilterMatrixConverter converter;
  const bool needed =
      SetUpConverter(this, converter, from, to, frameRate, keyReduction, processed);
  // The rotation offset change is not handled by the converter; it is added to the translation
  // directly.
  const ZnxVector4 correction =
      from.Get(ZnxPivotSet::eRotationOffset) - to.Get(ZnxPivotSet::eRotationOffset);
  const int32_t interpolation = from.Interpolation();

  ZnxScene* scene = GetScene();
  // With a given stack only that one is processed. Otherwise every stack of the scene is, or a
  // single pass with no stack converts the static values when there are none.
  const int32_t stackCount = stack ? 1 : StackCount(scene);
  for (int32_t pass = 0; pass < (stackCount > 0 ? stackCount : 1); ++pass) {
    ZnxAnimStack* current = stack ? stack : (stackCount > 0 ? scene->GetSourceObject<ZnxAnimStack>(pass) : nullptr);
    // Only when the source interpolation is nonzero, existing rotation curves get it and are
    // unrolled before the conversion.
    if (current && interpolation != 0) {
      if (ZnxAnimCurveNode* rotation = LclRotation.GetCurveNodeForStack(current, false)) {
        rotation->SetQuaternionInterpolation(interpolation);
        ZnxAnimCurveFilterUnroll unroll;
        unroll.Apply(rotation);
      }
    }
    if (needed) ConvertPass(this, converter, current, interpolation);
    // Each stack's translation curves get the correction, and a missing curve node is created for
    // it.
    if (current && !IsZero(correction)) {
      AddToCurveNode(LclTranslation.GetCurveNodeForStack(current, true), correction);
    }
  }

  if (needed) {
    if (converter.GetConvertTranslation()) SetBool(TranslationActive, false);
    const bool postDiffers = !(from.Get(ZnxPivotSet::ePostRotation) == to.Get(ZnxPivotSet::ePostRotation));
    const bool preDiffers = !(from.Get(ZnxPivotSet::ePreRotation) == to.Get(ZnxPivotSet::ePreRotation));
    // Rotation limits are turned off when either the pre- or post-rotation differs between the
    // sets.
    if (postDiffers || preDiffers) GetRotationLimits().SetActive(false);
    SetBool(RotationActive, false);
    SetBool(ScalingActive, false);
  }
  // The static translation gets the correction once, however many stacks were processed.
  SetVector(LclTranslation, GetVector(LclTranslation) + correction);
}
