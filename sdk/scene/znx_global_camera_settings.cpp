/*
 * Builds, resets and tears down a scene's seven producer cameras, each held as the attribute of a
 * node named after its view, and keeps the default camera name, viewing mode and switcher.
 * Construction creates the cameras and then restores their defaults; destruction removes them with
 * their nodes. RestoreDefaultSettings stores a mark of each camera's change counts after setting
 * it up and skips a camera whose mark still matches, so DestroyProducer must clear a camera's mark
 * before that camera goes.
 */
#include "sdk/scene/znx_global_camera_settings.h"

#include <cstring>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property_page.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Node names of the producer cameras; SetDefaultCamera accepts these and the switcher name without
// looking in the scene.
const char* const kPerspectiveName = "Producer Perspective";
const char* const kFrontName = "Producer Front";
const char* const kBackName = "Producer Back";
const char* const kLeftName = "Producer Left";
const char* const kRightName = "Producer Right";
const char* const kTopName = "Producer Top";
const char* const kBottomName = "Producer Bottom";
const char* const kSwitcherName = "Camera Switcher";

// Reset first, then field of view 40 with the focal length computed from the same 40, near and far
// planes of 0.1 and 10000, and the given projection, up vector and position. The node is hidden
// and moved to the same position. A null camera, as when no manager made one, is skipped.
void SetUpProducer(ZnxCamera* camera, int32_t projection, const ZnxVector3& position,
                   const ZnxVector3& up) {
  if (!camera) return;
  camera->Reset();
  const double fieldOfView = 40.0;
  const double focalLength = camera->ComputeFocalLength(40.0);
  const double nearPlane = 0.1;
  const double farPlane = 10000.0;
  camera->FieldOfView.Set(&fieldOfView, 12, true);
  camera->FocalLength.Set(&focalLength, 12, true);
  camera->NearPlane.Set(&nearPlane, 12, true);
  camera->FarPlane.Set(&farPlane, 12, true);
  camera->CameraProjectionType.Set(&projection, 10, true);
  camera->UpVector.Set(&up, 14, true);
  camera->Position.Set(&position, 14, true);
  if (ZnxNode* node = camera->GetNode(0)) {
    node->SetVisibility(false);
    const bool show = false;
    node->Show.Set(&show, 9, true);
    node->LclTranslation.Set(&position, 14, true);
  }
}

// Exact, case-sensitive match; neither name may be null.
bool Same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

ZnxGlobalCameraSettings::ZnxGlobalCameraSettings(ZnxManager* manager, ZnxScene* scene)
    : mManager(manager), mScene(scene) {
  CreateProducerCameras();
}

ZnxGlobalCameraSettings::~ZnxGlobalCameraSettings() { DestroyProducerCameras(); }

// Without a manager each slot is only emptied and stays null. The camera gets an empty name; its
// node carries the producer name.
void ZnxGlobalCameraSettings::CreateProducerCameras() {
  ZnxCamera** const slots[] = {&mPerspective, &mFront, &mBack,  &mLeft,
                               &mRight,       &mTop,   &mBottom};
  const char* const names[] = {kPerspectiveName, kFrontName, kBackName,  kLeftName,
                               kRightName,       kTopName,   kBottomName};
  for (int32_t i = 0; i < 7; ++i) {
    ZnxCamera*& slot = *slots[i];
    DestroyProducer(slot);
    if (!mManager) continue;
    slot = ZnxCamera::Create(mManager, "");
    ZnxNode* node = ZnxNode::Create(mManager, names[i]);
    if (slot && node) node->SetNodeAttribute(slot);
  }
  // The new cameras have no matching marks, since DestroyProducer cleared the old ones, so all
  // seven are set up here.
  RestoreDefaultSettings();
}

void ZnxGlobalCameraSettings::DestroyProducer(ZnxCamera*& camera) {
  if (!camera) return;
  // A camera made later at the same address must not pass for this one.
  for (DefaultsMark& mark : mDefaultsMarks) {
    if (mark.mCamera == camera) mark = DefaultsMark();
  }
  // The node goes as the record says; the camera goes with it, so that nothing made here
  // outlives the record.
  ZnxNode* node = camera->GetNode(0);
  ZnxObject::Destroy(camera);
  if (node) ZnxObject::Destroy(node);
  camera = nullptr;
}

