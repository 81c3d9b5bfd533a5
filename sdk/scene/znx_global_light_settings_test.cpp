/*
 * Tests ZnxGlobalLightSettings as a plain value class: its constructor defaults, the setters that
 * clamp (fog start and end against each other, shadow intensity, colour components), the
 * shadow-plane list handed out by copy with index checks, and assignment and restoring defaults.
 * Each test builds its own settings, so no state is shared between them.
 */
#include "sdk/scene/znx_global_light_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(GlobalLightSettingsTest, Defaults) {
  ZnxGlobalLightSettings settings;
  // The ambient default has alpha 0, while the getters of ZnxGlobalSettings report alpha 1.
  EXPECT_EQ(settings.GetAmbientColor(), ZnxColor(0.4, 0.4, 0.4, 0.0));
  EXPECT_FALSE(settings.GetFogEnable());
  EXPECT_EQ(settings.GetFogColor(), ZnxColor(1, 1, 1, 0));
  EXPECT_EQ(settings.GetFogMode(), 0);
  EXPECT_EQ(settings.GetFogStart(), 0.3);
  EXPECT_EQ(settings.GetFogEnd(), 1000.0);
  EXPECT_EQ(settings.GetFogDensity(), 0.002);
  EXPECT_FALSE(settings.GetShadowEnable());
  EXPECT_EQ(settings.GetShadowIntensity(), 0.0);
  EXPECT_EQ(settings.GetShadowPlaneCount(), 0);
}

// Each row sets one value and reads it back through member pointers, so one loop covers every
// clamped or passed-through double.
TEST(GlobalLightSettingsTest, ClampedValues) {
  ZnxGlobalLightSettings settings;
  struct Case {
    void (ZnxGlobalLightSettings::*mSet)(double);
    double (ZnxGlobalLightSettings::*mGet)() const;
    double mIn;
    double mOut;
  };
  // The rows depend on their order because fog start and end clamp against each other: the end is
  // 1000 by default, so a start of 2000 reads 1000; -5 reads 0; the start is then put back to 0.3,
  // so an end of 0.1 is raised to 0.3. Density has no bound, so -7 reads -7.
  const Case cases[] = {
      {&ZnxGlobalLightSettings::SetFogStart, &ZnxGlobalLightSettings::GetFogStart, 2000, 1000},
      {&ZnxGlobalLightSettings::SetFogStart, &ZnxGlobalLightSettings::GetFogStart, -5, 0},
      {&ZnxGlobalLightSettings::SetFogStart, &ZnxGlobalLightSettings::GetFogStart, 0.3, 0.3},
      {&ZnxGlobalLightSettings::SetFogEnd, &ZnxGlobalLightSettings::GetFogEnd, 0.1, 0.3},
      {&ZnxGlobalLightSettings::SetFogEnd, &ZnxGlobalLightSettings::GetFogEnd, 50, 50},
      {&ZnxGlobalLightSettings::SetShadowIntensity,
       &ZnxGlobalLightSettings::GetShadowIntensity, 500, 300},
      {&ZnxGlobalLightSettings::SetShadowIntensity,
       &ZnxGlobalLightSettings::GetShadowIntensity, -1, 0},
      {&ZnxGlobalLightSettings::SetFogDensity, &ZnxGlobalLightSettings::GetFogDensity, -7, -7},
  };
  for (const Case& c : cases) {
    (settings.*c.mSet)(c.mIn);
    EXPECT_EQ((settings.*c.mGet)(), c.mOut) << c.mIn;
  }
  settings.SetAmbientColor(ZnxColor(0.5, 0.5, 0.5, 1));
  // Components are written one by one so values outside 0..1 reach the setter; both setters read
  // back 2 as 1 and -1 as 0, and keep 0.5 and 1.
  ZnxColor wild;
  wild[0] = 2;
  wild[1] = -1;
  wild[2] = 0.5;
  wild[3] = 1;
  settings.SetAmbientColor(wild);
  EXPECT_EQ(settings.GetAmbientColor(), ZnxColor(1, 0, 0.5, 1));
  settings.SetFogColor(wild);
  EXPECT_EQ(settings.GetFogColor(), ZnxColor(1, 0, 0.5, 1));
}

TEST(GlobalLightSettingsTest, ShadowPlanesAreHandedOutAsCopies) {
  ZnxGlobalLightSettings settings;
  ZnxShadowPlane plane;
  EXPECT_TRUE(plane.mEnable);
  EXPECT_EQ(plane.mNormal, ZnxVector4(0, 1, 0, 0));
  for (int32_t i = 0; i < 3; ++i) {
    plane.mOrigin = ZnxVector4(i, 0, 0, 0);
    // Each add returns the new plane's index, so three adds give 0, 1 and 2.
    EXPECT_EQ(settings.AddShadowPlane(plane), i);
  }
  ZnxStatus status;
  ZnxShadowPlane copy = settings.GetShadowPlane(1, &status);
  EXPECT_EQ(status.GetCode(), 0);
  EXPECT_EQ(copy.mOrigin, ZnxVector4(1, 0, 0, 0));
  // More planes move the storage; the copy stays valid.
  for (int32_t i = 0; i < 20; ++i) settings.AddShadowPlane(plane);
  EXPECT_EQ(copy.mOrigin, ZnxVector4(1, 0, 0, 0));
  // With 23 planes the last valid index is 22, so 23 is one past the end.
  settings.GetShadowPlane(23, &status);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  EXPECT_STREQ(status.GetErrorString(), "Index out of range");
  settings.GetShadowPlane(-1, &status);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  settings.GetShadowPlane(0, &status);
  EXPECT_EQ(status.GetCode(), 0);
  settings.RemoveAllShadowPlanes();
  EXPECT_EQ(settings.GetShadowPlaneCount(), 0);
}

TEST(GlobalLightSettingsTest, AssignmentAndRestore) {
  ZnxGlobalLightSettings a;
  a.SetFogEnable(true);
  a.SetFogMode(2);
  a.SetShadowIntensity(12);
  ZnxShadowPlane plane;
  plane.mEnable = false;
  a.AddShadowPlane(plane);
  a.AddShadowPlane(ZnxShadowPlane());
  ZnxGlobalLightSettings b;
  b.AddShadowPlane(ZnxShadowPlane());
  b.AddShadowPlane(ZnxShadowPlane());
  b.AddShadowPlane(ZnxShadowPlane());
  // Assignment replaces b's three planes with a's two, not adding to them.
  b = a;
  EXPECT_TRUE(b.GetFogEnable());
  EXPECT_EQ(b.GetFogMode(), 2);
  EXPECT_EQ(b.GetShadowIntensity(), 12);
  ASSERT_EQ(b.GetShadowPlaneCount(), 2);
  EXPECT_FALSE(b.GetShadowPlane(0).mEnable);
  ZnxGlobalLightSettings& same = b;
  // Self-assignment must leave the two planes in place.
  b = same;
  EXPECT_EQ(b.GetShadowPlaneCount(), 2);
  b.RestoreDefaultSettings();
  EXPECT_FALSE(b.GetFogEnable());
  EXPECT_EQ(b.GetShadowPlaneCount(), 0);
  // Restoring b empties only b's list, so a and b do not share plane storage.
  EXPECT_EQ(a.GetShadowPlaneCount(), 2);
}

}  // namespace
