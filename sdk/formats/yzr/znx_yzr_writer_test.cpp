// The YZR writer through the exporter: names, meshes, lights, cameras and the file's safety,
// checked in the records the toolkit reads back from the written file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"
#include "sdk/formats/yzr/znx_yzr_writer_test_support.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"

namespace {

using namespace yzr_writer_test;

// The names of a kind of object, by the toolkit's getters.
std::vector<std::string> MeshNames(YzrDatabase* db) {
  // A mesh the getter does not return is listed as "?", so the list keeps one entry per index and
  // the order can be compared.
  std::vector<std::string> names;
  for (int32_t i = 0; i < YzrGetMeshCount(db); ++i) {
    YzrMesh* mesh = nullptr;
    YzrGetMeshByIndex(db, i, &mesh);
    names.push_back(mesh ? mesh->name : "?");
    YzrReleaseMesh(&mesh);
  }
  return names;
}

// An object node with an instance name is listed as name.instance: node Cube with instance A gives
// "Cube.A".
std::vector<std::string> ObjectNodeNames(YzrDatabase* db) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < YzrGetObjectNodeCount(db); ++i) {
    YzrObjectMotion* motion = nullptr;
    YzrGetObjectMotionByIndex(db, i, &motion);
    std::string name = motion ? motion->node.name : "?";
    if (motion && motion->instanceName[0]) name += std::string(".") + motion->instanceName;
    names.push_back(name);
    YzrReleaseObjectMotion(&motion);
  }
  return names;
}

ZnxMesh* Triangle(ZnxManager* manager) {
  return MakeMesh(manager, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}});
}

using YzrWriterNames = YzrWriterTest;

// Repeats get counters, long names are cut, and "::" prefixes and dots are changed. With
// ReferenceNode off, no RootNode dummy joins the object nodes, so mesh names and object node names
// match one for one.
TEST_F(YzrWriterNames, NamesAreCutToTheirFieldsAndMadeUnique) {
  for (const char* name : {"Cube", "Cube", "Cube", "LongNodeName", "LongNodeName", "LongNodeName", "LongNodeName",
                           "Scene::Wheel", "Box.001"}) {
    AddNode(name, Triangle(mManager));
  }
  ASSERT_TRUE(Export("scene.yzr", {{"ReferenceNode", false}})) << mStatusText;
  YzrDatabase* db = Open();
  ASSERT_NE(db, nullptr);
  // The first LongNodeName is cut to "LongNodeNa", and the next three come out as "LongNod",
  // "LongNod1" and "LongNod2". "Scene::Wheel" loses its prefix, and "Box.001" has its dot turned
  // to an underscore.
  const std::vector<std::string> expected = {"Cube",    "Cube1",   "Cube2",    "LongNodeNa", "LongNod",
                                             "LongNod1", "LongNod2", "Wheel", "Box_001"};
  EXPECT_EQ(MeshNames(db), expected);
  EXPECT_EQ(ObjectNodeNames(db), expected);
}

TEST(YzrNameLimiterTest, CountersNeverRepeatANameAndFitTheLimit) {
  // MakeUniqueName returns true only when it added a counter. The names it has seen are remembered
  // across calls until Clear.
  ZnxYzrNameLimiter limiter;
  const struct {
    const char* in;
    int32_t limit;
    const char* out;
    bool counted;
  } cases[] = {{"Cube", 10, "Cube", false},          {"Cube1", 10, "Cube1", false},
               {"Cube", 10, "Cube2", true},          {"ABCDEFGHIJ", 10, "ABCDEFGHIJ", false},
               {"ABCDEFGHIJ", 10, "ABCDEFGHI1", true}, {"a::b::c", 10, "b::c", false},
               {"Material", 15, "Material", false},  {"Material", 15, "Material1", true}};
  // Cube1 is taken first, so the second Cube skips it and becomes Cube2. A repeated 10-character
  // name loses its last letter to fit the 1, and "a::b::c" drops only its first prefix.
  for (const auto& c : cases) {
    ZnxString name(c.in);
    EXPECT_EQ(limiter.MakeUniqueName(name, c.limit), c.counted) << c.in;
    EXPECT_STREQ(name.CStr(), c.out) << c.in;
  }
  ZnxObjectName object("Cube");
  // Rename goes through the same remembered names, so a fourth Cube gets Cube3.
  EXPECT_TRUE(limiter.Rename(object));
  EXPECT_STREQ(object.GetCurrentName(), "Cube3");
  // After Clear, Cube is new again and gets no counter.
  limiter.Clear();
  ZnxString again("Cube");
  EXPECT_FALSE(limiter.MakeUniqueName(again, 10));
}

