/*
 * Holds a scene's ambient, fog and shadow settings in a record on the heap behind one pointer. The
 * constructor makes the record and resets it; assignment copies record contents, so each object
 * keeps its own record. Setters store values as given except fog start, fog end and shadow
 * intensity, which are clamped.
 */
#include "sdk/scene/znx_global_light_settings.h"

#include "sdk/foundation/znx_alloc.h"

// The initializers match RestoreDefaultSettings, which also sets the two colors.
struct ZnxGlobalLightSettings::Record {
  ZnxColor mAmbientColor;
  bool mFogEnable = false;
  ZnxColor mFogColor;
  int32_t mFogMode = 0;
  double mFogStart = 0.3;
  double mFogEnd = 1000.0;
  double mFogDensity = 0.002;
  bool mShadowEnable = false;
  double mShadowIntensity = 0.0;
  ZnxArray<ZnxShadowPlane> mShadowPlanes;
};

ZnxGlobalLightSettings::ZnxGlobalLightSettings() : mRecord(ZnxNew<Record>()) {
  RestoreDefaultSettings();
}

ZnxGlobalLightSettings::~ZnxGlobalLightSettings() { ZnxDelete(mRecord); }

ZnxGlobalLightSettings& ZnxGlobalLightSettings::operator=(const ZnxGlobalLightSettings& other) {
  if (this != &other) *mRecord = *other.mRecord;
  return *this;
}

void ZnxGlobalLightSettings::RestoreDefaultSettings() {
  Record& r = *mRecord;
  r.mAmbientColor.Set(0.4, 0.4, 0.4, 0.0);
  r.mFogEnable = false;
  r.mFogColor.Set(1.0, 1.0, 1.0, 0.0);
  r.mFogMode = 0;
  r.mFogStart = 0.3;
  r.mFogEnd = 1000.0;
  r.mFogDensity = 0.002;
  r.mShadowEnable = false;
  r.mShadowIntensity = 0.0;
  r.mShadowPlanes.Clear();
}

void ZnxGlobalLightSettings::SetAmbientColor(const ZnxColor& color) {
  mRecord->mAmbientColor.Set(color[0], color[1], color[2], color[3]);
}
ZnxColor ZnxGlobalLightSettings::GetAmbientColor() const { return mRecord->mAmbientColor; }

void ZnxGlobalLightSettings::SetFogEnable(bool enable) { mRecord->mFogEnable = enable; }
bool ZnxGlobalLightSettings::GetFogEnable() const { return mRecord->mFogEnable; }

void ZnxGlobalLightSettings::SetFogColor(const ZnxColor& color) {
  mRecord->mFogColor.Set(color[0], color[1], color[2], color[3]);
}
ZnxColor ZnxGlobalLightSettings::GetFogColor() const { return mRecord->mFogColor; }

void ZnxGlobalLightSettings::SetFogMode(int32_t mode) { mRecord->mFogMode = mode; }
int32_t ZnxGlobalLightSettings::GetFogMode() const { return mRecord->mFogMode; }

void ZnxGlobalLightSettings::SetFogDensity(double density) { mRecord->mFogDensity = density; }
double ZnxGlobalLightSettings::GetFogDensity() const { return mRecord->mFogDensity; }

// Keeps 0 <= start <= end: with end 1000, 1500 gives 1000 and -2 gives 0. Since SetFogEnd clamps
// to the start, raise a range by setting the end first: from [0.3, 1000], SetFogStart(2000) first
// would stop at 1000.
void ZnxGlobalLightSettings::SetFogStart(double start) {
  if (start > mRecord->mFogEnd) {
    mRecord->mFogStart = mRecord->mFogEnd;
  } else {
    mRecord->mFogStart = start < 0.0 ? 0.0 : start;
  }
}
double ZnxGlobalLightSettings::GetFogStart() const { return mRecord->mFogStart; }

// An end below the start becomes the start: with start 0.3, an end of 0.1 gives 0.3.
void ZnxGlobalLightSettings::SetFogEnd(double end) {
  mRecord->mFogEnd = end < mRecord->mFogStart ? mRecord->mFogStart : end;
}
double ZnxGlobalLightSettings::GetFogEnd() const { return mRecord->mFogEnd; }

void ZnxGlobalLightSettings::SetShadowEnable(bool enable) { mRecord->mShadowEnable = enable; }
bool ZnxGlobalLightSettings::GetShadowEnable() const { return mRecord->mShadowEnable; }

// Clamped to 0 through 300: 450 gives 300, -1 gives 0.
void ZnxGlobalLightSettings::SetShadowIntensity(double intensity) {
  mRecord->mShadowIntensity = intensity < 0.0 ? 0.0 : (intensity > 300.0 ? 300.0 : intensity);
}
double ZnxGlobalLightSettings::GetShadowIntensity() const { return mRecord->mShadowIntensity; }

int32_t ZnxGlobalLightSettings::GetShadowPlaneCount() const {
  return mRecord->mShadowPlanes.GetCount();
}

// An index outside 0 to count - 1 gives a default plane and IndexOutOfRange in the status.
ZnxShadowPlane ZnxGlobalLightSettings::GetShadowPlane(int32_t index, ZnxStatus* status) const {
  if (status) status->Clear();
  if (index < 0 || index >= mRecord->mShadowPlanes.GetCount()) {
    if (status) status->SetCode(ZnxStatus::IndexOutOfRange);
    return ZnxShadowPlane();
  }
  return mRecord->mShadowPlanes[index];
}

int32_t ZnxGlobalLightSettings::AddShadowPlane(const ZnxShadowPlane& plane) {
  return mRecord->mShadowPlanes.Add(plane);
}

void ZnxGlobalLightSettings::RemoveAllShadowPlanes() { mRecord->mShadowPlanes.Clear(); }
