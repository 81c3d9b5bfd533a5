// Whole-scene unit conversion. The top-level nodes take the conversion factor in their
// translation and scaling (so every world position grows by the factor) and their pivots are
// rebuilt so that each keeps its local matrix scaled by the factor; the deeper nodes are left
// alone, apart from the lengths they hold that do not inherit the parent's scaling.

#include <cmath>

#include "sdk/scene/znx_system_unit_conversion.h"

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property_type_code.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_node_collector.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr int32_t kDoubleCode = ZnxPropertyTypeCode<double>::kCode;
constexpr int32_t kDouble3Code = ZnxPropertyTypeCode<ZnxVector3>::kCode;
constexpr int32_t kFloatCode = ZnxPropertyTypeCode<float>::kCode;
// Enumerations are read as their index.
constexpr int32_t kEnumCode = 17;

double SafeScale(double s) {
  if (std::fabs(s) <= kEpsilon) return s > 0.0 ? kEpsilon : -kEpsilon;
  return s;
}

// A unit that can take part in a conversion: a scale factor that is finite and positive. Any
// other would collapse or mirror the scene.
bool IsUsable(const ZnxSystemUnit& unit) {
  return std::isfinite(unit.GetScaleFactor()) && unit.GetScaleFactor() > 0.0 &&
         std::isfinite(unit.GetMultiplier());
}

void Warn(ZnxScene* scene, const char* text) {
  ZnxManager* manager = scene ? scene->GetManager() : nullptr;
  ZnxMessageEmitter* emitter = manager ? manager->GetMessageEmitter() : nullptr;
  if (emitter) emitter->EmitAndDestroy(ZnxLogMsg::CreateWarning(text));
}

// The scene's unit; a recorded scale factor that is zero, negative or not a number is taken
// as the centimetre, with a warning, so that the scene is neither collapsed nor mirrored.
ZnxSystemUnit SourceUnitOf(ZnxScene* scene, ZnxGlobalSettings* settings) {
  const ZnxSystemUnit recorded = settings->GetSystemUnit();
  if (IsUsable(recorded)) return recorded;
  Warn(scene, "Invalid UnitScaleFactor: the scene is taken as being in centimeters");
  return ZnxSystemUnit::cm;
}

ZnxVector4 GetVector4(const ZnxProperty& property) {
  ZnxVector3 value;
  property.Get(&value, kDouble3Code);
  return ZnxVector4(value[0], value[1], value[2], 0.0);
}

void SetVector4(ZnxProperty& property, const ZnxVector4& value) {
  const ZnxVector3 v(value[0], value[1], value[2]);
  property.Set(&v, kDouble3Code, true);
}

void ScaleVectorProperty(ZnxProperty& property, const ZnxVector4& factors) {
  const ZnxVector4 v = GetVector4(property);
  SetVector4(property, ZnxVector4(v[0] * factors[0], v[1] * factors[1], v[2] * factors[2], 0.0));
}

void ScaleVectorProperty(ZnxProperty& property, double f) {
  ScaleVectorProperty(property, ZnxVector4(f, f, f, 0.0));
}

void ScaleDoubleProperty(ZnxProperty property, double f) {
  if (!property.IsValid()) return;
  double value = 0.0;
  if (!property.Get(&value, kDoubleCode)) return;
  value *= f;
  property.Set(&value, kDoubleCode, true);
}

ZnxAffineMatrix Translate(const ZnxVector4& t) {
  ZnxAffineMatrix m;
  m.SetTranslationOnly(t);
  return m;
}

ZnxAffineMatrix Scaling(const ZnxVector4& s) {
  ZnxAffineMatrix m;
  m.ScaleRowsInPlace(ZnxVector4(s[0], s[1], s[2], 1.0));
  return m;
}

ZnxAffineMatrix UniformScaling(double f) { return Scaling(ZnxVector4(f, f, f, 1.0)); }

ZnxVector4 Point(const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 1.0); }
ZnxVector4 Negated(const ZnxVector4& v) { return ZnxVector4(-v[0], -v[1], -v[2], 0.0); }

// ---- the node's transform terms ------------------------------------------------------------

