#pragma once
// A scene's standard viewpoints: seven producer cameras (one perspective and six orthographic
// views along the axes), each on a node of its own, the camera switcher, the name of the
// default camera and a default viewing mode. A plain record the scene owns.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_property_handle.h"

class ZnxCamera;
class ZnxCameraSwitcher;
class ZnxManager;
class ZnxNode;
class ZnxScene;
class ZnxStatus;

class ZnxGlobalCameraSettings {
 public:
  ZnxGlobalCameraSettings(ZnxManager* manager, ZnxScene* scene);
  ~ZnxGlobalCameraSettings();
  ZnxGlobalCameraSettings(const ZnxGlobalCameraSettings&) = delete;
  // Names, viewing mode and the producer cameras present on both sides; not the switcher.
  ZnxGlobalCameraSettings& operator=(const ZnxGlobalCameraSettings& other);

  // Producer cameras that already exist are destroyed with their nodes first, so calling it
  // again (the viewer does on every load) leaves exactly seven.
  void CreateProducerCameras();
  void DestroyProducerCameras();
  void RestoreDefaultSettings();

  bool SetDefaultCamera(const char* name, ZnxStatus* status = nullptr);
  const char* GetDefaultCamera() const { return mDefaultCamera.Buffer(); }
  void SetDefaultViewingMode(int32_t mode) { mDefaultViewingMode = mode; }
  int32_t GetDefaultViewingMode() const { return mDefaultViewingMode; }

  ZnxCamera* GetCameraProducerPerspective() const { return mPerspective; }
  ZnxCamera* GetCameraProducerFront() const { return mFront; }
  ZnxCamera* GetCameraProducerBack() const { return mBack; }
  ZnxCamera* GetCameraProducerLeft() const { return mLeft; }
  ZnxCamera* GetCameraProducerRight() const { return mRight; }
  ZnxCamera* GetCameraProducerTop() const { return mTop; }
  ZnxCamera* GetCameraProducerBottom() const { return mBottom; }
  bool IsProducerCamera(const ZnxCamera* camera) const;

  ZnxCameraSwitcher* GetCameraSwitcher() const { return mSwitcher; }
  // The node of a switcher already held is destroyed first.
  void SetCameraSwitcher(ZnxCameraSwitcher* switcher);

  bool CopyProducerCamera(const char* name, const ZnxCamera* camera);

 private:
  // A producer camera as its defaults left it. Restoring them touches only the camera's and
  // its node's properties (from the camera class's defaults) and the camera's last up
  // direction: while none of these has changed since, restoring again would change nothing, so
  // a scene cleared again and again (a fuzzing process's) does not pay for seven cameras each
  // time.
  struct DefaultsMark {
    const ZnxCamera* mCamera = nullptr;
    const ZnxNode* mNode = nullptr;
    ZnxPropertyHandle mClassRoot;
    uint64_t mCameraChanges = 0;
    uint64_t mNodeChanges = 0;
    uint64_t mClassRootChanges = 0;
  };
  static constexpr int32_t kProducerCount = 7;

  ZnxCamera** ProducerSlot(const char* name);
  void DestroyProducer(ZnxCamera*& camera);
  DefaultsMark MarkOf(const ZnxCamera* camera) const;
  static bool SameMark(const DefaultsMark& a, const DefaultsMark& b);

  ZnxManager* mManager;
  ZnxScene* mScene;
  ZnxString mDefaultCamera;
  int32_t mDefaultViewingMode = 0;
  ZnxCamera* mPerspective = nullptr;
  ZnxCamera* mFront = nullptr;
  ZnxCamera* mBack = nullptr;
  ZnxCamera* mLeft = nullptr;
  ZnxCamera* mRight = nullptr;
  ZnxCamera* mTop = nullptr;
  ZnxCamera* mBottom = nullptr;
  ZnxCameraSwitcher* mSwitcher = nullptr;
  // In the order RestoreDefaultSettings sets the producers up.
  DefaultsMark mDefaultsMarks[kProducerCount];
};
