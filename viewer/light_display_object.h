#pragma once
// A light's display object: the light record the frame copies into the light constants, read
// once from the light's properties and following the light's node at each update; for spot
// lights, a depth-only shadow map that the shadow pass renders into.
#include <cstdint>

#include "sdk/foundation/znx_matrix.h"
#include "viewer/display_object.h"

class GpuBuffer;
class GpuContext;
class GpuDevice;
class GpuRenderTarget;
class GpuTexture;

struct LightRecord {
  bool enabled = false;
  bool castsShadows = false;
  double position[4] = {0, 0, 0, 1};
  double color[4] = {0, 0, 0, 1};
  double direction[4] = {0, 0, 0, 1};
  int32_t type = 0;  // 0 point, 1 spot, 2 directional
  float intensity = 0.0f;
  float attenuation = 0.0f;
  float hotspot = 0.0f;  // half the inner angle, radians
  float falloff = 0.0f;  // half the outer angle, radians
  // Light view x shadow projection x texture space, for the pixel programs' shadow lookups.
  double shadowMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The record's type from the light's "LightType" (0 point, 1 directional, 2 spot; others point).
int32_t LightRecordType(int32_t lightType);
// The attenuation from "DecayType": 1, 2 and 3 as they are, anything else 0.
float LightRecordAttenuation(int32_t decayType);
// Half the inner and outer angles, each limited to 90 degrees first, in radians; swapped when
// the outer one comes out smaller.
void LightRecordCone(double innerDegrees, double outerDegrees, float* hotspot, float* falloff);

// A render target with an optional colour texture and an optional depth texture, and the
// perspective the light sees through.
class ShadowMapTarget : public SceneDisplayObject {
 public:
  ShadowMapTarget(ViewerCore* core, bool hasColor, bool hasDepth, int32_t width, int32_t height, float fieldOfView);
  ~ShadowMapTarget() override;
  bool Update(const ZnxTime& time) override;
  bool Draw() override;
  // Creates the GPU objects (once); false when any of them cannot be made.
  bool IsValid() const override;
  GpuTexture* GetDepthTexture() const { return mDepth; }
  const ZnxMatrix& GetProjection() const { return mProjection; }
  int32_t GetWidth() const { return mWidth; }

 private:
  bool CreateObjects() const;

  bool mHasColor;
  bool mHasDepth;
  int32_t mWidth;
  int32_t mHeight;
  float mFieldOfView;
  GpuDevice* mDevice = nullptr;
  GpuContext* mContext = nullptr;
  mutable bool mCreated = false;
  mutable GpuTexture* mColor = nullptr;
  mutable GpuTexture* mDepth = nullptr;
  mutable GpuRenderTarget* mTarget = nullptr;
  ZnxMatrix mProjection;
};

class LightDisplayObject : public SceneDisplayObject {
 public:
  LightDisplayObject(ZnxObject* light, ViewerCore* core);
  ~LightDisplayObject() override;

  bool Update(const ZnxTime& time) override;
  bool Draw() override;
  // Also creates a spot light's shadow map, once.
  bool IsValid() const override;
  bool IsLight() const override { return true; }
  virtual void CreateShadowMap(int32_t, float) {}

  const LightRecord& GetRecord() const { return mRecord; }
  GpuTexture* GetShadowMap() const { return mShadowMap ? mShadowMap->GetDepthTexture() : nullptr; }
  ShadowMapTarget* GetShadowMapTarget() const { return mShadowMap; }

 protected:
  bool ShadowsApply() const;
  ShadowMapTarget* mShadowMap = nullptr;
  mutable bool mShadowMapTried = false;
  LightRecord mRecord;
};

class LightDrawable : public LightDisplayObject {
 public:
  LightDrawable(ZnxObject* light, ViewerCore* core);
  bool Update(const ZnxTime& time) override;
  bool Draw() override;
  void CreateShadowMap(int32_t size, float fieldOfView) override;
  const ZnxMatrix& GetView() const { return mView; }

 private:
  GpuContext* mContext = nullptr;
  GpuBuffer* mCbPerUpdateView = nullptr;
  ZnxMatrix mView;
};
