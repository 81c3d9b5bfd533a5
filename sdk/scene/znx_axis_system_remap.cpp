// Re-expressing a scene's content from one axis system in another. The conversion C is a
// signed permutation of the axes; a global matrix G becomes C * G. The root's direct children
// take the conversion into their own terms (translation, pre-rotation, rotation offset), so
// every node below them follows; what does not inherit it (cameras' own positions, skin
// bindings, poses' global matrices) is converted where it is stored.

#include <cstdlib>
#include <utility>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_limits.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/object/znx_property_type_code.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_collector.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

constexpr int32_t kDoubleCode = ZnxPropertyTypeCode<double>::kCode;
constexpr int32_t kDouble3Code = ZnxPropertyTypeCode<ZnxVector3>::kCode;

// Where one role (up, front, coordinate) lies in the source and in the target, and the sign
// its values take on the way.
struct RoleMap {
  int32_t mSource[3];
  int32_t mTarget[3];
  double mSign[3];
};

// The three axes of a system, or the default system's when they are not three distinct
// indices (an axis system rebuilt from a damaged file must not index out of range).
void RolesOf(const ZnxAxisSystem& axes, int32_t index[3], int32_t sign[3]) {
  const ZnxAxisSystem& use = [&]() -> const ZnxAxisSystem& {
    const int32_t u = axes.GetUpAxis(), f = axes.GetFrontAxis(), c = axes.GetCoordAxis();
    const bool valid = u >= 0 && u <= 2 && f >= 0 && f <= 2 && c >= 0 && c <= 2 && u != f &&
                       u != c && f != c;
    static const ZnxAxisSystem kDefault;
    return valid ? axes : kDefault;
  }();
  index[0] = use.GetUpAxis();
  index[1] = use.GetFrontAxis();
  index[2] = use.GetCoordAxis();
  sign[0] = use.GetUpSign() < 0 ? -1 : 1;
  sign[1] = use.GetFrontSign() < 0 ? -1 : 1;
  sign[2] = use.GetCoordSign() < 0 ? -1 : 1;
}

RoleMap MapRoles(const ZnxAxisSystem& source, const ZnxAxisSystem& target) {
  RoleMap map;
  int32_t sourceSign[3], targetSign[3];
  RolesOf(source, map.mSource, sourceSign);
  RolesOf(target, map.mTarget, targetSign);
  for (int32_t r = 0; r < 3; ++r) map.mSign[r] = sourceSign[r] * targetSign[r];
  return map;
}

ZnxVector3 RemapByRoles(const RoleMap& map, const ZnxVector3& value) {
  ZnxVector3 out;
  for (int32_t r = 0; r < 3; ++r) out[map.mTarget[r]] = value[map.mSource[r]] * map.mSign[r];
  return out;
}

ZnxVector4 ReadVector(const ZnxProperty& property) {
  ZnxVector3 value;
  property.Get(&value, kDouble3Code);
  return ZnxVector4(value[0], value[1], value[2], 0.0);
}

void WriteTriple(ZnxProperty& property, const ZnxVector4& value) {
  const ZnxVector3 v(value[0], value[1], value[2]);
  property.Set(&v, kDouble3Code, true);
}

ZnxVector4 Point(const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 1.0); }
ZnxVector4 Direction(const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 0.0); }

// x·C: the translation x carried through the conversion, which has none of its own.
ZnxVector4 Carry(const ZnxAffineMatrix& conversion, const ZnxVector4& x) {
  return Direction(conversion.MultiplyPoint(Point(x)));
}

// ---- translation curves ----------------------------------------------------------------

