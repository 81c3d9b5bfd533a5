// Cameras, switchers, lights, textures, materials, links and shapes of version-5 files, from a
// hand-written old-layout rig and from small files written here where a version decides.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Joins the test-data directory with its v5 folder, so RigFixture("old_layout_rig.znx") names
// <dir>/v5/old_layout_rig.znx.
std::string RigFixture(const char* name) { return std::string(VISTREL_TESTDATA_DIR) + "/v5/" + name; }

// Compares only the first three components of v, never the fourth; what labels each failure so the
// three checks of one call read together.
void ExpectRigXYZ(const ZnxVector4& v, double x, double y, double z, const char* what) {
  EXPECT_DOUBLE_EQ(v[0], x) << what;
  EXPECT_DOUBLE_EQ(v[1], y) << what;
  EXPECT_DOUBLE_EQ(v[2], z) << what;
}

// Adds name lookups to LegacyV5ReaderFixture, whose ReadFile, mScene, mManager and mStatus the
// tests use. Each lookup searches the root node's children by bare name and returns null when the
// node or its attribute is missing, so every test asserts before it dereferences.
class LegacyV5AttributesTest : public LegacyV5ReaderFixture {
 protected:
  // A failed ASSERT here returns only from ReadRig; the calling test goes on and is stopped by its
  // own null checks on the nodes it looks up next.
  void ReadRig() { ASSERT_TRUE(ReadFile(RigFixture("old_layout_rig.znx"))) << mStatus.GetErrorString(); }
  ZnxNode* Node(const char* name) { return mScene->GetRootNode()->FindChild(name); }
  ZnxCamera* Camera(const char* name) {
    ZnxNode* node = Node(name);
    return node ? node->GetCamera() : nullptr;
  }
  ZnxLight* Light(const char* name) {
    ZnxNode* node = Node(name);
    return node ? node->GetLight() : nullptr;
  }
  ZnxMesh* Body() {
    ZnxNode* node = Node("Body");
    return node ? node->GetMesh() : nullptr;
  }
  // Holds the files the tests write themselves; Sub and WriteFile give the paths that ReadFile
  // then opens.
  ZnxTestFolder mFolder;
};

