#pragma once
// The scene-wide lighting options of the older native file layouts: ambient light colour, fog,
// and shadows with their list of shadow planes. A plain class, not an SDK object.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector4.h"

struct ZnxShadowPlane {
  bool mEnable = true;
  ZnxVector4 mOrigin{0.0, 0.0, 0.0, 0.0};
  ZnxVector4 mNormal{0.0, 1.0, 0.0, 0.0};
};

class ZnxGlobalLightSettings {
 public:
  ZnxGlobalLightSettings();
  ~ZnxGlobalLightSettings();
  ZnxGlobalLightSettings(const ZnxGlobalLightSettings&) = delete;
  ZnxGlobalLightSettings& operator=(const ZnxGlobalLightSettings& other);

  void RestoreDefaultSettings();

  void SetAmbientColor(const ZnxColor& color);
  ZnxColor GetAmbientColor() const;

  void SetFogEnable(bool enable);
  bool GetFogEnable() const;
  void SetFogColor(const ZnxColor& color);
  ZnxColor GetFogColor() const;
  void SetFogMode(int32_t mode);
  int32_t GetFogMode() const;
  void SetFogDensity(double density);
  double GetFogDensity() const;
  // Kept between 0 and the fog end.
  void SetFogStart(double start);
  double GetFogStart() const;
  // Kept at or above the fog start.
  void SetFogEnd(double end);
  double GetFogEnd() const;

  void SetShadowEnable(bool enable);
  bool GetShadowEnable() const;
  // Clamped to 0..300.
  void SetShadowIntensity(double intensity);
  double GetShadowIntensity() const;

  int32_t GetShadowPlaneCount() const;
  // A copy of the plane; the default plane and status code 4 for an index outside the list. A
  // copy, because adding a plane may move the list's storage.
  ZnxShadowPlane GetShadowPlane(int32_t index, ZnxStatus* status = nullptr) const;
  // Appends a copy and returns its index, or -1 when the list cannot grow.
  int32_t AddShadowPlane(const ZnxShadowPlane& plane);
  void RemoveAllShadowPlanes();

 private:
  struct Record;
  Record* mRecord;
};