void RemapTranslationCurveNode(ZnxAnimCurveNode* curveNode, const RoleMap& map) {
  if (!curveNode) return;
  const int32_t channels = curveNode->GetChannelCount();
  ZnxVector3 values;
  for (int32_t c = 0; c < 3; ++c) {
    double value = 0.0;
    ZnxProperty channel = curveNode->GetChannel(c);
    if (channel.IsValid()) channel.Get(&value, kDoubleCode);
    values[c] = value;
  }
  const ZnxVector3 remapped = RemapByRoles(map, values);
  for (int32_t c = 0; c < 3; ++c) {
    ZnxProperty channel = curveNode->GetChannel(c);
    if (!channel.IsValid()) continue;
    const double value = remapped[c];
    channel.Set(&value, kDoubleCode, true);
  }

  // Only each channel's first curve moves; further curves stay where they are.
  ZnxAnimCurve* taken[3] = {nullptr, nullptr, nullptr};
  const int32_t movable = channels < 3 ? channels : 3;
  for (int32_t c = 0; c < movable; ++c) {
    taken[c] = curveNode->GetCurve(c);
    if (taken[c]) curveNode->DisconnectFromChannel(taken[c], c);
  }
  ZnxAnimCurve* received[3] = {nullptr, nullptr, nullptr};
  for (int32_t r = 0; r < 3; ++r) received[map.mTarget[r]] = taken[map.mSource[r]];
  for (int32_t r = 0; r < 3; ++r) {
    ZnxAnimCurve* curve = received[map.mTarget[r]];
    const int32_t keys = curve ? curve->KeyGetCount() : 0;
    if (map.mSign[r] >= 0.0 || keys <= 0) continue;
    curve->KeyModifyBegin();
    for (int32_t k = 0; k < keys; ++k) {
      curve->KeyMultValue(k, -1.0f);
      curve->KeyMultDerivative(k, -1.0f);
    }
    curve->KeyModifyEnd();
  }
  for (int32_t r = 0; r < 3; ++r) {
    const int32_t target = map.mTarget[r];
    if (received[target]) curveNode->ConnectToChannel(received[target], target, false);
  }
}

// ---- top-level node terms --------------------------------------------------------------

void StorePivotVector(ZnxNode* node, ZnxProperty& property, ZnxPivotSet::EVector which,
                      const ZnxVector4& value) {
  const ZnxVector4 v = Direction(value);
  switch (which) {
    case ZnxPivotSet::ePreRotation: node->SetPreRotation(ZnxNode::eSourcePivot, v); break;
    case ZnxPivotSet::ePostRotation: node->SetPostRotation(ZnxNode::eSourcePivot, v); break;
    case ZnxPivotSet::eRotationOffset: node->SetRotationOffset(ZnxNode::eSourcePivot, v); break;
    default: return;
  }
  // The property files store keeps telling what the evaluator uses.
  WriteTriple(property, v);
}

void ActivateRotation(ZnxNode* node) {
  if (node->GetRotationActive()) return;
  // Pre- and post-rotation meant nothing while the rotation was inactive.
  StorePivotVector(node, node->PreRotation, ZnxPivotSet::ePreRotation, ZnxVector4());
  StorePivotVector(node, node->PostRotation, ZnxPivotSet::ePostRotation, ZnxVector4());
  node->SetRotationOrder(ZnxNode::eSourcePivot, 0);
  const int32_t xyz = 0;
  node->RotationOrder.Set(&xyz, 17, true);
  node->SetRotationActiveProperty(true);
}

void RemapPreRotation(ZnxNode* node, const ZnxAffineMatrix& conversion) {
  ZnxAffineMatrix rotation;
  rotation.SetRotation(node->GetPreRotation(ZnxNode::eSourcePivot));
  const ZnxAffineMatrix converted = conversion * rotation;
  StorePivotVector(node, node->PreRotation, ZnxPivotSet::ePreRotation, converted.GetRotation());
}

void RemapRotationOffset(ZnxNode* node, const ZnxAffineMatrix& conversion) {
  const ZnxVector4 pivot = node->GetRotationPivot(ZnxNode::eSourcePivot);
  const ZnxVector4 offset = node->GetRotationOffset(ZnxNode::eSourcePivot);
  // The pivot stays; the offset takes what moving the pivot would have done.
  const ZnxVector4 converted = Carry(conversion, offset) + Carry(conversion, pivot) - pivot;
  StorePivotVector(node, node->RotationOffset, ZnxPivotSet::eRotationOffset, converted);
}

