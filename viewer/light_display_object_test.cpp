// The light record's mappings from the light's properties, and what point and directional
// lights never get.
#include "viewer/light_display_object.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/viewer_test_support.h"

namespace {

TEST(LightRecordTest, TypeDecayAndConeMappings) {
  const struct {
    int32_t lightType, type;
  } types[] = {{0, 0}, {1, 2}, {2, 1}, {3, 0}, {4, 0}, {-1, 0}};
  for (const auto& c : types) EXPECT_EQ(LightRecordType(c.lightType), c.type) << c.lightType;
  const struct {
    int32_t decay;
    float attenuation;
  } decays[] = {{0, 0.0f}, {1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 0.0f}, {-2, 0.0f}};
  for (const auto& c : decays) EXPECT_EQ(LightRecordAttenuation(c.decay), c.attenuation) << c.decay;
  const double kDegree = 3.14159265358979323846 / 180.0;
  const struct {
    double inner, outer, hotspot, falloff;
  } cones[] = {
      {40, 60, 20, 30},
      {120, 200, 45, 45},   // each limited to 90 first
      {90, 30, 15, 45},     // an outer angle below the inner one swaps the two
      {0, 0, 0, 0},
  };
  for (const auto& c : cones) {
    float hotspot = -1, falloff = -1;
    LightRecordCone(c.inner, c.outer, &hotspot, &falloff);
    EXPECT_NEAR(hotspot, c.hotspot * kDegree, 1e-6) << c.inner << " " << c.outer;
    EXPECT_NEAR(falloff, c.falloff * kDegree, 1e-6) << c.inner << " " << c.outer;
  }
}

TEST(LightRecordTest, OnlySpotLightsCastShadows) {
  viewer_test::TestCore core;
  ASSERT_TRUE(core.StartGraphics());
  ZnxManager* manager = core.GetManager();
  ZnxScene* scene = ZnxScene::Create(manager, "lights");
  for (int32_t type : {ZnxLight::ePoint, ZnxLight::eDirectional, ZnxLight::eSpot}) {
    ZnxLight* light = ZnxLight::Create(scene, "light");
    light->LightType.Set(type);
    light->Intensity.Set(250.0);
    light->DecayType.Set(int32_t(ZnxLight::eQuadratic));
    LightDisplayObject display(light, &core);
    EXPECT_EQ(display.GetRecord().castsShadows, type == ZnxLight::eSpot);
    EXPECT_FLOAT_EQ(display.GetRecord().intensity, 2.5f);
    EXPECT_EQ(display.GetRecord().attenuation, 2.0f);
    // Without a GPU no map can be made; the light stays valid.
    EXPECT_TRUE(display.IsValid());
    EXPECT_EQ(display.GetShadowMap(), nullptr);
  }
  scene->Destroy();
}

}  // namespace