// The rig holds three cameras, each named by the version it was written with, which shows which
// fields each version reads.
TEST_F(LegacyV5AttributesTest, OldCamerasByTheirVersion) {
  ReadRig();
  ZnxCamera* v116 = Camera("Cam116");
  ZnxCamera* v209 = Camera("Cam209");
  ZnxCamera* v210 = Camera("Cam210");
  ASSERT_TRUE(v116 && v209 && v210);
  // The aspect as ints (116) and as doubles (209) is the same aspect.
  for (ZnxCamera* camera : {v116, v209}) {
    EXPECT_EQ(camera->GetAspectRatioMode(), 2);
    EXPECT_DOUBLE_EQ(camera->AspectWidth.Get<double>(), 640.0);
    EXPECT_DOUBLE_EQ(camera->AspectHeight.Get<double>(), 480.0);
    EXPECT_DOUBLE_EQ(camera->FieldOfView.Get<double>(), 45.0) << "Aperture below version 210";
  }
  // The default comes from a freshly created camera rather than a literal, so the check follows
  // the class default; Cam209 must keep it because it is older than 210.
  const double defaultFocal = ZnxCamera::Create(mManager, "fresh")->FocalLength.Get<double>();
  EXPECT_DOUBLE_EQ(v209->FocalLength.Get<double>(), defaultFocal) << "FocalLength is read from 210 on";
  EXPECT_DOUBLE_EQ(v210->FocalLength.Get<double>(), 35.0);
  // The second "Type" is the projection; the first made the camera.
  EXPECT_EQ(v116->CameraProjectionType.Get<int32_t>(), 1);
  EXPECT_EQ(v209->CameraProjectionType.Get<int32_t>(), 0);
  ExpectRigXYZ(v116->Position.GetDouble4(), 0, 0, 10, "position");
  // Aperture formats: empty 4, "Custom" 0, a prefixed name by its text after "::".
  EXPECT_EQ(v116->GetApertureFormat(), 4);
  EXPECT_EQ(v209->GetApertureFormat(), 0);
  EXPECT_EQ(v210->GetApertureFormat(), 3);
  // Background: by file below 200 (the clip read last wins), by media name from 200 on.
  EXPECT_STREQ(v116->GetBackgroundFileName(), "clip.avi");
  EXPECT_EQ(v116->GetBackgroundMediaName(), nullptr);
  EXPECT_EQ(v209->GetBackgroundFileName(), nullptr);
  EXPECT_STREQ(v209->GetBackgroundMediaName(), "Video::front");
  // A missing "DisplayMode" is 6: centred, keeping its ratio.
  EXPECT_FALSE(v116->GetBackPlateFitImage());
  EXPECT_TRUE(v116->GetBackPlateCenter());
  EXPECT_TRUE(v116->GetBackPlateKeepRatio());
  EXPECT_FALSE(v116->GetBackPlateCrop());
  // The lens block: "UseOverSamplingTime" 0 turns real-time DOF on; a block without it, off.
  EXPECT_TRUE(v116->UseDepthOfField.Get<bool>());
  EXPECT_EQ(v116->FocusSource.Get<int32_t>(), 2);
  EXPECT_DOUBLE_EQ(v116->FocusAngle.Get<double>(), 3.5);
  EXPECT_DOUBLE_EQ(v116->FocusDistance.Get<double>(), 4.5);
  EXPECT_TRUE(v116->UseRealTimeDOFAndAA.Get<bool>());
  EXPECT_FALSE(v210->UseRealTimeDOFAndAA.Get<bool>());
  // Missing in every layout: green audio, a unit zoom.
  ExpectRigXYZ(v210->AudioColor.GetDouble4(), 0, 1, 0, "audio colour");
  EXPECT_DOUBLE_EQ(v210->OrthoZoom.Get<double>(), 1.0);
}

// LampOld is compared with a new light's defaults rather than with constants, while LampNew
// carries values of its own.
TEST_F(LegacyV5AttributesTest, LightsAndTheSwitcher) {
  ReadRig();
  ZnxLight* old = Light("LampOld");
  ZnxLight* fresh = ZnxLight::Create(mManager, "defaults");
  ASSERT_NE(old, nullptr);
  // Type version 201 carries no values: colour and intensity keep their defaults.
  EXPECT_DOUBLE_EQ(old->Intensity.Get<double>(), fresh->Intensity.Get<double>());
  ExpectRigXYZ(old->Color.GetDouble4(), fresh->Color.GetDouble4()[0], fresh->Color.GetDouble4()[1],
            fresh->Color.GetDouble4()[2], "colour");
  // Both lamps read their type and the cast flag: the old lamp has type 1 and casts, the new one
  // has type 2 and does not.
  EXPECT_EQ(old->LightType.Get<int32_t>(), 1);
  EXPECT_TRUE(old->CastLightOnObject.Get<bool>());

  ZnxLight* spot = Light("LampNew");
  ASSERT_NE(spot, nullptr);
  // Colour, intensity, outer angle and fog each get a distinct value, so a field read into the
  // wrong property would show here.
  ExpectRigXYZ(spot->Color.GetDouble4(), 1, 0.5, 0, "colour");
  EXPECT_DOUBLE_EQ(spot->Intensity.Get<double>(), 200.0);
  EXPECT_DOUBLE_EQ(spot->OuterAngle.Get<double>(), 30.0);
  EXPECT_DOUBLE_EQ(spot->Fog.Get<double>(), 10.0);
  EXPECT_EQ(spot->LightType.Get<int32_t>(), 2);
  EXPECT_FALSE(spot->CastLightOnObject.Get<bool>());

  // The switcher keeps the default camera index 2 as read, and its two camera names as bare names
  // in slots 0 and 1.
  ZnxNode* node = Node("Switch");
  ASSERT_TRUE(node && node->GetCameraSwitcher());
  ZnxCameraSwitcher* switcher = node->GetCameraSwitcher();
  EXPECT_EQ(switcher->GetDefaultCameraIndex(), 2);
  ASSERT_EQ(switcher->GetCameraNameCount(), 2);
  EXPECT_STREQ(switcher->GetCameraName(0), "Cam116");
  EXPECT_STREQ(switcher->GetCameraName(1), "Cam209");
}

