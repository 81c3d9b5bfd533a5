#pragma once
// The renderer's display switches, shared by the settings and the frame.
#include <cstdint>

struct ViewOptions {
  bool ShowGrid = true;
  bool ShowAxis = false;
  bool ShowStatistics = false;
  int32_t DisplayMode = 1;
  int32_t ShadingMode = 3;
  bool WireframeOverlayEnable = false;
  bool LightsEnable = true;
  bool ShadowsEnable = true;
  int32_t ShadowMapSize = 1024;
  bool DeformationsEnable = true;
  int32_t TessellationMode = 1;
  bool TessellationEnable = false;
  float TessellationFactor = 16.0f;
  float TessellationRange = 1000.0f;
  bool CullingEnable = true;
};
