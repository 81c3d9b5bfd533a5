/*
 * Exercises ZnxLight against a fresh manager per test: the two creation paths, the class defaults
 * and property flags a new light carries, the shadow texture kept as a single connected source,
 * and the link between a node and its light. SetUp creates the manager and TearDown destroys it;
 * no test destroys its own objects.
 */
#include "sdk/scene/znx_light.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_texture.h"

namespace {

class LightTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

TEST_F(LightTest, BothCreationFunctionsGiveALight) {
  ZnxCollection* container = ZnxCollection::Create(mManager, "container");
  // One light is created under the manager and the other under a collection; the loop checks both
  // the same way.
  ZnxLight* lights[] = {ZnxLight::Create(mManager, "a"), ZnxLight::Create(container, "b")};
  for (ZnxLight* light : lights) {
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetAttributeType(), ZnxNodeAttribute::eLight);
    EXPECT_STREQ(light->GetKindName(), "Light");
    const ZnxStringList flags = light->GetKindFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), "Light");
  }
  // Creating under a collection connects the light as a source of the collection's root property.
  EXPECT_TRUE(container->GetRootProperty().IsConnectedSource(lights[1]));
  // A null owner gives no light.
  EXPECT_EQ(ZnxLight::Create(static_cast<ZnxObject*>(nullptr), "none"), nullptr);
}

TEST_F(LightTest, NewLightsHaveTheClassDefaults) {
  // The second light reads the class page the first one filled.
  for (int i = 0; i < 2; ++i) {
    ZnxLight* light = ZnxLight::Create(mManager, "light");
    // Tags any failure with the pass number: 0 for the first light, 1 for the light made after the
    // class defaults exist.
    SCOPED_TRACE(i);
    // White, though the attribute base gives grey; black shadows.
    const ZnxVector3 color = light->Color.Get<ZnxVector3>();
    const ZnxVector3 shadow = light->ShadowColor.Get<ZnxVector3>();
    for (int c = 0; c < 3; ++c) {
      EXPECT_DOUBLE_EQ(color[c], 1.0);
      EXPECT_DOUBLE_EQ(shadow[c], 0.0);
    }
    EXPECT_EQ(light->LightType.Get<int32_t>(), ZnxLight::ePoint);
    EXPECT_TRUE(light->CastLightOnObject.Get<bool>());
    EXPECT_FALSE(light->DrawFrontFacingVolumetricLight.Get<bool>());
    EXPECT_DOUBLE_EQ(light->Intensity.Get<double>(), 100.0);
    EXPECT_DOUBLE_EQ(light->OuterAngle.Get<double>(), 45.0);
    EXPECT_DOUBLE_EQ(light->Fog.Get<double>(), 50.0);
    EXPECT_EQ(light->FileName.Get<ZnxString>(), ZnxString(""));
    EXPECT_FALSE(light->CastShadows.Get<bool>());
    // Only the properties marked so are animatable, the colour among them.
    EXPECT_TRUE(light->Color.HasFlag(ZnxPropertyFlags::eAnimatable));
    EXPECT_TRUE(light->Intensity.HasFlag(ZnxPropertyFlags::eAnimatable));
    EXPECT_TRUE(light->EnableBarnDoor.HasFlag(ZnxPropertyFlags::eAnimatable));
    EXPECT_FALSE(light->LightType.HasFlag(ZnxPropertyFlags::eAnimatable));
    EXPECT_FALSE(light->CastShadows.HasFlag(ZnxPropertyFlags::eAnimatable));
    // All four barn doors share a float default of 20 and a range of -90 to 90.
    for (ZnxProperty* door : {&light->LeftBarnDoor, &light->RightBarnDoor, &light->TopBarnDoor,
                              &light->BottomBarnDoor}) {
      EXPECT_FLOAT_EQ(door->Get<float>(), 20.0f);
      EXPECT_DOUBLE_EQ(door->GetMinLimit(), -90.0);
      EXPECT_DOUBLE_EQ(door->GetMaxLimit(), 90.0);
    }
    // Enum texts are not added twice.
    EXPECT_EQ(light->LightType.GetEnumCount(), 5);
    EXPECT_STREQ(light->LightType.GetEnumValue(2), "Spot Light");
    EXPECT_EQ(light->DecayType.GetEnumCount(), 4);
    EXPECT_EQ(light->AreaLightShape.GetEnumCount(), 2);
    // A text the enum already has is refused with -1, which leaves the count at 5.
    EXPECT_EQ(light->LightType.AddEnumValue("Point Light"), -1);
  }
  // File order: the attribute's colour, then the light's properties.
  ZnxLight* light = ZnxLight::Create(mManager, "order");
  ZnxProperty first = light->GetFirstProperty();
  EXPECT_STREQ(first.GetName(), "Color");
  EXPECT_STREQ(light->GetNextProperty(first).GetName(), "LightType");
}

TEST_F(LightTest, ShadowTextureIsReplacedNotAccumulated) {
  ZnxLight* light = ZnxLight::Create(mManager, "light");
  EXPECT_EQ(light->GetShadowTexture(), nullptr);
  // With no texture set yet, a null texture is refused.
  EXPECT_FALSE(light->SetShadowTexture(nullptr));
  ZnxTexture* first = ZnxTexture::Create(mManager, "first");
  ZnxTexture* second = ZnxTexture::Create(mManager, "second");
  EXPECT_TRUE(light->SetShadowTexture(first));
  EXPECT_EQ(light->GetShadowTexture(), first);
  EXPECT_TRUE(light->SetShadowTexture(second));
  EXPECT_EQ(light->GetShadowTexture(), second);
  // The replaced texture is no longer connected to the light's root property.
  EXPECT_FALSE(light->GetRootProperty().IsConnectedSource(first));
  // Setting the current texture again or a null one keeps it.
  EXPECT_TRUE(light->SetShadowTexture(second));
  EXPECT_FALSE(light->SetShadowTexture(nullptr));
  EXPECT_EQ(light->GetShadowTexture(), second);
  // After all these calls the root property has exactly one source.
  EXPECT_EQ(light->GetRootProperty().CountSources(), 1);
}

TEST_F(LightTest, NodeFindsItsLight) {
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  EXPECT_EQ(node->GetLight(), nullptr);
  ZnxLight* light = ZnxLight::Create(mManager, "light");
  // Attaching the light lets each side reach the other: the node through GetLight, the light
  // through GetNode.
  node->SetNodeAttribute(light);
  EXPECT_EQ(node->GetLight(), light);
  EXPECT_EQ(light->GetNode(), node);
}

}  // namespace