struct SourcePivots {
  ZnxVector4 mRotationOffset;
  ZnxVector4 mRotationPivot;
  ZnxVector4 mScalingPivot;
};

SourcePivots ReadPivots(const ZnxNode* node) {
  SourcePivots p;
  p.mRotationOffset = node->GetRotationOffset(ZnxNode::eSourcePivot);
  p.mRotationPivot = node->GetRotationPivot(ZnxNode::eSourcePivot);
  p.mScalingPivot = node->GetScalingPivot(ZnxNode::eSourcePivot);
  return p;
}

// A rebuilt pivot goes to the source pivot set (and so to the evaluator's transform data) and
// to the property that files store, so that both keep telling the same.
void StorePivot(ZnxNode* node, ZnxProperty& property, ZnxPivotSet::EVector which,
                const ZnxVector4& value) {
  const ZnxVector4 v(value[0], value[1], value[2], 0.0);
  switch (which) {
    case ZnxPivotSet::eRotationPivot: node->SetRotationPivot(ZnxNode::eSourcePivot, v); break;
    case ZnxPivotSet::eRotationOffset: node->SetRotationOffset(ZnxNode::eSourcePivot, v); break;
    case ZnxPivotSet::eScalingOffset: node->SetScalingOffset(ZnxNode::eSourcePivot, v); break;
    default: return;
  }
  SetVector4(property, v);
}

// The node's whole rotation for the angles, exactly as the evaluator builds it (the node's
// own Euler order, pre- and post-rotation). The pivots rebuilt below reproduce the remembered
// local matrix only when this is the rotation inside it: with another one (the plain XYZ
// order, say) nodes that use another order would move.
ZnxAffineMatrix RotationOf(const ZnxNode* node, const ZnxVector4& angles) {
  ZnxAffineMatrix rotation;
  node->GetTransformData().RotationMatrix(angles, rotation, false);
  return rotation;
}

// Rotation about the pivot: T(pivot)·R·T(pivot)⁻¹.
ZnxAffineMatrix AboutPivot(const ZnxVector4& pivot, const ZnxAffineMatrix& rotation) {
  return Translate(pivot) * rotation * Translate(Negated(pivot));
}

ZnxAffineMatrix LocalMatrixOf(ZnxNode* node) {
  // A copy: the evaluator's record changes with the next evaluation.
  return ZnxAffineMatrix(
      node->EvaluateLocalTransform(ZnxTime(ZnxTime::kInfinite), ZnxNode::eSourcePivot));
}

// ---- steps ---------------------------------------------------------------------------------

void MultiplierStep(ZnxNode* const* nodes, int32_t count, const ZnxSystemUnit& target) {
  const double m = target.GetMultiplier();
  if (m == 1.0) return;
  for (int32_t i = 0; i < count; ++i) {
    if (nodes[i]) ScaleVectorProperty(nodes[i]->LclScaling, m);
  }
}

void ScaleCurveNodes(const ZnxArray<ZnxAnimCurveNode*>& curveNodes, double f) {
  for (int32_t n = 0; n < curveNodes.GetCount(); ++n) {
    ZnxAnimCurveNode* curveNode = curveNodes[n];
    if (!curveNode) continue;
    for (int32_t c = 0; c < 3; ++c) {
      ZnxProperty channel = curveNode->GetChannel(c);
      if (!channel.IsValid()) continue;
      ScaleDoubleProperty(channel, f);
      // Only the channel's first curve is scaled.
      ZnxAnimCurve* curve = curveNode->GetCurve(c);
      const int32_t keys = curve ? curve->KeyGetCount() : 0;
      if (keys <= 0) continue;
      curve->KeyModifyBegin();
      for (int32_t k = 0; k < keys; ++k) {
        curve->KeyMultValue(k, static_cast<float>(f));
        curve->KeyMultDerivative(k, static_cast<float>(f));
      }
      curve->KeyModifyEnd();
    }
  }
}

