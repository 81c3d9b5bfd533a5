/*
 * Collects one text line per object, grouped by class through class filters, with each line
 * starting with its kind. Sorting those lines makes the scene's member order irrelevant. The
 * hierarchy from DumpScene goes first, in tree order and unsorted. After it come the sorted object
 * and curve lines, including one "take" line per animation stack, which replaces the dump's
 * "takes" count.
 */
#pragma once
// Test helper: what a scene holds, as sorted text (skins and their clusters, blend-shape
// channels, poses, materials, textures, lights, cameras, node materials, curves per take, and
// the hierarchy), so that a scene read back from a written file can be compared with the one
// written.

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"

namespace native_summary {

// Each value is preceded by a space, so the result can be appended directly after a name. For
// example, {1, 0.5} gives " 1 0.5".
inline std::string NumbersText(std::initializer_list<double> values) {
  std::string text;
  for (double value : values) text += " " + DumpNumber(value);
  return text;
}

inline std::string ColorText(const ZnxProperty& property) {
  // Only the first three components are written.
  const ZnxVector3 v = property.Get<ZnxVector3>();
  return NumbersText({v[0], v[1], v[2]});
}

template <typename T>
inline std::vector<T*> MembersOf(ZnxScene* scene) {
  // Members come back in the scene's order for the filter. The cast to T relies on the filter
  // matching T's class id.
  std::vector<T*> members;
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(T::ClassId);
  for (int32_t i = 0; i < scene->GetMemberCount(filter.Get()); ++i) {
    members.push_back(static_cast<T*>(scene->GetMember(filter.Get(), i)));
  }
  return members;
}

// The animated properties of the scene's nodes, cameras and lights, and their keys, per take.
inline void SummarizeCurves(ZnxScene* scene, std::vector<std::string>& lines) {
  // The tracked properties are each node's translation, rotation and scaling, each camera's field
  // of view and each light's color, paired with the owner's name for the line text.
  std::vector<std::pair<std::string, ZnxProperty>> properties;
  for (ZnxNode* node : MembersOf<ZnxNode>(scene)) {
    for (ZnxProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling}) {
      properties.push_back({node->GetName(), *property});
    }
  }
  for (ZnxCamera* camera : MembersOf<ZnxCamera>(scene)) properties.push_back({camera->GetName(), camera->FieldOfView});
  for (ZnxLight* light : MembersOf<ZnxLight>(scene)) properties.push_back({light->GetName(), light->Color});
  for (ZnxAnimStack* stack : MembersOf<ZnxAnimStack>(scene)) {
    for (int32_t l = 0; l < stack->GetLayerCount(); ++l) {
      for (auto& [owner, property] : properties) {
        ZnxAnimCurveNode* node = property.GetCurveNodeInLayer(stack->GetLayer(l), false);
        // Only channels 0 to 2 are checked, and each existing curve gives its own line. The layer
        // is not named, so curves of different layers of one stack share the same prefix.
        for (int32_t c = 0; node && c < 3; ++c) {
          ZnxAnimCurve* curve = node->GetCurve(c);
          if (!curve) continue;
          std::string line = std::string("curve ") + stack->GetName() + " " + owner + "." + property.GetName() + "." +
                             std::to_string(c);
          for (int32_t k = 0; k < curve->KeyGetCount(); ++k) {
            // Each key contributes five numbers: its time in seconds, its value, its interpolation
            // as a number, and its right and then its left derivative.
            line += NumbersText({curve->KeyGetTime(k).GetSecondDouble(), curve->KeyGetValue(k),
                             double(curve->KeyGetInterpolation(k)), curve->KeyGetRightDerivative(k),
                             curve->KeyGetLeftDerivative(k)});
          }
          lines.push_back(line);
        }
      }
    }
  }
}

