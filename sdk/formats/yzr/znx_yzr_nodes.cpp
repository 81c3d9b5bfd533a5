// YZR lights and cameras into light and camera attributes, key-framer nodes into scene nodes
// with the attribute of the object of the same name, look-at targets for cameras and spot
// lights, and the parent-child hierarchy the key-framer names.

#include <cmath>
#include <string>
#include <unordered_map>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/znx_yzr_reader.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// The whole name when the record carries one, else the shortened name.
const char* YzrFullName(const char* full, const char* cut) { return full ? full : cut; }

// The first record of each whole name.
template <typename Record>
std::unordered_map<std::string, int32_t> YzrIndexByName(const std::vector<Record*>& records) {
  std::unordered_map<std::string, int32_t> index;
  for (size_t i = 0; i < records.size(); ++i) {
    // emplace keeps the first index of a name. For records named A, B, A, the name A maps to 0.
    index.emplace(YzrFullName(records[i]->fullName, records[i]->name), int32_t(i));
  }
  return index;
}

// -1 means no record has that name; callers test for it before indexing.
int32_t YzrFind(const std::unordered_map<std::string, int32_t>& index, const std::string& name) {
  const auto found = index.find(name);
  return found == index.end() ? -1 : found->second;
}

// Key-framer nodes are named and parented by whole names too, so they match YzrIndexByName's keys.
std::string YzrNodeName(const YzrNodeFields& node) { return YzrFullName(node.fullName, node.name); }

std::string YzrParentOf(const YzrNodeFields& node) { return YzrFullName(node.fullParentName, node.parentName); }

}  // namespace

// Makes one attribute per light and camera record, in the same order as mOmniLights, mSpotLights
// and mCameras. An index from YzrIndexByName then picks the attribute directly. A failed Create
// leaves a null slot.
void ZnxYzrReader::CreateLightAndCameraAttributes() {
  mOmniAttributes.assign(mOmniLights.size(), nullptr);
  for (size_t i = 0; i < mOmniLights.size(); ++i) {
    ZnxLight* light = ZnxLight::Create(mManager, "");
    if (light) light->LightType.Set<int32_t>(ZnxLight::ePoint);
    mOmniAttributes[i] = light;
  }
  mSpotAttributes.assign(mSpotLights.size(), nullptr);
  // Each spot record gets its own marker at the same index, for its look-at target.
  mSpotTargets.assign(mSpotLights.size(), nullptr);
  for (size_t i = 0; i < mSpotLights.size(); ++i) {
    ZnxLight* light = ZnxLight::Create(mManager, "");
    if (light) {
      light->LightType.Set<int32_t>(ZnxLight::eSpot);
      const YzrSpotlight* spot = mSpotLights[i]->spot;
      // The projector name is kept only when the projector is switched on.
      if (spot && spot->useProjector && spot->projectorName) {
        light->FileName.Set<ZnxString>(ZnxString(spot->projectorName));
      }
    }
    mSpotAttributes[i] = light;
    mSpotTargets[i] = ZnxMarker::Create(mManager, "");
  }
  YzrBackground* background = nullptr;
  YzrInitBackground(&background);
  YzrGetBackground(mDatabase, &background);
  // The colour is copied before the background record is released.
  const ZnxVector3 solid(background->solid[0], background->solid[1], background->solid[2]);
  YzrReleaseBackground(&background);
  mCameraAttributes.assign(mCameras.size(), nullptr);
  mCameraTargets.assign(mCameras.size(), nullptr);
  for (size_t i = 0; i < mCameras.size(); ++i) {
    const YzrCamera& record = *mCameras[i];
    ZnxCamera* camera = ZnxCamera::Create(mManager, "");
    if (camera) {
      camera->SetNearPlane(record.nearRange * mSceneScale);
      // Both ranges take the scene scale, and the far one is multiplied by a further 10: a far
      // range of 1000 at scale 2.54 gives 25400.
      camera->SetFarPlane(record.farRange * mSceneScale * 10.0);
      // A field of view of 0 (or a damaged one) would divide by zero: the default lens instead.
      const double fov = record.fieldOfView > 0.0f && std::isfinite(record.fieldOfView) ? record.fieldOfView : 45.0;
      // The focal length is 2400 divided by the field of view: 45 gives 53.33 and 60 gives 40.
      camera->FocalLength.Set<double>(2400.0 / fov);
      camera->SetApertureMode(ZnxCamera::eHorizontal);
      camera->BackgroundColor.Set(solid);
    }
    mCameraAttributes[i] = camera;
    mCameraTargets[i] = ZnxMarker::Create(mManager, "");
  }
}

