// Cameras and lights: projections, fields of view and apertures, frames, film techniques; light
// types with colour, fall-off and intensity; ambient lights added to the scene's ambient colour;
// what an unknown type or a missing element gives.

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"

namespace {

using namespace collada_test;
using ZnxColladaUtils::GetVector3;

// The helpers reach a camera or light through its node's id and give null when the node is
// missing.
class ColladaCameraLightTest : public ColladaTest {
 protected:
  ZnxCamera* CameraOf(const char* node) {
    ZnxNode* found = Node(node);
    return found ? found->GetCamera() : nullptr;
  }
  ZnxLight* LightOf(const char* node) {
    ZnxNode* found = Node(node);
    return found ? found->GetLight() : nullptr;
  }
};

// The fixture's cameras: "wide", "both", "flat" and "film".
TEST_F(ColladaCameraLightTest, CamerasFromTheFixture) {
  ASSERT_TRUE(ImportFixture("cameras_lights.dae"));
  ZnxCamera* wide = CameraOf("wide-node");
  ASSERT_NE(wide, nullptr);
  EXPECT_STREQ(wide->GetName(), "wide");
  EXPECT_EQ(wide->CameraProjectionType.Get<int32_t>(), ZnxCamera::ePerspective);
  EXPECT_DOUBLE_EQ(wide->FieldOfView.Get<double>(), 45.0);
  // Only the horizontal angle is given, so the field of view is 45 and the mode is horizontal.
  EXPECT_EQ(wide->GetApertureMode(), ZnxCamera::eHorizontal);
  EXPECT_DOUBLE_EQ(wide->GetNearPlane(), 0.1);
  EXPECT_DOUBLE_EQ(wide->GetFarPlane(), 1000.0);
  // The frame follows the ratio: its height is its width over 1.5, and so is the film's.
  EXPECT_NEAR(wide->AspectWidth.Get<double>() / wide->AspectHeight.Get<double>(), 1.5, 1e-12);
  EXPECT_NEAR(wide->GetApertureWidth() / wide->GetApertureHeight(), 1.5, 1e-12);
  // These are the interest-point and focus defaults ReadCamera sets on every camera.
  EXPECT_EQ(GetVector3(wide->InterestPosition)[2], -1.0);
  EXPECT_DOUBLE_EQ(wide->FocusDistance.Get<double>(), 5.0);

  ZnxCamera* both = CameraOf("both-node");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->GetApertureMode(), ZnxCamera::eHorizAndVert);
  // Both angles given: the field of view is not taken from either.
  EXPECT_NE(both->FieldOfView.Get<double>(), 40.0);
  EXPECT_NE(both->FieldOfView.Get<double>(), 30.0);

  ZnxCamera* flat = CameraOf("flat-node");
  ASSERT_NE(flat, nullptr);
  // An orthographic projection with a magnification of 10 in OrthoZoom.
  EXPECT_EQ(flat->CameraProjectionType.Get<int32_t>(), ZnxCamera::eOrthogonal);
  EXPECT_DOUBLE_EQ(flat->OrthoZoom.Get<double>(), 10.0);

  ZnxCamera* film = CameraOf("film-node");
  ASSERT_NE(film, nullptr);
  // Only the vertical angle is given, so the mode is vertical. The film technique supplies the
  // apertures and the squeeze ratio.
  EXPECT_DOUBLE_EQ(film->FieldOfView.Get<double>(), 30.0);
  EXPECT_EQ(film->GetApertureMode(), ZnxCamera::eVertical);
  EXPECT_DOUBLE_EQ(film->GetApertureHeight(), 0.9);
  EXPECT_DOUBLE_EQ(film->GetApertureWidth(), 1.4);
  EXPECT_DOUBLE_EQ(film->GetSqueezeRatio(), 1.2);
  // film_fit is not a recognized technique child, so it leaves only a warning.
  EXPECT_TRUE(HasDetail("Warning: Unrecognized camera technique parameter: film_fit"));
}

