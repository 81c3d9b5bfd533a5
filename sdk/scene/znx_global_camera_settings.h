#pragma once
// A scene's standard viewpoints: seven producer cameras (one perspective and six orthographic
// views along the axes), each on a node of its own, the camera switcher, the name of the
// default camera and a default viewing mode. A plain record the scene owns.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxCamera;
class ZnxCameraSwitcher;
class ZnxManager;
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
  ZnxCamera** ProducerSlot(const char* name);
  void DestroyProducer(ZnxCamera*& camera);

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
};