// What an import made beyond nodes: one line an object, sorted, after the hierarchy.
inline std::string NativeSceneSummary(ZnxScene* scene) {
  std::vector<std::string> lines;
  // A skin without geometry shows "-".
  for (ZnxSkin* skin : MembersOf<ZnxSkin>(scene)) {
    std::string line = std::string("skin ") + skin->GetName() + " of " +
                       (skin->GetGeometry() ? skin->GetGeometry()->GetName() : "-");
    for (int32_t c = 0; c < skin->GetClusterCount(); ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      // Each cluster shows its linked node name (or "-"), its index:weight pairs, and then the
      // translations of its link matrix and its transform matrix.
      line += std::string(" [") + cluster->GetName() + " -> " + (cluster->GetLink() ? cluster->GetLink()->GetName() : "-");
      for (int32_t i = 0; i < cluster->GetControlPointIndicesCount(); ++i) {
        line += " " + std::to_string(cluster->GetControlPointIndices()[i]) + ":" +
                DumpNumber(cluster->GetControlPointWeights()[i]);
      }
      const ZnxVector4 link = cluster->GetTransformLinkMatrix().GetTranslation();
      const ZnxVector4 shape = cluster->GetTransformMatrix().GetTranslation();
      line += NumbersText({link[0], link[1], link[2], shape[0], shape[1], shape[2]}) + "]";
    }
    lines.push_back(line);
  }
  for (ZnxBlendShapeChannel* channel : MembersOf<ZnxBlendShapeChannel>(scene)) {
    // Only the first target shape is shown, together with the deform percent and that shape's
    // control point count (0 when it has none).
    ZnxShape* shape = channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
    lines.push_back(std::string("channel ") + (shape ? shape->GetName() : "-") +
                    NumbersText({channel->DeformPercent.Get<double>(), double(shape ? shape->GetControlPointsCount() : 0)}));
  }
  for (ZnxPose* pose : MembersOf<ZnxPose>(scene)) {
    // The pose line gives the pose's kind and its number of entries.
    lines.push_back(std::string("pose ") + pose->GetName() + (pose->IsBindPose() ? " bind " : " rest ") +
                    std::to_string(pose->GetCount()));
  }
  for (ZnxSurfaceLambert* material : MembersOf<ZnxSurfaceLambert>(scene)) {
    // The class name tells Lambert and subclass materials apart. The first source of the diffuse
    // color, when there is one, is appended by name.
    std::string line = std::string("material ") + material->GetName() + " " + material->GetClassId().GetName() +
                       ColorText(material->DiffuseColor) + ColorText(material->TransparentColor) +
                       NumbersText({material->TransparencyFactor.Get<double>()});
    if (material->DiffuseColor.CountSources() > 0) line += std::string(" ") + material->DiffuseColor.GetSource(0)->GetName();
    lines.push_back(line);
  }
  for (ZnxFileTexture* texture : MembersOf<ZnxFileTexture>(scene)) {
    lines.push_back(std::string("texture ") + texture->GetName() + " " + texture->GetRelativeFileName() +
                    NumbersText({double(texture->GetWrapModeU()), double(texture->GetWrapModeV()),
                             double(texture->GetBlendMode())}));
  }
  for (ZnxLight* light : MembersOf<ZnxLight>(scene)) {
    lines.push_back(std::string("light ") + light->GetName() + ColorText(light->Color) +
                    NumbersText({double(light->LightType.Get<int32_t>()), light->Intensity.Get<double>(),
                             light->OuterAngle.Get<double>()}));
  }
  for (ZnxCamera* camera : MembersOf<ZnxCamera>(scene)) {
    lines.push_back(std::string("camera ") + camera->GetName() +
                    NumbersText({double(camera->CameraProjectionType.Get<int32_t>()), camera->FieldOfView.Get<double>(),
                             double(camera->GetApertureMode()), camera->OrthoZoom.Get<double>(),
                             camera->GetNearPlane(), camera->GetFarPlane()}));
  }
  for (ZnxNode* node : MembersOf<ZnxNode>(scene)) {
    std::string line = std::string("node ") + node->GetName() + " materials";
    // Materials are listed in the node's own order.
    for (int32_t m = 0; m < node->GetMaterialCount(); ++m) line += std::string(" ") + node->GetMaterial(m)->GetName();
    lines.push_back(line);
  }
  SummarizeCurves(scene, lines);
  // The hierarchy as the native dump shows it. Its connection lines are left out: a native
  // file adds a video to every file texture, and the objects' order changes; the connections
  // that matter are the lines above. Takes are the stacks here.
  const std::string dump = DumpScene(scene);
  std::string out;
  size_t start = 0;
  // The dump is split at newlines, and a final piece without a newline is still taken because an
  // npos end ends the loop.
  while (start < dump.size()) {
    const size_t end = dump.find('\n', start);
    const std::string line = dump.substr(start, end - start);
    start = end == std::string::npos ? dump.size() : end + 1;
    // Lines that begin with "link " or "takes " are dropped, and the rest keep the dump's order at
    // the front of the output.
    if (line.compare(0, 5, "link ") != 0 && line.compare(0, 6, "takes ") != 0) out += line + "\n";
  }
  // The take lines come from the stacks and are sorted together with the other lines.
  for (ZnxAnimStack* stack : MembersOf<ZnxAnimStack>(scene)) lines.push_back(std::string("take ") + stack->GetName());
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace native_summary

using native_summary::NativeSceneSummary;
