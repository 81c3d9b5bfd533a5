#pragma once
// A stereoscopic camera rig: a camera that names a left and a right eye camera and holds the
// rig parameters from which each eye's offset, turn and film offset follow.

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/scene/znx_camera.h"

class ZnxCameraStereo : public ZnxCamera {
  ZNX_OBJECT_DECLARE(ZnxCameraStereo);

 public:
  enum EStereoType : int32_t { eNone = 0, eConverged = 1, eOffAxis = 2, eParallel = 3 };

  int32_t GetAttributeType() const override { return eCameraStereo; }
  ZnxStringList GetKindFlags() const override;
  void ConstructProperties(bool force) override;

  // Class defaults for every property; unlike the camera's reset the last up direction stays.
  void Reset();

  // Connect the eye camera in place of any former one; false when the owner refuses the
  // change or the connection fails (a null camera clears the eye and gives false).
  bool SetLeftCamera(ZnxCamera* camera);
  bool SetRightCamera(ZnxCamera* camera);
  ZnxCamera* GetLeftCamera() const;
  ZnxCamera* GetRightCamera() const;

  // Each eye relative to the rig, and in the world at time 0 (the identity without a node).
  ZnxAffineMatrix GetLeftCameraLocalMatrix() const;
  ZnxAffineMatrix GetRightCameraLocalMatrix() const;
  ZnxAffineMatrix GetLeftCameraGlobalMatrix() const;
  ZnxAffineMatrix GetRightCameraGlobalMatrix() const;
  // 0 without the eye camera.
  double ComputeLeftCameraFilmOffset() const;
  double ComputeRightCameraFilmOffset() const;

  // Makes both eyes follow the rig's lens, clipping planes and film back; false, connecting
  // nothing, unless both eyes are there.
  bool ConnectProperties();

  ZnxProperty Stereo;
  ZnxProperty InteraxialSeparation;
  ZnxProperty ZeroParallax;
  ZnxProperty ToeInAdjust;
  ZnxProperty FilmOffsetRightCam;
  ZnxProperty FilmOffsetLeftCam;
  ZnxProperty RightCamera;
  ZnxProperty LeftCamera;
  ZnxProperty PrecompFileName;
  ZnxProperty RelativePrecompFileName;

 protected:
  ZnxCameraStereo(ZnxManager* manager, const char* name) : ZnxCamera(manager, name) {}

 private:
  bool SetEyeCamera(ZnxProperty& eye, ZnxCamera* camera);
  ZnxCamera* GetEyeCamera(const ZnxProperty& eye) const;
  // side: -1 left, +1 right.
  ZnxAffineMatrix EyeLocalMatrix(double side) const;
  ZnxAffineMatrix EyeGlobalMatrix(double side) const;
  double EyeFilmOffset(double side) const;
};