void ZnxGlobalCameraSettings::DestroyProducerCameras() {
  DestroyProducer(mPerspective);
  DestroyProducer(mTop);
  DestroyProducer(mBottom);
  DestroyProducer(mFront);
  DestroyProducer(mBack);
  DestroyProducer(mRight);
  DestroyProducer(mLeft);
  // Of the switcher only its node is destroyed here; the pointer is then dropped.
  if (mSwitcher) {
    if (ZnxNode* node = mSwitcher->GetNode(0)) ZnxObject::Destroy(node);
    mSwitcher = nullptr;
  }
}

// The name and viewing mode are reset on every call. A camera is set up again unless its mark
// matches in camera, node, class root and all three change counts, and its last up direction is
// (0, 1, 0, 1). Example: two calls with nothing touched between them set up seven cameras, then
// none.
void ZnxGlobalCameraSettings::RestoreDefaultSettings() {
  mDefaultCamera = kPerspectiveName;
  mDefaultViewingMode = 0;
  struct Producer {
    ZnxCamera* mCamera;
    int32_t mProjection;
    ZnxVector3 mPosition;
    ZnxVector3 mUp;
  };
  // Same order as mDefaultsMarks. Top and bottom sit on the Y axis and take (0, 0, -1) as up; only
  // the perspective camera gets projection 0.
  const Producer producers[kProducerCount] = {
      {mPerspective, 0, ZnxVector3(0, 75, 300), ZnxVector3(0, 1, 0)},
      {mFront, 1, ZnxVector3(0, 0, 10000), ZnxVector3(0, 1, 0)},
      {mBack, 1, ZnxVector3(0, 0, -10000), ZnxVector3(0, 1, 0)},
      {mLeft, 1, ZnxVector3(-10000, 0, 0), ZnxVector3(0, 1, 0)},
      {mRight, 1, ZnxVector3(10000, 0, 0), ZnxVector3(0, 1, 0)},
      {mTop, 1, ZnxVector3(0, 10000, 0), ZnxVector3(0, 0, -1)},
      {mBottom, 1, ZnxVector3(0, -10000, 0), ZnxVector3(0, 0, -1)},
  };
  for (int32_t i = 0; i < kProducerCount; ++i) {
    const Producer& producer = producers[i];
    DefaultsMark& mark = mDefaultsMarks[i];
    if (producer.mCamera && mark.mCamera == producer.mCamera &&
        producer.mCamera->GetLastUpDirection() == ZnxVector4(0.0, 1.0, 0.0, 1.0) &&
        SameMark(mark, MarkOf(producer.mCamera))) {
      continue;
    }
    SetUpProducer(producer.mCamera, producer.mProjection, producer.mPosition, producer.mUp);
    // Taken after the setup, so the counts include the setup's own changes and the next call
    // compares against those.
    mark = MarkOf(producer.mCamera);
  }
}

// A missing property page counts as 0 changes; without a manager or class root the mark keeps an
// empty handle and 0.
ZnxGlobalCameraSettings::DefaultsMark ZnxGlobalCameraSettings::MarkOf(
    const ZnxCamera* camera) const {
  DefaultsMark mark;
  if (!camera) return mark;
  const auto changes = [](const ZnxPropertyHandle& root) -> uint64_t {
    const ZnxPropertyPage* page = root.GetPage();
    return page ? page->GetChangeCount() : 0;
  };
  mark.mCamera = camera;
  mark.mNode = camera->GetNode(0);
  mark.mCameraChanges = changes(camera->GetRootProperty());
  if (mark.mNode) mark.mNodeChanges = changes(mark.mNode->GetRootProperty());
  if (const ZnxPropertyHandle* classRoot =
          mManager ? mManager->GetClassRootProperty(camera->GetClassId()) : nullptr) {
    mark.mClassRoot = *classRoot;
    mark.mClassRootChanges = changes(*classRoot);
  }
  return mark;
}