// The fixture's lights: a spot, a sun, a bulb and an ambient light instanced on two nodes.
TEST_F(ColladaCameraLightTest, LightsFromTheFixture) {
  ASSERT_TRUE(ImportFixture("cameras_lights.dae"));
  ZnxLight* spot = LightOf("spot-node");
  ASSERT_NE(spot, nullptr);
  EXPECT_STREQ(spot->GetName(), "spot");
  EXPECT_EQ(spot->LightType.Get<int32_t>(), ZnxLight::eSpot);
  EXPECT_EQ(spot->Color.Get<ZnxVector3>(), ZnxVector3(1.0, 0.5, 0.0));
  EXPECT_DOUBLE_EQ(spot->OuterAngle.Get<double>(), 30.0);
  // PRUV intensity 2 × 100.
  EXPECT_DOUBLE_EQ(spot->Intensity.Get<double>(), 200.0);
  // Each of these parameters of the spot's type element is unsupported and logs its own warning.
  for (const char* attribute : {"constant_attenuation", "linear_attenuation", "quadratic_attenuation",
                                "falloff_exponent"}) {
    EXPECT_TRUE(HasDetail(std::string("Warning: Unsupported light attribute <") + attribute +
                          "> on light \"spot\""))
        << attribute;
  }
  EXPECT_EQ(LightOf("sun-node")->LightType.Get<int32_t>(), ZnxLight::eDirectional);
  EXPECT_EQ(LightOf("bulb-node")->LightType.Get<int32_t>(), ZnxLight::ePoint);
  EXPECT_EQ(LightOf("bulb-node")->Color.Get<ZnxVector3>(), ZnxVector3(0.5, 0.5, 0.5));

  // The ambient light, instanced twice, adds its colour twice and makes no light.
  const ZnxColor ambient = mScene->GetGlobalSettings()->GetAmbientColor();
  // Two instances each add 0.2, giving 0.4 per channel. Alpha stays 1.
  EXPECT_NEAR(ambient[0], 0.4, 1e-12);
  EXPECT_NEAR(ambient[1], 0.4, 1e-12);
  EXPECT_NEAR(ambient[2], 0.4, 1e-12);
  EXPECT_EQ(ambient[3], 1.0);
  // Nodes that instance only the ambient light carry no light.
  EXPECT_EQ(LightOf("sky-a"), nullptr);
  EXPECT_EQ(LightOf("sky-b"), nullptr);
}

TEST_F(ColladaCameraLightTest, CameraErrorsAndUnknownParameters) {
  // The projection "strange" is unknown, so it falls back to perspective. It holds a frame, an
  // aspect ratio of 0 that must be skipped and an unknown "focus".
  const std::string frame =
      "<technique_common><strange><LEFT>-2</LEFT><RIGHT>2</RIGHT><BOTTOM>-1</BOTTOM><TOP>1</TOP>"
      "<aspect_ratio>0</aspect_ratio><focus>3</focus></strange></technique_common>";
  // "blind" lacks technique_common, and "bare", with no optics at all, is instanced twice on c and
  // d.
  ASSERT_TRUE(Import(Document("<library_cameras><camera id=\"odd\"><optics>" + frame +
                                  "</optics></camera><camera id=\"blind\"><optics/></camera>"
                                  "<camera id=\"bare\"/></library_cameras>",
                              "<node id=\"a\"><instance_camera url=\"#odd\"/></node>"
                              "<node id=\"b\"><instance_camera url=\"#blind\"/></node>"
                              "<node id=\"c\"><instance_camera url=\"#bare\"/></node>"
                              "<node id=\"d\"><instance_camera url=\"#bare\"/></node>")));
  ZnxCamera* odd = CameraOf("a");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->CameraProjectionType.Get<int32_t>(), ZnxCamera::ePerspective);
  // RIGHT - LEFT by BOTTOM - TOP: 4 by -2; a ratio of 0 changes nothing.
  EXPECT_DOUBLE_EQ(odd->AspectWidth.Get<double>(), 4.0);
  EXPECT_DOUBLE_EQ(odd->AspectHeight.Get<double>(), -2.0);
  EXPECT_TRUE(HasDetail("Warning: Unknown camera type: strange. Camera type will be set to Perspective."));
  EXPECT_TRUE(HasDetail("Warning: Unrecognized camera parameter: focus"));
  // "blind" has optics but no technique_common inside them.
  EXPECT_TRUE(HasDetail("ERROR: No <technique_common> element found for camera element with ID \"blind\"."));
  EXPECT_EQ(Node("b")->GetCamera(), nullptr);
  // Each instance reads the camera again; none is left behind without a node.
  EXPECT_TRUE(HasDetail("ERROR: No <optics> element found for camera element with ID \"bare\"."));
  // Neither instance of "bare" gets a camera.
  EXPECT_EQ(Node("c")->GetCamera(), nullptr);
  ZnxObjectFilterRef cameras = ZnxObjectFilter::OfClass(ZnxCamera::ClassId);
  // Only "odd" made a camera. Every failed read left none in the scene.
  EXPECT_EQ(mScene->GetMemberCount(cameras.Get()), 1);
}