TEST_F(LegacyV5AttributesTest, OldMaterialsAndTexturesOfAGeometry) {
  ReadRig();
  ZnxMesh* mesh = Body();
  ASSERT_NE(mesh, nullptr);
  // Layer 0 of Body carries both materials in its direct array, Shiny first and Plain second.
  const ZnxLayer* layer = mesh->GetLayer(0);
  ASSERT_TRUE(layer && layer->GetMaterials());
  auto& materials = layer->GetMaterials()->GetDirectArray();
  ASSERT_EQ(materials.GetCount(), 2);
  // The assert below catches a null from either cast, so it checks the material class as well as
  // its presence.
  auto* shiny = ZnxObjectCast<ZnxSurfacePhong>(materials.GetAt(0));
  auto* plain = ZnxObjectCast<ZnxSurfacePhong>(materials.GetAt(1));
  ASSERT_TRUE(shiny && plain);
  EXPECT_STREQ(shiny->GetName(), "Shiny");
  EXPECT_STREQ(plain->GetName(), "Plain");
  for (ZnxSurfacePhong* material : {shiny, plain}) {
    EXPECT_STREQ(material->ShadingModel.Get<ZnxString>().CStr(), "phong");
  }
  ExpectRigXYZ(shiny->DiffuseColor.GetDouble4(), 0.5, 0.25, 1, "diffuse");
  EXPECT_DOUBLE_EQ(shiny->DiffuseFactor.Get<double>(), 1.0);
  // A 5.7 section keeps the shininess as written; "Alpha" 0.25 is a quarter opaque.
  EXPECT_DOUBLE_EQ(shiny->ShininessExponent.Get<double>(), 12.8);
  // Transparency is 1 − alpha, so the written 0.25 gives 0.75 with a white transparent colour;
  // reflection reads 0.5 with a white colour.
  EXPECT_DOUBLE_EQ(shiny->TransparencyFactor.Get<double>(), 0.75);
  ExpectRigXYZ(shiny->TransparentColor.GetDouble4(), 1, 1, 1, "transparent colour");
  EXPECT_DOUBLE_EQ(shiny->ReflectionFactor.Get<double>(), 0.5);
  ExpectRigXYZ(shiny->ReflectionColor.GetDouble4(), 1, 1, 1, "reflection colour");
  // Without the fields the material keeps the class defaults.
  ZnxSurfacePhong* fresh = ZnxSurfacePhong::Create(mManager, "defaults");
  EXPECT_DOUBLE_EQ(plain->TransparencyFactor.Get<double>(), fresh->TransparencyFactor.Get<double>());
  EXPECT_DOUBLE_EQ(plain->DiffuseFactor.Get<double>(), fresh->DiffuseFactor.Get<double>());

  // Two diffuse textures are expected, Wood first and Stone second, and both are asserted non-null
  // before use.
  ASSERT_EQ(mesh->GetTextureCount(0, ZnxLayerElement::eTextureDiffuse), 2);
  auto* wood = ZnxObjectCast<ZnxFileTexture>(mesh->GetTexture(0, 0, ZnxLayerElement::eTextureDiffuse));
  auto* stone = ZnxObjectCast<ZnxFileTexture>(mesh->GetTexture(1, 0, ZnxLayerElement::eTextureDiffuse));
  ASSERT_TRUE(wood && stone);
  EXPECT_STREQ(wood->GetName(), "Wood");
  EXPECT_STREQ(wood->GetMediaName().CStr(), "wood.png");
  // The texture's own translation and scaling have three components, third 0 and 1; the UV
  // translation (0.25, 0.5) and UV scaling (2, 3) below are separate pairs.
  ExpectRigXYZ(wood->Translation.GetDouble4(), 1, 2, 0, "translation");
  ExpectRigXYZ(wood->Scaling.GetDouble4(), 3, 4, 1, "scaling");
  EXPECT_DOUBLE_EQ(wood->GetUVTranslation()[0], 0.25);
  EXPECT_DOUBLE_EQ(wood->GetUVTranslation()[1], 0.5);
  EXPECT_DOUBLE_EQ(wood->GetUVScaling()[0], 2.0);
  EXPECT_DOUBLE_EQ(wood->GetUVScaling()[1], 3.0);
  // Alpha source, planar normal, texture use, wrap modes and blend mode are checked as raw integer
  // codes.
  EXPECT_EQ(wood->GetAlphaSource(), 2);
  // The four values in file order.
  EXPECT_EQ(wood->GetCroppingLeft(), 1);
  EXPECT_EQ(wood->GetCroppingTop(), 2);
  EXPECT_EQ(wood->GetCroppingRight(), 3);
  EXPECT_EQ(wood->GetCroppingBottom(), 4);
  EXPECT_EQ(wood->GetPlanarMappingNormal(), 2);
  EXPECT_TRUE(wood->GetUVSwap());
  EXPECT_EQ(wood->GetTextureTypeUse(), 2);
  EXPECT_EQ(wood->GetWrapModeU(), 1);
  EXPECT_EQ(wood->GetWrapModeV(), 0);
  EXPECT_EQ(wood->GetBlendMode(), 1);
  // Keywords are exact; alpha is clamped into 0..1.
  EXPECT_EQ(wood->GetMappingType(), 6);
  EXPECT_EQ(stone->GetMappingType(), 0);
  // Wood's alpha sits at the top of the clamp range and Stone's at the bottom; Stone's mapping
  // type and texture use stay 0.
  EXPECT_DOUBLE_EQ(wood->GetTextureAlpha(), 1.0);
  EXPECT_DOUBLE_EQ(stone->GetTextureAlpha(), 0.0);
  EXPECT_EQ(stone->GetTextureTypeUse(), 0);
}