// Rebuilds the rotation pivot, rotation offset and scaling offset of a top-level node whose
// translation and scaling already carry the factor, so that its local matrix becomes
// S(f)·L. The rotation used is the node's own one, pre- and post-rotation included.
void PivotStep(ZnxNode* node, double f, const ZnxAffineMatrix& local) {
  const SourcePivots p = ReadPivots(node);
  const ZnxVector4 t = GetVector4(node->LclTranslation);
  const ZnxVector4 s = GetVector4(node->LclScaling);
  const ZnxAffineMatrix rt = RotationOf(node, GetVector4(node->LclRotation));

  const ZnxAffineMatrix pivoted = AboutPivot(p.mRotationPivot, rt);
  const ZnxAffineMatrix h =
      UniformScaling(f) * Translate(t * (1.0 / f)) * Translate(p.mRotationOffset) * pivoted;
  const ZnxVector4 q = h.MultiplyPoint(Point(p.mRotationPivot));
  const ZnxAffineMatrix g = Translate(t) * Translate(p.mRotationOffset) * pivoted;
  const ZnxVector4 pivot = g.Inverse().MultiplyPoint(q);
  StorePivot(node, node->RotationPivot, ZnxPivotSet::eRotationPivot, pivot);

  const ZnxAffineMatrix c =
      Translate(p.mRotationOffset) * pivoted * AboutPivot(pivot, rt).Inverse();
  const ZnxVector4 offset = c.GetTranslation();
  StorePivot(node, node->RotationOffset, ZnxPivotSet::eRotationOffset, offset);

  const ZnxAffineMatrix a = Translate(t) * Translate(offset) * AboutPivot(pivot, rt);
  const ZnxAffineMatrix k = Translate(p.mScalingPivot) * Scaling(s) *
                            Translate(Negated(p.mScalingPivot));
  const ZnxAffineMatrix d = a.Inverse() * UniformScaling(f) * local * k.Inverse();
  StorePivot(node, node->ScalingOffset, ZnxPivotSet::eScalingOffset, d.GetTranslation());
}

void PoseStep(ZnxScene* scene, double f) {
  ZnxNode* root = scene->GetRootNode();
  const ZnxMatrix scaling(UniformScaling(f));
  const int32_t poseCount = scene->GetSourceObjectCount<ZnxPose>();
  for (int32_t p = 0; p < poseCount; ++p) {
    ZnxPose* pose = scene->GetSourceObject<ZnxPose>(p);
    if (!pose) continue;
    for (int32_t i = pose->GetCount() - 1; i >= 0; --i) {
      ZnxNode* node = pose->GetNode(i);
      if (!node) continue;
      // A local matrix is relative to the parent, which takes the factor itself unless it is
      // the scene's root.
      if (pose->IsLocalMatrix(i) && node->GetParent() != root) continue;
      const ZnxMatrix converted = scaling * pose->GetMatrix(i);
      pose->Remove(i);
      pose->Add(node, converted, false, true);
    }
  }
}

void ScaleLimits(ZnxNode* node, double f) {
  node->EditTransformData([f](ZnxTransformData& data) {
    for (ZnxLimits* limits : {&data.GetScalingLimits(), &data.GetTranslationLimits()}) {
      const ZnxVector3 min = limits->GetMin();
      const ZnxVector3 max = limits->GetMax();
      limits->SetMin(ZnxVector3(min[0] * f, min[1] * f, min[2] * f));
      limits->SetMax(ZnxVector3(max[0] * f, max[1] * f, max[2] * f));
    }
  });
  ZnxProperty* mins[2] = {&node->ScalingMin, &node->TranslationMin};
  ZnxProperty* maxs[2] = {&node->ScalingMax, &node->TranslationMax};
  for (int i = 0; i < 2; ++i) {
    ScaleVectorProperty(*mins[i], f);
    ScaleVectorProperty(*maxs[i], f);
  }
}