void RemapTranslationLimits(ZnxNode* node, const RoleMap& map) {
  const ZnxLimits& limits = std::as_const(*node).GetTranslationLimits();
  const ZnxVector3 min = limits.GetMin();
  const ZnxVector3 max = limits.GetMax();
  bool minActive[3], maxActive[3];
  limits.GetMinActive(minActive[0], minActive[1], minActive[2]);
  limits.GetMaxActive(maxActive[0], maxActive[1], maxActive[2]);
  ZnxVector3 newMin, newMax;
  bool newMinActive[3], newMaxActive[3];
  for (int32_t r = 0; r < 3; ++r) {
    const int32_t k = map.mTarget[r], j = map.mSource[r];
    // A mirrored axis swaps its bounds.
    newMin[k] = map.mSign[r] > 0.0 ? min[j] : -max[j];
    newMax[k] = map.mSign[r] > 0.0 ? max[j] : -min[j];
    newMinActive[k] = map.mSign[r] > 0.0 ? minActive[j] : maxActive[j];
    newMaxActive[k] = map.mSign[r] > 0.0 ? maxActive[j] : minActive[j];
  }
  // Through an edit: a node whose limits read the same afterwards (an axis swap of untouched
  // limits) keeps reading the shared transform data.
  node->EditTransformData([&](ZnxTransformData& data) {
    ZnxLimits& remapped = data.GetTranslationLimits();
    remapped.SetMin(newMin);
    remapped.SetMax(newMax);
    remapped.SetMinActive(newMinActive[0], newMinActive[1], newMinActive[2]);
    remapped.SetMaxActive(newMaxActive[0], newMaxActive[1], newMaxActive[2]);
  });
  // The limit properties follow the record.
  WriteTriple(node->TranslationMin, ZnxVector4(newMin[0], newMin[1], newMin[2], 0.0));
  WriteTriple(node->TranslationMax, ZnxVector4(newMax[0], newMax[1], newMax[2], 0.0));
  for (int32_t a = 0; a < 3; ++a) {
    node->RareProperty(static_cast<ZnxNode::ERareProperty>(ZnxNode::eTranslationMinX + a))
        .Set(&newMinActive[a], 9, true);
    node->RareProperty(static_cast<ZnxNode::ERareProperty>(ZnxNode::eTranslationMaxX + a))
        .Set(&newMaxActive[a], 9, true);
  }
}

// ---- deep node terms -------------------------------------------------------------------

void RemapCamera(ZnxNode* node, const ZnxAffineMatrix& conversion) {
  ZnxCamera* camera = node->GetCamera();
  if (!camera) return;
  ZnxProperty* points[3] = {&camera->Position, &camera->UpVector, &camera->InterestPosition};
  for (ZnxProperty* property : points) {
    if (!property->IsValid()) continue;
    WriteTriple(*property, Carry(conversion, ReadVector(*property)));
  }
}

void RemapClusters(ZnxNode* node, const ZnxAffineMatrix& conversion) {
  ZnxGeometry* geometry = node->GetGeometry();
  if (!geometry) return;
  const int32_t skins = geometry->GetDeformerCount(ZnxDeformer::eSkin);
  for (int32_t i = 0; i < skins; ++i) {
    ZnxSkin* skin = ZnxObjectCast<ZnxSkin>(geometry->GetDeformer(i, ZnxDeformer::eSkin));
    const int32_t clusters = skin ? skin->GetClusterCount() : 0;
    for (int32_t c = 0; c < clusters; ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      if (!cluster) continue;
      // The parent's matrix is relative to its own parent and keeps its value.
      cluster->SetTransformMatrix(conversion * cluster->GetTransformMatrix());
      cluster->SetTransformLinkMatrix(conversion * cluster->GetTransformLinkMatrix());
      cluster->SetTransformAssociateModelMatrix(conversion *
                                                cluster->GetTransformAssociateModelMatrix());
    }
  }
}

}  // namespace

int32_t ZnxAxisSystem::GetFrontAxisParity(int32_t& sign) const {
  sign = mFrontSign;
  int32_t lower = -1;
  for (int32_t axis = 0; axis < 3; ++axis) {
    if (axis != mUpAxis) {
      lower = axis;
      break;
    }
  }
  return mFrontAxis == lower ? eParityEven : eParityOdd;
}