// The links of Body build a single skin whose three clusters keep the order they were written in.
TEST_F(LegacyV5AttributesTest, LinksMakeOneSkinOfClustersInFileOrder) {
  ReadRig();
  ZnxMesh* mesh = Body();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetDeformerCount(ZnxDeformer::eSkin), 1);
  // The static_cast comes only after the count of skins was asserted to be 1.
  auto* skin = static_cast<ZnxSkin*>(mesh->GetDeformer(0, ZnxDeformer::eSkin));
  ASSERT_EQ(skin->GetClusterCount(), 3);
  ZnxCluster* a = skin->GetCluster(0);
  ZnxCluster* b = skin->GetCluster(1);
  ZnxCluster* c = skin->GetCluster(2);
  // Names without their prefix, found among the models after the read.
  EXPECT_EQ(a->GetLink(), Node("BoneA"));
  EXPECT_EQ(b->GetLink(), Node("BoneB"));
  EXPECT_EQ(c->GetLink(), Node("BoneC"));
  // Only cluster c has an associate model, BoneA, and that model feeds its associate matrix below.
  EXPECT_EQ(c->GetAssociateModel(), Node("BoneA"));
  // Cluster a is additive and b is normalized, and a carries the user-data id "id".
  EXPECT_EQ(a->GetLinkMode(), ZnxCluster::eAdditive);
  EXPECT_EQ(b->GetLinkMode(), ZnxCluster::eNormalize);
  EXPECT_STREQ(a->GetUserDataID(), "id");
  // Cluster a keeps all three of its indices with their weights: index 2 sits last and the second
  // weight is 0.25.
  ASSERT_EQ(a->GetControlPointIndicesCount(), 3);
  EXPECT_EQ(a->GetControlPointIndices()[2], 2);
  EXPECT_DOUBLE_EQ(a->GetControlPointWeights()[1], 0.25);
  // Indices without weights weigh 0, indices outside the mesh's points are dropped; weights
  // without indices are not kept.
  ASSERT_EQ(b->GetControlPointIndicesCount(), 2);
  EXPECT_EQ(b->GetControlPointIndices()[0], 3);
  EXPECT_EQ(b->GetControlPointIndices()[1], 4);
  EXPECT_DOUBLE_EQ(b->GetControlPointWeights()[0], 0.0);
  EXPECT_DOUBLE_EQ(b->GetControlPointWeights()[1], 0.0);
  // Cluster c stays in the skin with no indices at all, which is why the skin still counts three
  // clusters.
  EXPECT_EQ(c->GetControlPointIndicesCount(), 0);

  // Hand computed with column vectors: L = 2I moved by (1, 2, 3), T a move by (0, 0, -1), A a
  // move by (5, 0, 0). Only L: the transform is L; L T moves by 2 (0, 0, -1) + (1, 2, 3);
  // L A by 2 (5, 0, 0) + (1, 2, 3). Without matrices both are the identity.
  ExpectRigXYZ(a->GetTransformLinkMatrix().GetTranslation(), 1, 2, 3, "link");
  ExpectRigXYZ(a->GetTransformMatrix().GetTranslation(), 1, 2, 3, "transform = link");
  // The 2 on the diagonal shows that the whole of L, scale included, becomes the transform, not
  // just its move.
  EXPECT_DOUBLE_EQ(a->GetTransformMatrix().Get(0, 0), 2.0);
  // L T: 2·(0, 0, −1) + (1, 2, 3) = (1, 2, 1); L A: 2·(5, 0, 0) + (1, 2, 3) = (11, 2, 3).
  ExpectRigXYZ(c->GetTransformMatrix().GetTranslation(), 1, 2, 1, "L T");
  ExpectRigXYZ(c->GetTransformAssociateModelMatrix().GetTranslation(), 11, 2, 3, "L A");
  // Cluster b was written without matrices, so it has a zero move and a 1 on the diagonal of its
  // link matrix.
  ExpectRigXYZ(b->GetTransformMatrix().GetTranslation(), 0, 0, 0, "identity");
  EXPECT_DOUBLE_EQ(b->GetTransformLinkMatrix().Get(1, 1), 1.0);
}

