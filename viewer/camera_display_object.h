#pragma once
// A camera's display object: position, look-at point, up vector, view and projection of the
// renderer's current camera, computed at each scene update; the drawable writes the view
// constants (b0) when it is drawn.
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "viewer/display_object.h"

class GpuBuffer;
class GpuContext;
class ZnxCamera;

class CameraDisplayObject : public SceneDisplayObject {
 public:
  CameraDisplayObject(ZnxCamera* camera, ViewerCore* core);

  bool Update(const ZnxTime& time) override;
  bool Draw() override { return true; }

  const ZnxVector4& GetPosition() const { return mPosition; }
  const ZnxVector4& GetLookAt() const { return mLookAt; }
  const ZnxVector4& GetUp() const { return mUp; }
  const ZnxMatrix& GetView() const { return mView; }
  const ZnxMatrix& GetProjection() const { return mProjection; }
  // Rows: forward, up, right; the axis tripod turns with it.
  ZnxAffineMatrix GetOrientation() const;
  bool IsCurrentCamera() const;

 private:
  ZnxVector4 mPosition{0, 0, 0, 1};
  ZnxVector4 mLookAt{0, 0, 0, 1};
  ZnxVector4 mUp{0, 0, 0, 1};
  ZnxMatrix mView;
  ZnxMatrix mProjection;
};

class CameraDrawable : public CameraDisplayObject {
 public:
  CameraDrawable(ZnxCamera* camera, ViewerCore* core);
  bool Update(const ZnxTime& time) override;
  bool Draw() override;

 private:
  GpuContext* mContext = nullptr;
  GpuBuffer* mCbPerUpdateView = nullptr;
  float mViewFloats[16] = {};
  float mProjectionFloats[16] = {};
};
