/*
 * Builds a node's display object by fetching the renderer's display object for each attribute and
 * registering itself as an instance of each. Update evaluates the node's global transform and
 * applies the mesh geometric offset and the null or marker Size scale. It then updates every
 * attribute display. The constructor stops at the first invalid attribute display and marks the
 * whole node invalid.
 */
#include "viewer/node_display_object.h"

#include <cmath>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "viewer/scene_renderer.h"

NodeDisplayObject::NodeDisplayObject(ZnxNode* node, ViewerCore* core)
    : SceneDisplayObject(node, core) {
  if (!node) return;
  // The geometric transform is read for every node, but only a mesh attribute turns on its use in
  // Update.
  mGeometric.SetTRS(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                    node->GetGeometricScaling(0));
  SceneRenderer* renderer = GetRenderer();
  int32_t count = node->GetNodeAttributeCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxNodeAttribute* attribute = node->GetNodeAttributeByIndex(i);
    if (!attribute) continue;
    int32_t type = attribute->GetAttributeType();
    SceneDisplayObject* display = nullptr;
    switch (type) {
      case ZnxNodeAttribute::eNull:
      case ZnxNodeAttribute::eMarker: {
        display = renderer ? renderer->GetDisplayObject(attribute) : nullptr;
        ZnxProperty size = attribute->FindProperty("Size");
        if (display && size.IsValid()) {
          // Size is scaled by 0.01: Size 100 gives 1.0, so mHasSizeScale stays false; Size 50
          // gives 0.5 on each axis.
          double s = static_cast<double>(size.Get<float>()) * 0.01;
          mSizeScale = ZnxVector4(s, s, s, 1.0);
          mHasSizeScale = std::fabs(s - 1.0) > 1e-6;
        }
        break;
      }
      case ZnxNodeAttribute::eSkeleton:
      case ZnxNodeAttribute::eCamera:
      case ZnxNodeAttribute::eLight:
        display = renderer ? renderer->GetDisplayObject(attribute) : nullptr;
        break;
      case ZnxNodeAttribute::eMesh: {
        ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(attribute);
        // A mesh with no control points gets no display, and continue also skips the mIsCamera
        // assignment below.
        if (mesh && mesh->GetControlPointsCount() < 1) continue;
        display = renderer ? renderer->GetDisplayObject(attribute) : nullptr;
        mHasGeometric = !mGeometric.IsIdentity(1e-6);
        break;
      }
      default:
        break;
    }
    // Each attribute that reaches this line overwrites the flag, so it reflects the last such
    // attribute.
    mIsCamera = type == ZnxNodeAttribute::eCamera;
    if (!display) continue;
    // An invalid attribute display invalidates the node and ends the loop, leaving the later
    // attributes unregistered.
    if (!display->IsValid()) {
      SetValid(false);
      break;
    }
    mAttributes.Add(display);
    display->AddInstance(this);
  }
}

NodeDisplayObject::~NodeDisplayObject() { mAttributes.Clear(); }

ZnxNode* NodeDisplayObject::GetNode() const { return static_cast<ZnxNode*>(GetObject()); }

bool NodeDisplayObject::Update(const ZnxTime& time) {
  ZnxNode* node = GetNode();
  if (!node) return true;
  // A repeated time returns the cached world, except for cameras, which are evaluated on every
  // call.
  if (time == mLastUpdateTime && !mIsCamera) return true;
  mWorld = node->EvaluateGlobalTransform(time, 0, false, mIsCamera);
  if (mHasGeometric) mWorld.MultiplyInPlace(mGeometric);
  if (mHasSizeScale) {
    ZnxVector4 scaling = mWorld.GetScaling();
    // Only x, y and z of the world scaling are multiplied, e.g. a world scale of 2 with Size 50
    // gives 1.
    for (int32_t i = 0; i < 3; ++i) scaling[i] *= mSizeScale[i];
    mWorld.SetScaling(scaling);
  }
  mLastUpdateTime = time;
  for (SceneDisplayObject* attribute : mAttributes) attribute->Update(time);
  return true;
}