using YzrWriterMeshes = YzrWriterTest;

TEST_F(YzrWriterMeshes, PolygonsBecomeStripTrianglesWithFaceFlags) {
  // The quad splits into (0, 1, 2) and (2, 3, 0), each with flags 7. The seven-sided polygon gives
  // five triangles in the order listed: seven points minus two.
  AddNode("Quad", MakeMesh(mManager, {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2, 3}}));
  std::vector<ZnxVector4> ring;
  for (int32_t i = 0; i < 7; ++i) ring.push_back(ZnxVector4(std::cos(i), std::sin(i), 0, 1));
  AddNode("Seven", MakeMesh(mManager, ring, {{0, 1, 2, 3, 4, 5, 6}}));
  ASSERT_TRUE(Export()) << mStatusText;
  YzrDatabase* db = Open();
  ASSERT_NE(db, nullptr);
  YzrMesh* mesh = nullptr;
  YzrGetMeshByName(db, "Quad", &mesh);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->faceCount, 2);
  const uint16_t quad[2][4] = {{0, 1, 2, 7}, {2, 3, 0, 7}};
  for (int32_t f = 0; f < 2; ++f) {
    EXPECT_EQ(mesh->faces[f].v1, quad[f][0]);
    EXPECT_EQ(mesh->faces[f].v2, quad[f][1]);
    EXPECT_EQ(mesh->faces[f].v3, quad[f][2]);
    EXPECT_EQ(mesh->faces[f].flags, quad[f][3]);
  }
  YzrGetMeshByName(db, "Seven", &mesh);
  ASSERT_EQ(mesh->faceCount, 5);
  const uint16_t seven[5][3] = {{0, 1, 2}, {2, 3, 0}, {0, 3, 6}, {3, 4, 6}, {6, 4, 5}};
  for (int32_t f = 0; f < 5; ++f) {
    EXPECT_EQ(mesh->faces[f].v1, seven[f][0]) << f;
    EXPECT_EQ(mesh->faces[f].v2, seven[f][1]) << f;
    EXPECT_EQ(mesh->faces[f].v3, seven[f][2]) << f;
  }
  // fast is 1, and there is one vertex flag and one texture vertex per point, 7 each.
  EXPECT_EQ(mesh->fast, 1);
  EXPECT_EQ(mesh->vertexFlagCount, 7);
  EXPECT_EQ(mesh->texVertexCount, 7);
  YzrReleaseMesh(&mesh);
}

TEST_F(YzrWriterMeshes, FlatFacesGetGroupsOfTheirOwnAndSmoothOnesShareOne) {
  AddNode("Flat", FlatCube(mManager));
  std::vector<ZnxVector4> corners, averaged;
  for (int32_t i = 0; i < 8; ++i) {
    // Corner i takes X, Y and Z from bits 0, 1 and 2 of i: i = 5 gives (0.5, -0.5, 0.5).
    const ZnxVector4 p((i & 1) - 0.5, ((i >> 1) & 1) - 0.5, ((i >> 2) & 1) - 0.5, 1);
    corners.push_back(p);
    // Every corner lies sqrt(0.75), about 0.866, from the centre, so dividing by it gives the unit
    // normal pointing out through that corner.
    const double length = std::sqrt(3 * 0.25);
    averaged.push_back(ZnxVector4(p[0] / length, p[1] / length, p[2] / length, 0));
  }
  AddNode("Smooth", MakeMesh(mManager, corners,
                             {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}},
                             averaged));
  ASSERT_TRUE(Export()) << mStatusText;
  YzrDatabase* db = Open();
  ASSERT_NE(db, nullptr);
  YzrMesh* mesh = nullptr;
  YzrGetMeshByName(db, "Flat", &mesh);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->faceCount, 12);
  // Each of the flat cube's 12 triangles gets a group of its own, bit 2 + 2f: triangle 0 gets 4,
  // triangle 1 gets 16, and triangle 11 gets 1 << 24.
  for (int32_t f = 0; f < 12; ++f) EXPECT_EQ(mesh->smoothingGroups[f], 1u << (2 + 2 * f)) << f;
  YzrGetMeshByName(db, "Smooth", &mesh);
  ASSERT_EQ(mesh->faceCount, 12);
  // The averaged corner normals put all 12 triangles in the one group, 1.
  for (int32_t f = 0; f < 12; ++f) EXPECT_EQ(mesh->smoothingGroups[f], 1u) << f;
  YzrReleaseMesh(&mesh);
}