// The first node of a name stays in mNodesByName, so a later node with the same name is never
// found as a parent.
ZnxNode* ZnxYzrReader::MakeNode(const std::string& name) {
  ZnxNode* node = ZnxNode::Create(mManager, name.c_str());
  if (node) mNodesByName.emplace(name, node);
  return node;
}

// This is the "Znx_Root" node once BuildScene has made it, else the scene's root.
ZnxNode* ZnxYzrReader::TopNode() const { return mRootNode ? mRootNode : mScene->GetRootNode(); }

// Makes one node per key-framer motion, in the same order as the motion lists; AttachNodes and the
// track converters read these arrays by the same index.
bool ZnxYzrReader::CreateNodes() {
  const auto meshes = YzrIndexByName(mMeshes);
  mObjectNodes.assign(mObjectMotions.size(), nullptr);
  for (size_t i = 0; i < mObjectMotions.size(); ++i) {
    const YzrObjectMotion& motion = *mObjectMotions[i];
    std::string name = YzrNodeName(motion.node);
    const std::string instance = YzrFullName(motion.fullInstanceName, motion.instanceName);
    // The mesh is found by the node name before the instance suffix is added. Node "Box" with
    // instance "A" becomes node "Box.A" but still takes mesh "Box".
    const int32_t m = mOptions.mesh ? YzrFind(meshes, name) : -1;
    if (!instance.empty()) name += "." + instance;
    ZnxNode* node = MakeNode(name);
    mObjectNodes[i] = node;
    // A node with no mesh still keeps its slot, so it takes part in the hierarchy and the tracks.
    if (!node || m < 0 || !mMeshAttributes[size_t(m)]) continue;
    ZnxMesh* mesh = mMeshAttributes[size_t(m)];
    // The pivot moves the shared control points once, whatever the number of instances.
    if (!mPivotApplied[size_t(m)]) {
      mPivotApplied[size_t(m)] = true;
      const double s = PositionScale();
      // The Z-up pivot (x, y, z) becomes (x, z, -y), scaled: pivot (1, 2, 3) at scale 1 becomes
      // (1, 3, -2). A w of 0 leaves the points' w as it was.
      const ZnxVector4 pivot(motion.pivot[0] * s, motion.pivot[2] * s, -motion.pivot[1] * s, 0.0);
      ZnxVector4* points = mesh->GetControlPoints();
      for (int32_t c = 0; points && c < mesh->GetControlPointsCount(); ++c) points[c] -= pivot;
    }
    node->SetNodeAttribute(mesh);
    // Every instance carries the mesh's materials: its polygons' material indices refer to them.
    for (ZnxSurfaceMaterial* material : mPendingMaterials[size_t(m)]) mesh->AddMaterial(material, 0, node);
    if (mesh->GetTextureCount(0, ZnxLayerElement::eTextureDiffuse) > 0) node->SetShadingMode(4);
  }

  const auto omni = YzrIndexByName(mOmniLights);
  mOmniNodes.assign(mOmniMotions.size(), nullptr);
  // -1 marks an omni node that took no light, because the option is off or no record has its name.
  mOmniMatch.assign(mOmniMotions.size(), -1);
  for (size_t j = 0; j < mOmniMotions.size(); ++j) {
    const std::string name = YzrNodeName(mOmniMotions[j]->node);
    ZnxNode* node = MakeNode(name);
    mOmniNodes[j] = node;
    const int32_t k = mOptions.light ? YzrFind(omni, name) : -1;
    if (node && k >= 0) {
      node->SetNodeAttribute(mOmniAttributes[size_t(k)]);
      mOmniMatch[j] = k;
    }
  }

  const auto spots = YzrIndexByName(mSpotLights);
  mSpotNodes.assign(mSpotMotions.size(), nullptr);
  mSpotTargetNodes.assign(mSpotMotions.size(), nullptr);
  mSpotMatch.assign(mSpotMotions.size(), -1);
  for (size_t j = 0; j < mSpotMotions.size(); ++j) {
    const std::string name = YzrNodeName(mSpotMotions[j]->node);
    ZnxNode* node = MakeNode(name);
    // The target is named after its node, for example "Spot01.Target". It is made even when no
    // light matches, and it is registered so other nodes can name it as a parent.
    ZnxNode* target = MakeNode(name + ".Target");
    mSpotNodes[j] = node;
    mSpotTargetNodes[j] = target;
    const int32_t k = mOptions.light ? YzrFind(spots, name) : -1;
    // A light is assigned only when both nodes exist, so a node is never left with an attribute
    // but no target.
    if (node && target && k >= 0) {
      node->SetNodeAttribute(mSpotAttributes[size_t(k)]);
      target->SetNodeAttribute(mSpotTargets[size_t(k)]);
      mSpotMatch[j] = k;
    }
  }

  const auto cameras = YzrIndexByName(mCameras);
  mCameraNodes.assign(mCameraMotions.size(), nullptr);
  mCameraTargetNodes.assign(mCameraMotions.size(), nullptr);
  for (size_t j = 0; j < mCameraMotions.size(); ++j) {
    const std::string name = YzrNodeName(mCameraMotions[j]->node);
    ZnxNode* node = MakeNode(name);
    ZnxNode* target = MakeNode(name + ".Target");
    mCameraNodes[j] = node;
    mCameraTargetNodes[j] = target;
    // Cameras keep no match list, unlike the omni and spot lights.
    const int32_t k = mOptions.camera ? YzrFind(cameras, name) : -1;
    if (node && target && k >= 0) {
      node->SetNodeAttribute(mCameraAttributes[size_t(k)]);
      target->SetNodeAttribute(mCameraTargets[size_t(k)]);
    }
  }
  return true;
}

