// Scene passes that stand on the scene utilities: scale-inheritance baking, which compensates
// curves with the scale filters and reads the import's unit scale, and the conversion of NURBS
// surfaces through the geometry converter.

#include "sdk/utils/znx_scene_conversions.h"

#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/filters/znx_anim_curve_filter_scale.h"
#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/io/znx_constant_key_reducer_settings.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_node_subtree.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_anim_curve_filter_scale_compensate.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

constexpr double kTiny = 1e-6;

// The scaling curves of a child that turns from "Rrs" to "RSrs" inheritance in one stack's
// first layer: divided by the parent's animated scaling, or scaled by the parent's plain one.
// False when neither node has a scaling curve there.
bool CompensateScalingCurves(ZnxNode* node, ZnxNode* parent, ZnxAnimLayer* layer,
                             const ZnxVector4& originalScaling, const ZnxVector4& parentScaling,
                             double d, bool parentUnderRoot, ZnxIOSettings* settings) {
  static const char* const kAxes[3] = {"X", "Y", "Z"};
  ZnxAnimCurve* nc[3] = {};
  ZnxAnimCurve* pc[3] = {};
  bool any = false;
  for (int32_t c = 0; c < 3; ++c) {
    nc[c] = node->LclScaling.GetCurveInLayer(layer, "Lcl Scaling", kAxes[c], false);
    pc[c] = parent->LclScaling.GetCurveInLayer(layer, "Lcl Scaling", kAxes[c], false);
    any = any || nc[c] || pc[c];
  }
  if (!any) return false;
  ZnxAnimCurveNode* values = node->LclScaling.GetCurveNodeInLayer(layer, true);
  if (!values) return true;
  for (int32_t c = 0; c < 3; ++c) {
    if (nc[c]) continue;
    // The new curve holds the child's own scaling, which the compensation then divides.
    values->SetChannelValue(c, originalScaling[c]);
    nc[c] = values->CreateCurve(values->GetName(), c);
    if (nc[c] && nc[c]->GetCurveCore()) {
      nc[c]->GetCurveCore()->SetDefaultValue(static_cast<float>(originalScaling[c]));
    }
  }
  const bool parentPlain = !ZnxIsSkeletonNode(parent);
  for (int32_t c = 0; c < 3; ++c) {
    ZnxAnimCurve* child = nc[c];
    const bool childKeyed = child && child->KeyGetCount() > 0;
    const bool parentKeyed = pc[c] && pc[c]->KeyGetCount() > 0;
    if (!child || (!childKeyed && !parentKeyed)) continue;
    if (parentKeyed) {
      if (!values->GetChannel(c).IsConnectedSource(child)) values->ConnectToChannel(child, c);
      ZnxAnimCurve* pair[2] = {child, pc[c]};
      ZnxAnimCurveFilterScaleCompensate compensate;
      if (compensate.Apply(pair, 2, settings)) {
        ZnxAnimCurveFilterConstantKeyReducer reducer;
        if (settings) ZnxLoadConstantKeyReducerSettings(reducer, false, *settings);
        const double tolerance =
            settings ? settings->GetDoubleProp("Import|IncludeGrp|Animation|CurveFilter|"
                                               "CurveFilterApplyCstKeyRed|CurveFilterCstKeyRedRPrec",
                                               reducer.GetTolerance())
                     : reducer.GetTolerance();
        reducer.SetTolerance(tolerance);
        reducer.SetRequireAutoTangents(false);
        reducer.Apply(child);
      }
    } else {
      double u = parentScaling[c];
      if (std::fabs(u) <= kTiny) u = u < 0 ? -kTiny : kTiny;
      if (std::fabs(u - 1.0) <= kTiny) continue;
      if (parentPlain && parentUnderRoot && std::fabs(d - 1.0 / u) <= kTiny) continue;
      ZnxAnimCurveFilterScale scale;
      scale.SetFactor(1.0 / u);
      scale.Apply(child);
    }
    if (parentPlain && parentUnderRoot && std::fabs(d) > kTiny && std::fabs(d - 1.0) > kTiny) {
      ZnxAnimCurveFilterScale scale;
      scale.SetFactor(1.0 / d);
      scale.Apply(child);
    }
  }
  return true;
}

}  // namespace

void ZnxConvertScaleInheritance(ZnxScene* scene, ZnxNode* node, ZnxIOSettings* settings) {
  if (!scene || !node) return;
  double d = settings ? settings->GetDoubleProp("Import|AdvOptGrp|UnitsGrp|UnitsScale", 1.0) : 1.0;
  if (std::fabs(d) <= kTiny) d = 1.0;

  // Walked from the end of the list, so that children come before their parents.
  const ZnxArray<ZnxNode*> order = ZnxNodeSubtree(node);
  ZnxNode* root = scene->GetRootNode();
  ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  for (int32_t k = order.GetCount() - 1; k >= 0; --k) {
    ZnxNode* current = order[k];
    ZnxNode* parent = current->GetParent();
    if (current->InheritType.Get<int32_t>() != 2 || !parent || parent == root) continue;
    ZnxNode* grand = parent->GetParent();
    const ZnxVector4 original = current->LclScaling.GetDouble4();
    ZnxVector4 s = original;
    ZnxVector4 ps = parent->LclScaling.GetDouble4();
    if (parent->InheritType.Get<int32_t>() != 2 && grand != root) {
      for (int32_t c = 0; c < 3; ++c) ps[c] /= d;
    }
    // A parent scaled to nothing in a channel is taken as a tiny scaling of its sign: the
    // child keeps a finite scaling.
    for (int32_t c = 0; c < 3; ++c) {
      double u = ps[c];
      if (std::fabs(u) <= kTiny) u = u < 0 ? -kTiny : kTiny;
      s[c] /= u;
    }
    current->LclScaling.Set(ZnxVector3{s[0], s[1], s[2]});
    bool animated = false;
    for (int32_t i = 0; i < scene->GetMemberCount(stacks.Get()); ++i) {
      auto* stack = static_cast<ZnxAnimStack*>(scene->GetMember(stacks.Get(), i));
      ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
      if (!layer) continue;
      if (!CompensateScalingCurves(current, parent, layer, original, ps, d, grand == root,
                                   settings)) {
        break;
      }
      animated = true;
    }
    if (!animated) {
      if (ZnxAnimCurveNode* values = current->LclScaling.GetCurveNode(false)) {
        for (int32_t c = 0; c < 3 && c < values->GetChannelCount(); ++c) {
          values->SetChannelValue(c, s[c]);
        }
      }
    }
    // The inheritance changes in every case: the scaling above was divided whatever the
    // stacks hold, so keeping "Rrs" would change the look.
    current->InheritType.Set<int32_t>(1);
  }
}

void ZnxConvertNurbsSurfacesToNurbs(ZnxScene* scene) {
  if (!scene) return;
  ZnxGeometryConverter converter(scene->GetManager());
  ZnxObjectFilterRef nodes = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
  for (int32_t i = 0; i < scene->GetMemberCount(nodes.Get()); ++i) {
    auto* node = static_cast<ZnxNode*>(scene->GetMember(nodes.Get(), i));
    const ZnxNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute || attribute->GetAttributeType() != ZnxNodeAttribute::eNurbsSurface) continue;
    // The converter makes the object in the manager; it joins the scene when the surface was
    // a member, so that the scene still holds (and tears down) the node's geometry.
    const bool member = scene->IsMember(const_cast<ZnxNodeAttribute*>(attribute));
    if (converter.ConvertNurbsSurfaceToNurbs(node) && member) scene->AddGeometry(node->GetGeometry());
  }
}