// A face is flat when its corners' normals are its unit normal within 1e-6 per axis, whatever
// its size; a degenerate face has the zero normal.
TEST_F(YzrWriterMeshes, TheFlatTestKeepsItsToleranceAtAnySize) {
  // An X error of 5e-7 stays flat (group 4), while 2e-6 does not (group 1). An error of 9e-7 stays
  // flat at sizes 1e6 and 1e-6, so the tolerance does not scale with size. A reversed normal or
  // one of length 2 is not flat, and the zero-size face with zero normals is.
  struct Case {
    const char* name;
    double size, dx, nz;
    uint32_t group;
  } cases[] = {{"Inside", 1.0, 5e-7, 1.0, 4u},      {"Outside", 1.0, 2e-6, 1.0, 1u}, {"Huge", 1e6, 9e-7, 1.0, 4u},
               {"Tiny", 1e-6, 9e-7, 1.0, 4u},       {"Reversed", 1.0, 0.0, -1.0, 1u}, {"Longer", 1.0, 0.0, 2.0, 1u},
               {"Zero", 0.0, 0.0, 0.0, 4u}};
  for (const Case& c : cases) {
    // Face normal (c - b) x (a - b) of a = 0, b = x, c = y: +Z.
    const std::vector<ZnxVector4> points = {{0, 0, 0, 1}, {c.size, 0, 0, 1}, {0, c.size, 0, 1}};
    const ZnxVector4 normal(c.dx, 0, c.nz, 0);
    AddNode(c.name, MakeMesh(mManager, points, {{0, 1, 2}}, {normal, normal, normal}));
  }
  ASSERT_TRUE(Export()) << mStatusText;
  YzrDatabase* db = Open();
  ASSERT_NE(db, nullptr);
  for (const Case& c : cases) {
    YzrMesh* mesh = nullptr;
    YzrGetMeshByName(db, c.name, &mesh);
    ASSERT_NE(mesh, nullptr) << c.name;
    ASSERT_EQ(mesh->faceCount, 1) << c.name;
    EXPECT_EQ(mesh->smoothingGroups[0], c.group) << c.name;
    YzrReleaseMesh(&mesh);
  }
}

TEST_F(YzrWriterMeshes, PointsGoThroughTheNodeAndTurnZUp) {
  ZnxNode* node = AddNode("Moved", Triangle(mManager));
  node->LclTranslation.Set(ZnxVector3(1, 2, 3));
  node->LclRotation.Set(ZnxVector3(0, 90, 0));
  node->LclScaling.Set(ZnxVector3(2, 2, 2));
  ASSERT_TRUE(Export()) << mStatusText;
  YzrDatabase* db = Open();
  ASSERT_NE(db, nullptr);
  YzrMesh* mesh = nullptr;
  YzrGetMeshByName(db, "Moved", &mesh);
  ASSERT_NE(mesh, nullptr);
  // Elements 9 to 11 of the local matrix hold the translation Z-up: (1, 2, 3) becomes (1, -3, 2).
  EXPECT_NEAR(mesh->localMatrix[9], 1.0f, 1e-6);
  EXPECT_NEAR(mesh->localMatrix[10], -3.0f, 1e-6);
  EXPECT_NEAR(mesh->localMatrix[11], 2.0f, 1e-6);
  // Point (1, 0, 0): scaled to 2, turned about Y to (0, 0, -2), moved to (1, 2, 1); Z-up (1, -1, 2).
  EXPECT_NEAR(mesh->vertices[1].x, 1.0f, 1e-5);
  EXPECT_NEAR(mesh->vertices[1].y, -1.0f, 1e-5);
  EXPECT_NEAR(mesh->vertices[1].z, 2.0f, 1e-5);
  YzrReleaseMesh(&mesh);
}

}  // namespace