bool ZnxYzrReader::AttachTo(ZnxNode* node, const char* parentName) {
  if (!node) return false;
  // A null or empty parent name goes straight to the top node, and the result is false.
  if (parentName && *parentName) {
    const auto found = mNodesByName.find(parentName);
    // AddChild refuses a node's own descendants, so parent names that form a cycle end in
    // the top node instead.
    if (found != mNodesByName.end() && found->second != node && found->second->AddChild(node)) return true;
  }
  TopNode()->AddChild(node);
  return false;
}

void ZnxYzrReader::AttachNodes() {
  for (size_t i = 0; i < mObjectMotions.size(); ++i) AttachTo(mObjectNodes[i], YzrParentOf(mObjectMotions[i]->node).c_str());
  for (size_t i = 0; i < mOmniMotions.size(); ++i) AttachTo(mOmniNodes[i], YzrParentOf(mOmniMotions[i]->node).c_str());
  // A target follows its own parent name when it has one. Otherwise it goes under the node's
  // parent, but only if the node found that parent, else under the top node.
  auto attachWithTarget = [this](ZnxNode* node, ZnxNode* target, const std::string& parent,
                                 const char* targetParent, bool spot) {
    if (!node || !target) return;
    const bool attached = AttachTo(node, parent.c_str());
    if (targetParent && *targetParent) {
      AttachTo(target, targetParent);
    } else {
      AttachTo(target, attached ? parent.c_str() : nullptr);
    }
    node->SetTarget(target);
    // Only spot lights get a post-target rotation of 90 about the third axis; cameras do not.
    if (spot) node->SetPostTargetRotation(ZnxVector4(0.0, 0.0, 90.0, 0.0));
  };
  for (size_t i = 0; i < mSpotMotions.size(); ++i) {
    const YzrSpotMotion& m = *mSpotMotions[i];
    attachWithTarget(mSpotNodes[i], mSpotTargetNodes[i], YzrParentOf(m.node),
                     YzrFullName(m.fullTargetParentName, m.targetParentName), true);
  }
  for (size_t i = 0; i < mCameraMotions.size(); ++i) {
    const YzrCameraMotion& m = *mCameraMotions[i];
    attachWithTarget(mCameraNodes[i], mCameraTargetNodes[i], YzrParentOf(m.node),
                     YzrFullName(m.fullTargetParentName, m.targetParentName), false);
  }
}
