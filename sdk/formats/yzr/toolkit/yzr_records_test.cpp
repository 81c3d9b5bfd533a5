// The records the database layer hands out: meshes, materials, lights, cameras, settings and
// key-framer motions.

#include <gtest/gtest.h>

#include <string>

#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/toolkit/yzr_toolkit_test_support.h"

namespace {

using namespace yzr_test;
using YzrRecordsTest = YzrToolkitTest;

TEST_F(YzrRecordsTest, MeshKeepsItsWholeNameAndBoundsItsSmoothingGroups) {
  // Two mesh objects: the first has three points, one texture vertex and two faces but a smoothing
  // list with only one entry, and the second has no parts at all.
  YzrDatabase* db = Load(MeshFile({MeshObject("LongMeshName", {PointArray({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
                                                               TexVerts({{0.5f, 0.25f}}),
                                                               FaceArray({{0, 1, 2}, {2, 1, 0}}, {SmoothGroup({5})})}),
                                   MeshObject("Other", {})})
                             .Bytes());
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(YzrGetMeshCount(db), 2);
  YzrMesh* mesh = nullptr;
  YzrGetMeshByIndex(db, 0, &mesh);
  ASSERT_NE(mesh, nullptr);
  ASSERT_FALSE(YzrErrorsPending());
  // The short name keeps ten characters, so "LongMeshName" (12) becomes "LongMeshNa", while
  // fullName keeps all of it.
  EXPECT_STREQ(mesh->name, "LongMeshNa");
  EXPECT_STREQ(mesh->fullName, "LongMeshName");
  EXPECT_EQ(mesh->vertexCount, 3);
  EXPECT_EQ(mesh->vertices[2].z, 9.0f);
  EXPECT_EQ(mesh->texVertexCount, 1);
  ASSERT_EQ(mesh->faceCount, 2);
  ASSERT_NE(mesh->smoothingGroups, nullptr);
  // Only one smoothing value was written for two faces; the test expects the first face to get 5
  // and the second to stay 0.
  EXPECT_EQ(mesh->smoothingGroups[0], 5u);
  EXPECT_EQ(mesh->smoothingGroups[1], 0u);
  // No mapping chunk was written, so these are the mapping defaults.
  EXPECT_EQ(mesh->useMapping, 0);
  EXPECT_EQ(mesh->mappingScale, 1.0f);
  EXPECT_EQ(mesh->materialGroups, nullptr);
  // The same record is read into again.
  YzrMesh* same = mesh;
  YzrGetMeshByName(db, "Other", &mesh);
  EXPECT_EQ(mesh, same);
  EXPECT_STREQ(mesh->fullName, "Other");
  // Reading "Other" into the reused record leaves faces null, so the arrays of the first mesh do
  // not carry over.
  EXPECT_EQ(mesh->faces, nullptr);
  YzrReleaseMesh(&mesh);

  // Builds a mesh record without a file; the test expects the texture-vertex count to follow the
  // first count, 4, when kYzrMeshTexVertices is passed.
  YzrInitMesh(&mesh, 4, 2, kYzrMeshTexVertices | kYzrMeshVertexFlags | kYzrMeshSmoothingGroups);
  EXPECT_EQ(mesh->texVertexCount, 4);
  EXPECT_EQ(mesh->faces[1].v2, 1);
  EXPECT_EQ(mesh->smoothingGroups[1], 0u);
  YzrReleaseMesh(&mesh);
}

TEST_F(YzrRecordsTest, MaterialDecodesMapsPercentagesAndSkipsUnknownParts) {
  // Each map chunk holds a 50% strength, a file name and a tiling word; only the id, the file and
  // the word vary.
  auto map = [](uint16_t id, const std::string& file, uint16_t tiling) {
    return YzrTestChunk(id).Add({IntPercent(50), Name(MAT_MAPNAME, file), YzrTestChunk(MAT_MAP_TILING).U16(tiling)});
  };
  YzrDatabase* db = Load(
      MeshFile({YzrTestChunk(MAT_ENTRY).Add(
          {Name(MAT_NAME, "Wood"), YzrTestChunk(MAT_DIFFUSE).Add(Color24(255, 128, 0)),
           YzrTestChunk(MAT_SPECULAR).Add(ColorF(0.5f, 0.5f, 0.5f)), YzrTestChunk(MAT_XPFALL).Add(IntPercent(40)),
           YzrTestChunk(MAT_XPFALLIN), YzrTestChunk(MAT_DECAL), YzrTestChunk(MAT_SUPERSMP), YzrTestChunk(MAT_WIRE),
           map(MAT_TEXMAP, "a_very_long_texture.png", 0x0011), map(MAT_TEX2MAP, "b.png", 0x00C0),
           map(MAT_OPACMAP, "c.png", 0x0001), map(MAT_BUMPMAP, "d.png", 0x0200)})})
          .Bytes());
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(YzrGetMaterialCount(db), 1);
  YzrMaterial* material = nullptr;
  YzrGetMaterialByIndex(db, 0, &material);
  ASSERT_NE(material, nullptr);
  // The decal, supersample and wire chunks are read without leaving an error pending.
  EXPECT_FALSE(YzrErrorsPending());
  EXPECT_STREQ(material->name, "Wood");
  // 24-bit colours are scaled by 1/255, so green 128 gives 128/255.
  EXPECT_NEAR(material->diffuse[1], 128.0 / 255.0, 1e-6);
  EXPECT_EQ(material->specular[0], 0.5f);
  // A 40% falloff with MAT_XPFALLIN present is expected as -0.4, and with no transparency chunk
  // the transparency stays at 0.
  EXPECT_NEAR(material->transparencyFalloff, -0.4, 1e-6);
  EXPECT_EQ(material->transparency, 0.0f);
  EXPECT_EQ(material->shading, 0);
  // fileName holds twelve characters, so "a_very_long_texture.png" is cut to "a_very_long_".
  EXPECT_STREQ(material->texture.fileName, "a_very_long_");
  EXPECT_STREQ(material->texture.fullFileName, "a_very_long_texture.png");
  EXPECT_EQ(material->texture.strength, 0.5f);
  // Each tiling word is split into tiling and tint mode: 0x0011 gives tiling 2, 0x0001 gives
  // tiling 3, 0x00C0 gives tiling 1 with tint mode 3, and 0x0200 gives tint mode 4.
  EXPECT_EQ(material->texture.tiling, 2);
  EXPECT_EQ(material->opacity.tiling, 3);
  EXPECT_EQ(material->texture2.tiling, 1);
  EXPECT_EQ(material->texture2.tintMode, 3);
  EXPECT_EQ(material->bump.tintMode, 4);
  // No scale chunk was written, so the map keeps its default u scale of 1.
  EXPECT_EQ(material->texture.uScale, 1.0f);
  YzrReleaseMaterial(&material);
}

TEST_F(YzrRecordsTest, LightsCamerasAndSettings) {
  auto camera = [](const std::string& name, float lens) {
    // The camera floats are position, target, roll and lens, followed by a ranges chunk with near
    // 2 and far 500.
    return YzrTestChunk(NAMED_OBJECT).Str(name).Add(
        YzrTestChunk(N_CAMERA).Floats({0, 0, 0, 1, 1, 1, 0, lens}).Add(YzrTestChunk(CAM_RANGES).Floats({2, 500})));
  };
  YzrDatabase* db = Load(
      MeshFile({YzrTestChunk(AMBIENT_LIGHT).Add(Color24(128, 128, 128)),
                YzrTestChunk(NAMED_OBJECT).Str("Omni").Add(YzrTestChunk(N_DIRECT_LIGHT).Floats({1, 2, 3}).Add(
                    {ColorF(1, 0, 0), Name(DL_EXCLUDE, "a"), Name(DL_EXCLUDE, "b"), Name(DL_EXCLUDE, "c")})),
                YzrTestChunk(NAMED_OBJECT).Str("Spot").Add(YzrTestChunk(N_DIRECT_LIGHT).Floats({0, 0, 0}).Add(
                    YzrTestChunk(DL_SPOTLIGHT).Floats({1, 1, 1, 30, 40}).Add(
                        YzrTestChunk(DL_LOCAL_SHADOW2).Floats({2.0f, 4.0f}).U16(1024)))),
                camera("Cam48", 48), camera("Cam0", 0)})
          .Bytes());
  ASSERT_NE(db, nullptr);
  YzrMeshSettings* settings = nullptr;
  YzrGetMeshSettings(db, &settings);
  ASSERT_NE(settings, nullptr);
  // Ambient bytes are scaled by 1/256, so 128 reads as exactly 0.5.
  EXPECT_EQ(settings->ambient[0], 0.5f);
  EXPECT_EQ(settings->masterScale, 1.0f);
  YzrReleaseMeshSettings(&settings);

  // "Omni" has no spotlight chunk and counts as an omni light; "Spot" counts only as a spot light.
  EXPECT_EQ(YzrGetOmniLightCount(db), 1);
  EXPECT_EQ(YzrGetSpotLightCount(db), 1);
  YzrLight* light = nullptr;
  YzrGetOmniLightByIndex(db, 0, &light);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->spot, nullptr);
  EXPECT_EQ(light->colour[0], 1.0f);
  // The three exclude chunks are gathered in file order.
  ASSERT_EQ(light->excludes->count, 3);
  EXPECT_STREQ(light->excludes->names[2], "c");
  // The same record is reused, and reading a spot light gives it a spot part.
  YzrGetSpotLightByIndex(db, 0, &light);
  ASSERT_NE(light->spot, nullptr);
  EXPECT_EQ(light->spot->hotspot, 30.0f);
  // DL_LOCAL_SHADOW2 carries bias 2, filter 4 and map size 1024, and its presence turns
  // localShadow on.
  EXPECT_EQ(light->spot->localShadow, 1);
  EXPECT_EQ(light->spot->localShadowMapSize, 1024);
  EXPECT_EQ(light->spot->localShadowFilter, 4.0f);
  YzrReleaseLight(&light);

  ASSERT_EQ(YzrGetCameraCount(db), 2);
  YzrCamera* cam = nullptr;
  YzrGetCameraByIndex(db, 0, &cam);
  ASSERT_NE(cam, nullptr);
  // Lens 48 gives 2400 / 48 = 50 degrees.
  EXPECT_FLOAT_EQ(cam->fieldOfView, 50.0f);
  EXPECT_EQ(cam->farRange, 500.0f);
  YzrGetCameraByIndex(db, 1, &cam);
  // A lens of 0 falls back to 45 degrees.
  EXPECT_EQ(cam->fieldOfView, 45.0f);
  YzrGetCameraByName(db, "Omni", &cam);
  // "Omni" is a named object without a camera chunk, so the reader reports ERR_WRONG_OBJECT.
  EXPECT_EQ(YzrLastError(), ERR_WRONG_OBJECT);
  YzrReleaseCamera(&cam);
}

TEST_F(YzrRecordsTest, KeyframerMotionsAndDefaults) {
  YzrObjectMotion* made = nullptr;
  // The test expects the position track to get 2 keys and rotation none, scale values to default
  // to 1, each 13-character morph slot to hold a single space, and a morph smoothing of 24.
  YzrInitObjectMotion(&made, 2, 0, 1, 3, 0);
  EXPECT_EQ(made->position.keyCount, 2u);
  EXPECT_EQ(static_cast<float*>(made->scale.values)[2], 1.0f);
  EXPECT_STREQ(static_cast<char*>(made->morph.values) + 2 * 13, " ");
  EXPECT_EQ(made->rotation.keyCount, 0u);
  EXPECT_EQ(made->morphSmoothing, 24.0f);
  YzrReleaseObjectMotion(&made);
  YzrSpotMotion* spot = nullptr;
  YzrInitSpotMotion(&spot, 0, 1, 1, 1, 0, 0);
  // A fresh spot motion starts its hotspot at 90 and its colour at 0.
  EXPECT_EQ(static_cast<float*>(spot->hotspot.values)[0], 90.0f);
  EXPECT_EQ(static_cast<float*>(spot->colour.values)[0], 0.0f);
  YzrReleaseSpotMotion(&spot);

  // Three key-framer nodes: a box with instance name "A", a pivot and a two-key position track; a
  // camera with one field-of-view key; and a spot light with no tracks.
  YzrDatabase* db = Load(
      MeshFile({}, {Node(OBJECT_NODE_TAG, 0, "Box", 0xFFFF,
                         {Name(INSTANCE_NAME, "A"), YzrTestChunk(PIVOT).Floats({1, 2, 3}),
                          Track(POS_TRACK_TAG, {{0, 0, {}, {1, 2, 3}}, {10, 1, {0.5f}, {4, 5, 6}}})}),
                    Node(CAMERA_NODE_TAG, 1, "Cam", 0xFFFF, {Track(FOV_TRACK_TAG, {{0, 0, {}, {60}}})}),
                    Node(SPOTLIGHT_NODE_TAG, 2, "Spot", 0xFFFF)})
          .Bytes());
  ASSERT_NE(db, nullptr);
  YzrObjectMotion* motion = nullptr;
  // A node with an instance name is found only as "name.instance", so "Box" alone yields nothing.
  YzrGetObjectMotionByName(db, "Box", &motion);
  EXPECT_EQ(motion, nullptr);
  YzrGetObjectMotionByName(db, "Box.A", &motion);
  ASSERT_NE(motion, nullptr);
  EXPECT_STREQ(motion->instanceName, "A");
  EXPECT_EQ(motion->pivot[1], 2.0f);
  ASSERT_EQ(motion->position.keyCount, 2u);
  EXPECT_EQ(motion->position.keys[1].tension, 0.5f);
  // Position values hold three floats per key, so index 5 is the z of the second key, 6.
  EXPECT_EQ(static_cast<float*>(motion->position.values)[5], 6.0f);
  YzrReleaseObjectMotion(&motion);

  YzrCameraMotion* camera = nullptr;
  YzrGetCameraMotionByIndex(db, 0, &camera);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->fieldOfView.keyCount, 1u);
  // No target node was written for the camera, so its target track stays empty.
  EXPECT_EQ(camera->targetPosition.keyCount, 0u);
  YzrReleaseCameraMotion(&camera);
  // A spot light without its target node is read by name but not by index.
  YzrSpotMotion* byIndex = nullptr;
  YzrGetSpotMotionByIndex(db, 0, &byIndex);
  EXPECT_EQ(byIndex, nullptr);
  YzrGetSpotMotionByName(db, "Spot", &spot);
  EXPECT_NE(spot, nullptr);
  YzrReleaseSpotMotion(&spot);

  YzrKeyframerSettings* settings = nullptr;
  // For this file the test expects the segment to be off and its end to be 30.
  YzrGetKeyframerSettings(db, &settings);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->segmentActive, 0);
  EXPECT_EQ(settings->segmentEnd, 30);
  YzrReleaseKeyframerSettings(&settings);
}

}  // namespace