TEST_F(ColladaCameraLightTest, LightErrorsAndUnknownTypes) {
  // The lights are "area" with an unknown type, "bare" with no technique_common, "warm" with a
  // two-number colour, an unknown child and PRUV parameters, and "dim", which is ambient only and
  // has a fall-off angle.
  ASSERT_TRUE(Import(Document(
      "<library_lights>"
      "<light id=\"area\"><technique_common><area><color>1 1 1</color></area></technique_common></light>"
      "<light id=\"bare\"/>"
      "<light id=\"warm\"><technique_common><point><color>1 0.9</color><glow>1</glow></point></technique_common>"
      "<technique profile=\"PRUV\"><intensity>0.5</intensity><shadow>1</shadow></technique></light>"
      "<light id=\"dim\"><technique_common><ambient><falloff_angle>10</falloff_angle></ambient></technique_common>"
      "<technique profile=\"PRUV\"><intensity>4</intensity></technique></light>"
      "</library_lights>",
      "<node id=\"a\"><instance_light url=\"#area\"/></node>"
      "<node id=\"b\"><instance_light url=\"#bare\"/></node>"
      "<node id=\"w\"><instance_light url=\"#warm\"/></node>"
      "<node id=\"d\"><instance_light url=\"#dim\"/></node>")));
  EXPECT_TRUE(HasDetail("Warning: Unknown light type: area"));
  // The unknown type makes ReadLight return null before any light exists.
  EXPECT_EQ(LightOf("a"), nullptr);
  EXPECT_TRUE(HasDetail("ERROR: No <technique_common> element found for light element \"bare\"."));
  ZnxLight* warm = LightOf("w");
  ASSERT_NE(warm, nullptr);
  // A missing colour component is 0.
  EXPECT_EQ(warm->Color.Get<ZnxVector3>(), ZnxVector3(1.0, 0.9, 0.0));
  // 0.5 × 100.
  EXPECT_DOUBLE_EQ(warm->Intensity.Get<double>(), 50.0);
  EXPECT_TRUE(HasDetail("Warning: Unsupported light attribute <glow> on light \"warm\""));
  EXPECT_TRUE(HasDetail("Warning: Unsupported light parameter (PRUV technique): <shadow> on light element \"warm\""));
  // "dim" is ambient only, so ReadLight returns before reading its PRUV intensity.
  EXPECT_EQ(LightOf("d"), nullptr);
  ZnxObjectFilterRef lights = ZnxObjectFilter::OfClass(ZnxLight::ClassId);
  // Only "warm" left a light in the scene.
  EXPECT_EQ(mScene->GetMemberCount(lights.Get()), 1);
  // The ambient type of "dim" has no colour element, so nothing is added to the ambient colour.
  EXPECT_EQ(mScene->GetGlobalSettings()->GetAmbientColor()[0], 0.0);
}

}  // namespace
