#pragma once
// What the frame needs of a light's display object: its light record and its shadow map. The
// light drawables themselves (shadow-map rendering, the record's filling) derive from this.
#include <cstdint>

#include "viewer/display_object.h"

class GpuTexture;

struct LightRecord {
  bool enabled = false;
  bool castsShadows = false;
  double position[4] = {0, 0, 0, 1};
  double color[4] = {1, 1, 1, 1};
  double direction[4] = {0, 0, -1, 0};
  int32_t type = 0;  // 0 point, 1 spot, 2 directional
  float intensity = 100.0f;
  float attenuation = 0.0f;
  float hotspot = 45.0f;
  float falloff = 45.0f;
  double shadowMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class LightDisplayObject : public SceneDisplayObject {
 public:
  using SceneDisplayObject::SceneDisplayObject;
  bool IsLight() const override { return true; }
  const LightRecord& GetRecord() const { return mRecord; }
  virtual GpuTexture* GetShadowMap() const { return nullptr; }

 protected:
  LightRecord mRecord;
};