void ScaleClusterMatrices(ZnxNode* node, double f) {
  ZnxGeometry* geometry = node->GetGeometry();
  if (!geometry) return;
  const ZnxAffineMatrix s = UniformScaling(f);
  const int32_t skins = geometry->GetDeformerCount(ZnxDeformer::eSkin);
  for (int32_t i = 0; i < skins; ++i) {
    ZnxSkin* skin = ZnxObjectCast<ZnxSkin>(geometry->GetDeformer(i, ZnxDeformer::eSkin));
    if (!skin) continue;
    const int32_t clusters = skin->GetClusterCount();
    for (int32_t c = 0; c < clusters; ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      if (!cluster) continue;
      cluster->SetTransformMatrix(s * cluster->GetTransformMatrix());
      cluster->SetTransformLinkMatrix(s * cluster->GetTransformLinkMatrix());
      cluster->SetTransformAssociateModelMatrix(s * cluster->GetTransformAssociateModelMatrix());
    }
  }
}

// The intensity of a light that decays with distance is rescaled in its animation only; the
// static value is left as it is.
void ScaleLightIntensity(ZnxNode* node, double f) {
  ZnxLight* light = node->GetLight();
  if (!light) return;
  int32_t decay = 0;
  if (!light->DecayType.Get(&decay, kEnumCode)) return;
  double m = 1.0;
  switch (decay) {
    case 1: m = f; break;
    case 2: m = f * f; break;
    case 3: m = f * f * f; break;
    default: return;
  }
  if (m == 1.0) return;
  ZnxProperty& intensity = light->Intensity;
  ZnxScene* scene = node->GetScene();
  ZnxAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr;
  if (!intensity.IsValid() || !evaluator) return;
  const float factor = static_cast<float>(m);
  const int32_t stacks = scene->GetSourceObjectCount<ZnxAnimStack>();
  for (int32_t s = 0; s < stacks; ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    const int32_t layers = stack ? stack->GetLayerCount() : 0;
    for (int32_t l = 0; l < layers; ++l) {
      ZnxAnimCurveNode* curveNode = evaluator->GetPropertyCurveNode(intensity, stack->GetLayer(l));
      if (!curveNode) continue;
      ZnxProperty channel = curveNode->GetChannel(0);
      float value = 0.0f;
      if (channel.IsValid() && channel.Get(&value, kFloatCode)) {
        value *= factor;
        channel.Set(&value, kFloatCode, true);
      }
      ZnxAnimCurve* curve = curveNode->GetCurve(0);
      const int32_t keys = curve ? curve->KeyGetCount() : 0;
      for (int32_t k = 0; k < keys; ++k) {
        curve->KeyMultValue(k, factor);
        curve->KeyMultDerivative(k, factor);
      }
    }
  }
}

void ScalePhotometricValues(ZnxNode* node, double f) {
  ZnxLight* light = node->GetLight();
  if (!light) return;
  static const char* const kLengths[] = {"illuminanceAt",   "disc_radius",     "cylinder_radius",
                                         "sphere_radius",   "rectangle_width", "rectangle_length"};
  for (const char* name : kLengths) ScaleDoubleProperty(light->FindProperty(name), f);
  ZnxProperty axis = light->FindProperty("cylinder_axis");
  if (axis.IsValid()) ScaleVectorProperty(axis, f);
}

void ScaleCameraClipPlanes(ZnxNode* node, double f) {
  ZnxCamera* camera = node->GetCamera();
  if (!camera) return;
  ScaleDoubleProperty(camera->NearPlane, f);
  ScaleDoubleProperty(camera->FarPlane, f);
}

void OptionSteps(ZnxNode* node, double f, const ZnxSystemUnitConversionOptions& options) {
  ZnxNodeCollector collector;
  collector.Collect(node, ZnxNodeCollector::eSubtree);
  const ZnxArray<ZnxNode*>& nodes = collector.GetNodes();
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    ZnxNode* n = nodes[i];
    if (options.ScaleLimits) ScaleLimits(n, f);
    if (options.ScaleClusterMatrices) ScaleClusterMatrices(n, f);
    if (options.ScaleLightIntensity) ScaleLightIntensity(n, f);
    if (options.ScalePhotometricValues) ScalePhotometricValues(n, f);
    if (options.ScaleCameraClipPlanes) ScaleCameraClipPlanes(n, f);
  }
}