// Each shape of Body becomes a full copy of the mesh's ten points, moved only at the indices it
// lists, and hangs under its own blend-shape channel.
TEST_F(LegacyV5AttributesTest, ShapesMoveTheirPointsOfACopy) {
  ReadRig();
  ZnxMesh* mesh = Body();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetDeformerCount(ZnxDeformer::eBlendShape), 1);
  ASSERT_EQ(mesh->GetShapeCount(), 2);
  ZnxShape* smile = mesh->GetShapeAt(0);
  ZnxShape* frown = mesh->GetShapeAt(1);
  ASSERT_TRUE(smile && frown);
  EXPECT_STREQ(smile->GetName(), "Smile");
  // Each shape holds all ten points of the mesh, not only the moved ones.
  ASSERT_EQ(smile->GetControlPointsCount(), 10);
  ASSERT_EQ(frown->GetControlPointsCount(), 10);
  for (int32_t i = 0; i < 10; ++i) {
    // Point i of the mesh is (i, 0, 0).
    double x = i;
    // z starts at 0 for every point and is raised only for frown's point 9, after smile has been
    // checked with a literal 0.
    double y = 0.0;
    double z = 0.0;
    // For smile, point 4 becomes (4.5, 0, 0) and point 7 becomes (7, 1, 0); every other i stays
    // (i, 0, 0).
    if (i == 4) x += 0.5;
    if (i == 7) y += 1.0;
    ExpectRigXYZ(smile->GetControlPoints()[i], x, y, 0.0, "smile");
    // Indices outside the points move nothing; the offsets past them are not used.
    if (i == 9) z = 1.0;
    // For frown, only point 9 moves, to (9, 0, 1); point 4, for instance, stays (4, 0, 0).
    ExpectRigXYZ(frown->GetControlPoints()[i], i, 0.0, z, "frown");
  }
  // Each target hangs at full weight on a channel of its own.
  ZnxBlendShapeChannel* channel = nullptr;
  // GetShapeAt fills channel through its second argument with the channel that holds shape 0,
  // Smile.
  mesh->GetShapeAt(0, &channel);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetTargetShapeCount(), 1);
  EXPECT_DOUBLE_EQ(channel->GetTargetShapeFullWeights()[0], 100.0);
}