bool ZnxGlobalCameraSettings::SameMark(const DefaultsMark& a, const DefaultsMark& b) {
  return a.mCamera == b.mCamera && a.mNode == b.mNode && a.mClassRoot == b.mClassRoot &&
         a.mCameraChanges == b.mCameraChanges && a.mNodeChanges == b.mNodeChanges &&
         a.mClassRootChanges == b.mClassRootChanges;
}

// The status is cleared first. Producer names and the switcher name are accepted as they are; any
// other name must match a node in the scene, and without a scene it fails. On failure the stored
// name stays.
bool ZnxGlobalCameraSettings::SetDefaultCamera(const char* name, ZnxStatus* status) {
  if (status) status->Clear();
  if (!name || !*name) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return false;
  }
  const char* const known[] = {kPerspectiveName, kTopName,  kFrontName,  kBackName,
                               kRightName,       kLeftName, kBottomName, kSwitcherName};
  bool accepted = false;
  for (const char* candidate : known) {
    if (Same(name, candidate)) {
      accepted = true;
      break;
    }
  }
  if (!accepted && mScene) {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
    accepted =
        mScene->GetRootProperty().FindSourceByNameMatching(filter.Get(), name, 0) != nullptr;
  }
  if (!accepted) {
    if (status) status->SetCodeFormatted(1, "Unable to find specified camera");
    return false;
  }
  mDefaultCamera = name;
  return true;
}

bool ZnxGlobalCameraSettings::IsProducerCamera(const ZnxCamera* camera) const {
  if (!camera) return false;
  return camera == mPerspective || camera == mFront || camera == mBack || camera == mLeft ||
         camera == mRight || camera == mTop || camera == mBottom;
}

// Passing the held switcher again keeps its node; passing null destroys the held switcher's node
// and holds none.
void ZnxGlobalCameraSettings::SetCameraSwitcher(ZnxCameraSwitcher* switcher) {
  if (mSwitcher && mSwitcher != switcher) {
    if (ZnxNode* node = mSwitcher->GetNode(0)) ZnxObject::Destroy(node);
  }
  mSwitcher = switcher;
}

// Exact names only: "producer top" gives null. CopyProducerCamera checks the name for null first.
ZnxCamera** ZnxGlobalCameraSettings::ProducerSlot(const char* name) {
  if (Same(name, kPerspectiveName)) return &mPerspective;
  if (Same(name, kTopName)) return &mTop;
  if (Same(name, kFrontName)) return &mFront;
  if (Same(name, kBackName)) return &mBack;
  if (Same(name, kRightName)) return &mRight;
  if (Same(name, kLeftName)) return &mLeft;
  if (Same(name, kBottomName)) return &mBottom;
  return nullptr;
}

// False for a null or empty name, a null camera, an unknown name or a producer never made;
// otherwise the slot's camera copies the given one and the slot keeps its pointer.
bool ZnxGlobalCameraSettings::CopyProducerCamera(const char* name, const ZnxCamera* camera) {
  if (!name || !*name || !camera) return false;
  ZnxCamera** slot = ProducerSlot(name);
  if (!slot || !*slot) return false;
  (*slot)->Copy(*camera);
  return true;
}

// Cameras are copied into this object's own, so pointers and nodes stay; the marks are not copied.
ZnxGlobalCameraSettings& ZnxGlobalCameraSettings::operator=(const ZnxGlobalCameraSettings& other) {
  if (this == &other) return *this;
  mDefaultCamera = other.mDefaultCamera;
  mDefaultViewingMode = other.mDefaultViewingMode;
  ZnxCamera* const ZnxGlobalCameraSettings::*const slots[] = {
      &ZnxGlobalCameraSettings::mPerspective, &ZnxGlobalCameraSettings::mTop,
      &ZnxGlobalCameraSettings::mBottom,      &ZnxGlobalCameraSettings::mFront,
      &ZnxGlobalCameraSettings::mBack,        &ZnxGlobalCameraSettings::mRight,
      &ZnxGlobalCameraSettings::mLeft};
  for (auto slot : slots) {
    if (this->*slot && other.*slot) (this->*slot)->Copy(*(other.*slot));
  }
  return *this;
}