int32_t ZnxAxisSystem::GetUpAxis(int32_t& sign) const {
  sign = mUpSign;
  return mUpAxis + 1;
}

int32_t ZnxAxisSystem::GetHandedness() const {
  const int32_t s1 = std::abs(mUpAxis - mFrontAxis) == 1 ? -1 : 1;
  const int32_t s2 = mUpAxis < mFrontAxis ? -1 : 1;
  const int32_t d = mCoordSign * mFrontSign * mUpSign * s1 * s2;
  return d == 1 ? eRightHanded : eLeftHanded;
}

void ZnxAxisSystem::GetMatrix(ZnxAffineMatrix& matrix) const { GetBasis(matrix); }

void ZnxAxisSystem::ComputeConversionMatrix(const ZnxAxisSystem& source, ZnxMatrix& matrix) const {
  ZnxAffineMatrix conversion;
  GetConversionMatrix(source, conversion);
  matrix = ZnxMatrix(conversion);
}

void ZnxAxisSystem::RemapNodes(ZnxNode* root, const ZnxAxisSystem& source, bool deepOnly) const {
  if (!root || source == *this) return;
  ZnxAffineMatrix conversion;
  GetConversionMatrix(source, conversion);
  const RoleMap map = MapRoles(source, *this);

  ZnxNodeCollector collector;
  if (!deepOnly) {
    collector.Collect(root, ZnxNodeCollector::eChildren);
    const ZnxArray<ZnxAnimCurveNode*>& curveNodes = collector.GetTranslationCurveNodes();
    for (int32_t i = 0; i < curveNodes.GetCount(); ++i)
      RemapTranslationCurveNode(curveNodes[i], map);
    const ZnxArray<ZnxNode*>& nodes = collector.GetNodes();
    for (int32_t i = 0; i < nodes.GetCount(); ++i) {
      ZnxNode* node = nodes[i];
      if (!node) continue;
      const ZnxVector4 t = ReadVector(node->LclTranslation);
      const ZnxVector3 remapped = RemapByRoles(map, ZnxVector3(t[0], t[1], t[2]));
      node->LclTranslation.Set(&remapped, kDouble3Code, true);
    }
    for (int32_t i = 0; i < nodes.GetCount(); ++i) {
      ZnxNode* node = nodes[i];
      if (!node) continue;
      ActivateRotation(node);
      RemapPreRotation(node, conversion);
      RemapRotationOffset(node, conversion);
      RemapTranslationLimits(node, map);
      node->UpdatePivotsAndLimitsFromProperties();
    }
  }

  collector.Collect(root, ZnxNodeCollector::eSubtree);
  const ZnxArray<ZnxNode*>& deep = collector.GetNodes();
  for (int32_t i = 0; i < deep.GetCount(); ++i) {
    ZnxNode* node = deep[i];
    if (!node) continue;
    RemapCamera(node, conversion);
    RemapClusters(node, conversion);
  }
  // Pivots are set outside the properties' change notifications, so the transforms evaluated
  // before the conversion would otherwise still be answered.
  if (ZnxAnimEvaluator* evaluator = root->GetAnimationEvaluator()) evaluator->Reset();
}

void ZnxAxisSystem::RemapPoseMatrices(ZnxScene* scene, const ZnxMatrix& conversion) const {
  if (!scene) return;
  const int32_t poseCount = scene->GetSourceObjectCount<ZnxPose>();
  for (int32_t p = 0; p < poseCount; ++p) {
    ZnxPose* pose = scene->GetSourceObject<ZnxPose>(p);
    if (!pose) continue;
    // Walking back from the last entry visits each entry once, although a re-added entry
    // goes to the end. A local matrix is relative to its parent and keeps its value.
    for (int32_t i = pose->GetCount() - 1; i >= 0; --i) {
      ZnxNode* node = pose->GetNode(i);
      if (!node || pose->IsLocalMatrix(i)) continue;
      const ZnxMatrix converted = conversion * pose->GetMatrix(i);
      pose->Remove(i);
      pose->Add(node, converted, false, true);
    }
  }
}
