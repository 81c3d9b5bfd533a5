// Scene settings of version-5 files: light settings (ambient, fog, shadow planes), the default
// camera's name, time settings and markers, the old layout's producer cameras, and the option
// that turns them off.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"

namespace {

// Writes a settings block as a legacy object with an empty name, no third argument and the given
// body.
void SettingsBlock(ZnxFieldStream& w, const char* field, const std::function<void()>& body) {
  WriteLegacyV5Object(w, field, "", nullptr, body);
}

class LegacyV5SettingsTest : public LegacyV5ReaderFixture {
 protected:
  // An old-layout (5700) or new-layout (5801, settings inside "Version5") file holding the
  // given top-level settings blocks.
  void ReadSettings(bool newLayout, const std::function<void(ZnxFieldStream&)>& body) {
    const std::string path = mFolder.Sub("settings.znx");
    // 5700 writes the body at the top level. 5801 writes Definitions with the Model type and an
    // empty Objects section, then puts the body inside Version5.
    ASSERT_TRUE(WriteLegacyV5TestFile(path, {newLayout ? 5801 : 5700, false, nullptr}, [&](ZnxFieldStream& w) {
      if (!newLayout) {
        body(w);
        return;
      }
      SettingsBlock(w, "Definitions", [&] { WriteLegacyV5Object(w, "ObjectType", "Model", nullptr, nullptr); });
      SettingsBlock(w, "Objects", nullptr);
      SettingsBlock(w, "Version5", [&] { body(w); });
    }));
    // Every call rewrites the same file and reads it into the fixture's scene, replacing the
    // previous call's results.
    ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
  }
  ZnxGlobalLightSettings* Light() { return mScene->GetGlobalLightSettings(); }
  ZnxGlobalCameraSettings* Cameras() { return mScene->GetGlobalCameraSettings(); }

  ZnxTestFolder mFolder;
};

TEST_F(LegacyV5SettingsTest, FogAmbientAndShadowPlanes) {
  // The first read uses the old layout with ambient, fog and shadow-plane blocks.
  ReadSettings(false, [](ZnxFieldStream& w) {
    SettingsBlock(w, "AmbientRenderSettings", [&] { w.WriteIntField("Version", 101); });
    SettingsBlock(w, "FogOptions", [&] {
      w.WriteBoolField("FlogEnable", true);
      w.WriteDoubleField("FogStart", 1500.0);
      w.WriteDoubleField("FogEnd", 2000.0);
    });
    SettingsBlock(w, "ShadowPlanes", [&] {
      // Count says 2, but only one Plane field follows: six doubles and a bool, with an origin y
      // of 2.
      w.WriteIntField("Count", 2);
      w.BeginField("Plane");
      const double values[6] = {1, 2, 3, 0, 0, 1};
      w.WriteDoubles(values, 6);
      w.WriteBool(true);
      w.EndField();
      w.WriteBoolField("UseShadow", true);
      w.WriteDoubleField("ShadowIntensity", 40.0);
    });
  });
  const ZnxColor ambient = Light()->GetAmbientColor();
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(ambient[i], 0.0) << "no colour in the block is black, alpha 0";
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetAmbientColor()[0], 0.0);
  EXPECT_TRUE(Light()->GetFogEnable());
  EXPECT_DOUBLE_EQ(Light()->GetFogStart(), 1000.0) << "clamped to the end in force after the reset";
  EXPECT_DOUBLE_EQ(Light()->GetFogEnd(), 2000.0);
  EXPECT_DOUBLE_EQ(Light()->GetFogColor()[3], 1.0);
  ASSERT_EQ(Light()->GetShadowPlaneCount(), 1) << "only the plane the file holds";
  EXPECT_DOUBLE_EQ(Light()->GetShadowPlane(0).mOrigin[1], 2.0);
  EXPECT_TRUE(Light()->GetShadowEnable());
  EXPECT_DOUBLE_EQ(Light()->GetShadowIntensity(), 40.0);

  // The second read uses the new layout, with a ShadowPlanes count of 0 and no ambient block.
  ReadSettings(true, [](ZnxFieldStream& w) {
    SettingsBlock(w, "ShadowPlanes", [&] {
      w.WriteIntField("Count", 0);
      w.WriteBoolField("UseShadow", true);
      w.WriteDoubleField("ShadowIntensity", 40.0);
    });
  });
  // UseShadow and ShadowIntensity in this block are not applied when the count is 0.
  EXPECT_FALSE(Light()->GetShadowEnable()) << "a count of 0 leaves shadows as reset";
  EXPECT_EQ(Light()->GetShadowPlaneCount(), 0);
  EXPECT_DOUBLE_EQ(Light()->GetShadowIntensity(), 0.0);
  EXPECT_DOUBLE_EQ(Light()->GetAmbientColor()[0], 0.4) << "no block keeps the reset ambient";
}

