// A hand-written old-layout file with every section after the models, read whole.

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_time.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_control_set_plug.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_pose.h"

namespace {

using LegacyV5SectionsTest = LegacyV5ReaderFixture;

TEST_F(LegacyV5SectionsTest, EverySectionOfAnOldLayoutFile) {
  ASSERT_TRUE(ReadFile(std::string(VISTREL_TESTDATA_DIR) + "/v5/old_layout_sections.znx")) << mStatus.GetErrorString();
  ZnxNode* root = mScene->GetRootNode();
  // Sheet is a NURBS surface, open in U and closed in V, with four control points and one layer.
  ZnxNurbs* sheet = root->FindChild("Sheet")->GetNurbs();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->GetUType(), ZnxNurbs::eOpen);
  EXPECT_EQ(sheet->GetVType(), ZnxNurbs::eClosed);
  EXPECT_EQ(sheet->GetControlPointsCount(), 4);
  EXPECT_EQ(sheet->GetLayerCount(), 1);
  // Bezier is a patch whose V direction is B-spline and closed.
  ZnxPatch* bezier = root->FindChild("Bezier")->GetPatch();
  ASSERT_TRUE(bezier);
  EXPECT_EQ(bezier->VType, ZnxPatch::eBSpline);
  EXPECT_TRUE(bezier->VClosed);

  ZnxLight* spot = root->FindChild("Spot")->GetLight();
  ASSERT_TRUE(spot);
  // The spot light keeps its file name and its front-facing volumetric flag.
  EXPECT_STREQ(spot->FileName.Get<ZnxString>().CStr(), "stars.png");
  EXPECT_TRUE(spot->DrawFrontFacingVolumetricLight.Get<bool>());
  // The Hips node ends up parented under the Spot light node.
  EXPECT_EQ(root->FindChild("Hips")->GetParent(), root->FindChild("Spot"));

  // The clip's file is gone and none is beside the scene: the texture gets the name as saved.
  ZnxFileTexture* wood = mScene->GetSourceObject<ZnxFileTexture>(0);
  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxFileTexture>(), 1);
  ASSERT_TRUE(wood);
  EXPECT_STREQ(wood->GetFileName(), "/nowhere/wood.png");

  // There are two characters. The second takes the first as its input object, and Lead's reference
  // link points at Hips.
  ASSERT_EQ(mScene->GetCharacterCount(), 2);
  ZnxCharacter* lead = mScene->GetCharacter(0);
  EXPECT_STREQ(lead->GetName(), "Lead");
  ZnxCharacterLink reference;
  ASSERT_TRUE(lead->GetLink(kZnxCharacterReferenceNode, &reference));
  EXPECT_EQ(reference.mNode, root->FindChild("Hips"));
  EXPECT_EQ(mScene->GetCharacter(1)->GetInputObject(), lead);
  ASSERT_EQ(mScene->GetControlSetPlugCount(), 1);
  EXPECT_STREQ(mScene->GetControlSetPlug(0)->GetName(), "Character_Ctrl");

  // The one bind pose has one matrix, whose row 3, column 2 entry is 6.
  ASSERT_EQ(mScene->GetPoseCount(), 1);
  ZnxPose* bind = mScene->GetPose(0);
  ASSERT_EQ(bind->GetCount(), 1);
  EXPECT_DOUBLE_EQ(bind->GetMatrix(0).Get(3, 2), 6.0);
  ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
  // The character pose carries its own scene, which dumps in the same format as the main one.
  EXPECT_EQ(DumpScene(mScene->GetCharacterPose(0)->GetPoseScene()), "RootNode\n  Inside [ZnxNull ]\n");

  // Ambient green is 0.25 and blue is 1.0.
  const ZnxColor ambient = mScene->GetGlobalLightSettings()->GetAmbientColor();
  EXPECT_DOUBLE_EQ(ambient[1], 0.25);
  EXPECT_DOUBLE_EQ(ambient[2], 1.0) << "the legacy settings' ambient is clamped";
  EXPECT_DOUBLE_EQ(mScene->GetGlobalLightSettings()->GetFogEnd(), 20.0);
  EXPECT_STREQ(mScene->GetGlobalCameraSettings()->GetDefaultCamera(), "Producer Top");
  // The time mode is the one named "30".
  EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), ZnxTime::GetTimeModeFromName("30"));
}

}  // namespace