// Copies the new-layout file into a temporary folder and writes clip.avi beside it, so the video's
// search for its clip has a file to find.
TEST_F(LegacyV5AttributesTest, NewLayoutObjectsOfTheirOwn) {
  // The scene in a folder of its own, with the video's clip beside it.
  std::ifstream in(RigFixture("new_layout_shading.znx"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string path = mFolder.WriteFile("scene.znx", text.str());
  // clip keeps the full path of the written clip, which the video's file name must equal below.
  const std::string clip = mFolder.WriteFile("clip.avi", "frames");
  ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();

  // A new-layout camera reads the fields both layouts share, and only those.
  ZnxCamera* lens = Camera("Lens");
  ASSERT_NE(lens, nullptr);
  ZnxCamera* fresh = ZnxCamera::Create(mManager, "defaults");
  ExpectRigXYZ(lens->Position.GetDouble4(), 1, 2, 3, "position");
  EXPECT_DOUBLE_EQ(lens->FieldOfView.Get<double>(), fresh->FieldOfView.Get<double>());
  EXPECT_DOUBLE_EQ(lens->FocalLength.Get<double>(), fresh->FocalLength.Get<double>());
  EXPECT_DOUBLE_EQ(lens->Roll.Get<double>(), 0.0);
  EXPECT_EQ(lens->GetApertureFormat(), fresh->GetApertureFormat());
  ExpectRigXYZ(lens->AudioColor.GetDouble4(), 0, 1, 0, "audio colour");

  // New-layout objects are looked up among the scene's source objects, and exactly one of each
  // class is expected.
  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxSurfacePhong>(), 1);
  ZnxSurfacePhong* matte = mScene->GetSourceObject<ZnxSurfacePhong>(0);
  EXPECT_STREQ(matte->GetName(), "Matte");
  EXPECT_STREQ(matte->ShadingModel.Get<ZnxString>().CStr(), "phong") << "stored in lower case";
  EXPECT_TRUE(matte->MultiLayer.Get<bool>());

  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxFileTexture>(), 1);
  ZnxFileTexture* oak = mScene->GetSourceObject<ZnxFileTexture>(0);
  EXPECT_STREQ(oak->GetName(), "Oak");
  // Absolute and relative file names are kept as written; the media name is "oak" without an
  // extension, unlike the old layout's "wood.png".
  EXPECT_STREQ(oak->GetFileName(), "/nowhere/oak.png");
  EXPECT_STREQ(oak->GetRelativeFileName(), "maps/oak.png");
  EXPECT_STREQ(oak->GetMediaName().CStr(), "oak");
  EXPECT_DOUBLE_EQ(oak->GetUVTranslation()[0], 0.5);
  EXPECT_EQ(oak->GetAlphaSource(), 1);
  EXPECT_EQ(oak->GetCroppingBottom(), 4);

  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxVideo>(), 1);
  ZnxVideo* video = mScene->GetSourceObject<ZnxVideo>(0);
  EXPECT_TRUE(video->GetUseMipMap());
  EXPECT_TRUE(video->GetOriginalFormat());
  EXPECT_STREQ(video->GetOriginalFilename(), "orig.avi");
  // The named file is gone: the clip beside the scene takes its place.
  EXPECT_EQ(std::string(video->GetFileName().CStr()), clip);
  EXPECT_STREQ(video->GetRelativeFileName(), "clip.avi");

  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxSkin>(), 1);
  ZnxSkin* skin = mScene->GetSourceObject<ZnxSkin>(0);
  EXPECT_TRUE(skin->GetMultiLayer());
  EXPECT_DOUBLE_EQ(skin->GetDeformAccuracy(), 25.0);
  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxCluster>(), 1);
  ZnxCluster* cluster = mScene->GetSourceObject<ZnxCluster>(0);
  // The cluster uses the total-one link mode; its first weight is 0.5 and its second is 0.
  EXPECT_EQ(cluster->GetLinkMode(), ZnxCluster::eTotalOne);
  ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
  EXPECT_DOUBLE_EQ(cluster->GetControlPointWeights()[0], 0.5);
  EXPECT_DOUBLE_EQ(cluster->GetControlPointWeights()[1], 0.0);
  // As in the old rig: L T moves by (1, 2, 1), L A by (11, 2, 3); the parent as written.
  ExpectRigXYZ(cluster->GetTransformMatrix().GetTranslation(), 1, 2, 1, "L T");
  ExpectRigXYZ(cluster->GetTransformAssociateModelMatrix().GetTranslation(), 11, 2, 3, "L A");
  // The parent matrix comes back through the out argument and keeps the written move (7, 8, 9),
  // with nothing combined into it.
  ZnxAffineMatrix parent;
  cluster->GetTransformParentMatrix(parent);
  ExpectRigXYZ(parent.GetTranslation(), 7, 8, 9, "parent");
}