TEST_F(LegacyV5SettingsTest, DefaultCameraNames) {
  const struct {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"Model::Producer Top", "Producer Top"},
      {"Model::Model::Producer Top", "Producer Top"},
      {"Model::Model::Producer Bottom", "Model::Producer Bottom"},
      {"Model::Model::Camera Switcher", "Camera Switcher"},
      {"Model::Cam", "Cam"},
      {"Cam", "Cam"},
  };
  // One "Model::" prefix is stripped. A doubled prefix is stripped fully for Producer Top and
  // Camera Switcher, but Producer Bottom keeps one "Model::".
  for (const auto& c : cases) EXPECT_STREQ(ZnxLegacyV5Reader::NormalizeCameraName(c.stored).CStr(), c.expected);
  for (const bool newLayout : {false, true}) {
    SCOPED_TRACE(newLayout ? "new layout" : "old layout");
    ReadSettings(newLayout, [&](ZnxFieldStream& w) {
      SettingsBlock(w, "RendererSetting", [&] {
        // The stored name carries the doubled prefix, which both layouts must normalize.
        w.WriteStringField("DefaultCamera", "Model::Model::Producer Top");
        w.WriteIntField("DefaultViewingMode", 2);
      });
    });
    EXPECT_STREQ(Cameras()->GetDefaultCamera(), "Producer Top");
    EXPECT_EQ(Cameras()->GetDefaultViewingMode(), 2);
    // Only the new layout names the scene's own default camera.
    EXPECT_EQ(mScene->GetGlobalSettings()->GetDefaultCamera() == "Producer Top", newLayout);
  }
}

TEST_F(LegacyV5SettingsTest, TimeModesMarkersAndProducerCameras) {
  const struct {
    const char* frameRate;
    int32_t timeMode;
    int32_t expected;
  } cases[] = {
      {"0.0", 6, ZnxTime::GetTimeModeFromStoredCode(6)},
      {"30", 3, ZnxTime::GetTimeModeFromName("30")},
      {"0.0", 12345, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.frameRate) + " " + std::to_string(c.timeMode));
    ReadSettings(false, [&](ZnxFieldStream& w) {
      SettingsBlock(w, "Settings", [&] {
        // The producer front camera is written inside the Settings block with position 1 2 3.
        WriteLegacyV5Object(w, "Camera", "Model::Producer Front", nullptr, [&] {
          const double position[3] = {1, 2, 3};
          w.WriteDoublesField("Position", position, 3);
        });
        w.WriteStringField("FrameRate", c.frameRate);
        w.WriteIntField("TimeMode", c.timeMode);
        // There are two markers. "Marker::" is dropped from the name, Loop 1 sets mLoop, and
        // ReferenceTimeIndex 1 makes the second marker current.
        WriteLegacyV5Object(w, "TimeMarker", "Marker::Start", nullptr, [&] { w.WriteIntField("Loop", 1); });
        WriteLegacyV5Object(w, "TimeMarker", "Marker::End", nullptr, nullptr);
        w.WriteIntField("ReferenceTimeIndex", 1);
      });
    });
    EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), c.expected);
    ZnxGlobalSettings* settings = mScene->GetGlobalSettings();
    ASSERT_EQ(settings->GetTimeMarkerCount(), 2);
    EXPECT_STREQ(settings->GetTimeMarker(0).mName.CStr(), "Start");
    EXPECT_TRUE(settings->GetTimeMarker(0).mLoop);
    EXPECT_EQ(settings->GetCurrentTimeMarker(), 1);
    ZnxCamera* front = Cameras()->GetCameraProducerFront();
    ASSERT_TRUE(front);
    EXPECT_DOUBLE_EQ(front->Position.GetDouble4()[1], 2.0) << "the old layout's producer camera body";
  }
}

TEST_F(LegacyV5SettingsTest, GlobalSettingsOffReadsNoneOfThem) {
  // With Global_Settings off, the fog and renderer blocks below are skipped.
  mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|Global_Settings", false);
  ReadSettings(false, [](ZnxFieldStream& w) {
    SettingsBlock(w, "FogOptions", [&] { w.WriteBoolField("FlogEnable", true); });
    SettingsBlock(w, "RendererSetting", [&] { w.WriteStringField("DefaultCamera", "Model::Cam"); });
  });
  EXPECT_FALSE(Light()->GetFogEnable());
  // The check only asserts that the file's name was not taken, not what the default camera is
  // instead.
  EXPECT_STRNE(Cameras()->GetDefaultCamera(), "Cam");
}

}  // namespace