void TopLevelSteps(ZnxNode* node, double f, const ZnxSystemUnit& target,
                   const ZnxSystemUnitConversionOptions& options) {
  ZnxNodeCollector collector;
  collector.Collect(node, ZnxNodeCollector::eChildren);
  const ZnxArray<ZnxNode*>& nodes = collector.GetNodes();
  const int32_t count = nodes.GetCount();
  // Remembered before anything changes.
  ZnxArray<ZnxAffineMatrix> locals;
  for (int32_t i = 0; i < count; ++i) locals.Add(LocalMatrixOf(nodes[i]));

  ScaleCurveNodes(collector.GetScalingCurveNodes(), f);
  ScaleCurveNodes(collector.GetTranslationCurveNodes(), f);
  for (int32_t i = 0; i < count; ++i) {
    ScaleVectorProperty(nodes[i]->LclTranslation, f);
    ScaleVectorProperty(nodes[i]->LclScaling, f);
  }
  for (int32_t i = 0; i < count; ++i) PivotStep(nodes[i], f, locals[i]);

  if (options.ScaleNonInheritingNodes) {
    collector.Collect(node, ZnxNodeCollector::eNonInheriting);
    ScaleCurveNodes(collector.GetScalingCurveNodes(), f);
    const ZnxArray<ZnxNode*>& deep = collector.GetNodes();
    for (int32_t i = 0; i < deep.GetCount(); ++i) {
      ScaleVectorProperty(deep[i]->LclScaling, f * target.GetMultiplier());
    }
  }
}

}  // namespace

// ---- ZnxSystemUnit -------------------------------------------------------------------------

namespace {

// The core conversion of the nodes below the node from the source unit to the target.
void ConvertCore(const ZnxSystemUnit& target, ZnxNode* node, const ZnxSystemUnit& source,
                 bool topLevel, const ZnxSystemUnitConversionOptions& options) {
  if (!node || source == target) return;
  const double f = SafeScale(source.GetScaleFactor()) / target.GetScaleFactor();
  if (topLevel) TopLevelSteps(node, f, target, options);
  OptionSteps(node, f, options);
}

}  // namespace

void ZnxConvertSceneUnits(const ZnxSystemUnit& target, ZnxScene* scene, const ZnxSystemUnitConversionOptions& options) {
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  if (!settings) return;
  if (!IsUsable(target)) {
    Warn(scene, "Unit conversion refused: the target unit's scale factor is not positive");
    return;
  }
  const ZnxSystemUnit source = SourceUnitOf(scene, settings);
  if (source != target) {
    if (ZnxNode* root = scene->GetRootNode()) {
      ZnxArray<ZnxNode*> children;
      for (int32_t i = 0; i < root->GetChildCount(false); ++i) children.Add(root->GetChild(i));
      MultiplierStep(children.GetData(), children.GetCount(), target);
      ConvertCore(target, root, source, true, options);
    }
    PoseStep(scene, SafeScale(source.GetScaleFactor()) / target.GetScaleFactor());
  }
  settings->SetOriginalSystemUnit(source);
  settings->SetSystemUnit(target);
}

void ZnxConvertSceneAtRoot(const ZnxSystemUnit& target, ZnxScene* scene, ZnxNode* root,
                           const ZnxSystemUnitConversionOptions& options) {
  if (!scene || !root || !ZnxObject::IsRootNodeName(root)) return;
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  if (!settings) return;
  if (!IsUsable(target)) {
    Warn(scene, "Unit conversion refused: the target unit's scale factor is not positive");
    return;
  }
  const ZnxSystemUnit source = SourceUnitOf(scene, settings);
  if (source == target) return;
  const double f = SafeScale(source.GetScaleFactor()) / target.GetScaleFactor();
  SetVector4(root->LclScaling, ZnxVector4(f, f, f, 0.0));
  MultiplierStep(&root, 1, target);
  ConvertCore(target, root, source, false, options);
  PoseStep(scene, f);
  settings->SetSystemUnit(target);
}

void ZnxConvertNodeTree(const ZnxSystemUnit& target, ZnxNode* node, const ZnxSystemUnit& source,
                        const ZnxSystemUnitConversionOptions& options) {
  if (!IsUsable(target) || !IsUsable(source)) return;
  ConvertCore(target, node, source, true, options);
}