// Writes the same one-triangle ball twice, with header versions 2900 and 3000, and checks that
// only the older file changes the written shininess of 12.8.
TEST_F(LegacyV5AttributesTest, ShininessOfSectionsBefore3000IsScaledBack) {
  for (int32_t version : {2900, 3000}) {
    const std::string path = mFolder.Sub("shininess" + std::to_string(version) + ".znx");
    // The body is the same for both versions; only the header version differs between the two
    // files.
    ASSERT_TRUE(WriteLegacyV5TestFile(path, {version, true, nullptr}, [](ZnxFieldStream& w) {
      WriteLegacyV5Object(w, "Model", "Model::Ball", nullptr, [&] {
        w.WriteIntField("Version", 232);
        w.BeginField("Vertices");
        // The three vertices of the triangle are (0, 0, 0), (1, 0, 0) and (0, 1, 0).
        for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) w.WriteDouble(v);
        w.EndField();
        w.BeginField("PolygonVertexIndex");
        for (int32_t v : {0, 1, -3}) w.WriteInt(v);
        w.EndField();
        // The material sits inside the model's block, and the checks below expect it as the mesh's
        // material on layer 0.
        WriteLegacyV5Object(w, "Material", "Material::Gloss", nullptr, [&] { w.WriteDoubleField("Shininess", 12.8); });
      });
    }));
    // Clearing the scene before each read stops Node("Ball") from finding the earlier file's ball
    // instead of the new one.
    mScene->Clear();
    ASSERT_TRUE(ReadFile(path)) << version << ": " << mStatus.GetErrorString();
    ZnxNode* node = Node("Ball");
    ASSERT_TRUE(node && node->GetMesh()) << version;
    const ZnxLayer* layer = node->GetMesh()->GetLayer(0);
    ASSERT_TRUE(layer && layer->GetMaterials()) << version;
    auto* gloss = ZnxObjectCast<ZnxSurfacePhong>(layer->GetMaterials()->GetDirectArray().GetAt(0));
    ASSERT_NE(gloss, nullptr);
    // Version 2900 expects 10.0, while 3000 keeps the 12.8 that was written.
    EXPECT_DOUBLE_EQ(gloss->ShininessExponent.Get<double>(), version < 3000 ? 10.0 : 12.8) << version;
  }
}

}  // namespace
