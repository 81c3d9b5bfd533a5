#include "viewer/vertex_cache_display_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "viewer/mesh_display_object.h"
#include "viewer/vertex_format.h"
#include "viewer/viewer_test_support.h"
#include "platform/machine_skip_test_support.h"

namespace {

using viewer_test::TestCore;

// ZnxTime of VC time 250 (one frame at 24 frames a second).
const ZnxTime kSecondFrame(250 * (46186158000 / 6000));

class VertexCacheDisplayObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mCore.StartGraphics());
    mScene = ZnxScene::Create(mCore.GetManager(), "scene");
  }
  void TearDown() override { DestroyDisplayObjects(mScene); }

  // Two triangles over the unit square; its generated normals are by polygon vertex.
  ZnxMesh* Square() {
    ZnxNode* node = ZnxNode::Create(mScene, "node");
    ZnxMesh* mesh = ZnxMesh::Create(mScene, "mesh");
    mesh->InitControlPoints(4);
    const ZnxVector4 points[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    for (int32_t i = 0; i < 4; ++i) mesh->SetControlPointAt(points[i], i);
    for (const auto& triangle : {std::vector<int32_t>{0, 1, 2}, std::vector<int32_t>{0, 2, 3}}) {
      mesh->BeginPolygon();
      for (int32_t c : triangle) mesh->AddPolygon(c);
      mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    mScene->GetRootNode()->AddChild(node);
    return mesh;
  }

  // A VC cache of one float-vector channel "nrm" (interpretation "normal"), frames 0 and 1,
  // count vectors each: vector n of frame f is (n, f, 1).
  std::string WriteNormals(const char* name, uint32_t count) {
    const std::string path = mFolder.Sub(name);
    ZnxCache* writer = ZnxCache::Create(mScene, "writer");
    writer->SetCacheFileFormat(ZnxCache::eVC);
    writer->SetCacheFileName(path.c_str(), path.c_str());
    EXPECT_TRUE(writer->OpenFileForWrite(ZnxCache::eOneFile, 24.0, "nrm", ZnxCache::eVcc, 6, "normal"));
    for (int f = 0; f < 2; ++f) {
      std::vector<float> values;
      for (uint32_t n = 0; n < count; ++n) values.insert(values.end(), {float(n), float(f), 1.0f});
      EXPECT_TRUE(writer->Write(0, f ? kSecondFrame : ZnxTime(0), values.data(), count));
    }
    EXPECT_TRUE(writer->CloseFile());
    writer->Destroy();
    return path;
  }

  ZnxVertexCacheDeformer* Deform(ZnxMesh* mesh, const std::string& relative, const std::string& absolute) {
    ZnxCache* cache = ZnxCache::Create(mScene, "cache");
    cache->SetCacheFileFormat(ZnxCache::eVC);
    cache->SetCacheFileName(relative.c_str(), absolute.c_str());
    ZnxVertexCacheDeformer* deformer = ZnxVertexCacheDeformer::Create(mScene, "deformer");
    deformer->ChannelName.Set(ZnxString("nrm"));
    deformer->SetCache(cache);
    mesh->AddDeformer(deformer);
    return deformer;
  }

  TestCore mCore;
  ZnxScene* mScene = nullptr;
  ZnxTestFolder mFolder;
};

// A channel of normals by polygon vertex: the deformer takes the channel type the cache
// names, and each update writes the frame's normals into the deformable copy, corner by corner.
TEST_F(VertexCacheDisplayObjectTest, NormalsByPolygonVertexFollowTheCache) {
  ZnxMesh* mesh = Square();
  ZnxVertexCacheDeformer* deformer = Deform(mesh, "normals.xml", WriteNormals("normals.xml", 6));
  MeshDisplayObject display(mesh, &mCore);
  ASSERT_TRUE(display.IsValid());
  EXPECT_EQ(deformer->ChannelType.Get<int32_t>(), 1);
  EXPECT_TRUE(deformer->Active.Get<bool>());
  EXPECT_TRUE(display.NeedsDeformableCopy());
  EXPECT_FALSE(display.IsIndexed());
  auto* cache = dynamic_cast<VertexCacheDisplayObject*>(FindDisplayObject(deformer));
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetTargetElement().semantic, kSemanticNormal);
  EXPECT_FALSE(cache->IsByControlPoint());
  ASSERT_EQ(cache->GetCornerCount(), 6);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(cache->GetCornerTable()[k], k);

  ASSERT_TRUE(display.Update(kSecondFrame));
  VertexData* copy = display.GetVertexData(true);
  ASSERT_NE(copy, display.GetVertexData(false));
  for (uint32_t k = 0; k < 6; ++k) {
    const float* normal = copy->GetElement(k, kSemanticNormal, 0);
    EXPECT_EQ(normal[0], float(k));
    EXPECT_EQ(normal[1], 1.0f);
    EXPECT_EQ(normal[2], 1.0f);
    // The positions are the mesh's own.
    EXPECT_EQ(copy->GetElement(k, kSemanticPosition, 0)[2], 0.0f);
  }
}

// A normal channel whose count matches no mapping of the mesh switches its deformer off; the
// mesh is drawn undeformed by it.
TEST_F(VertexCacheDisplayObjectTest, ANonPositionChannelOfTheWrongCountIsSwitchedOff) {
  ZnxMesh* mesh = Square();
  ZnxVertexCacheDeformer* deformer = Deform(mesh, "five.xml", WriteNormals("five.xml", 5));
  MeshDisplayObject display(mesh, &mCore);
  EXPECT_TRUE(display.IsValid());
  EXPECT_FALSE(deformer->Active.Get<bool>());
  EXPECT_TRUE(display.Update(kSecondFrame));
  const float* normal = display.GetVertexData(true)->GetElement(0, kSemanticNormal, 0);
  EXPECT_EQ(normal[2], 1.0f);
  EXPECT_EQ(normal[0], 0.0f);
}

// A cache found under none of its names: the names tried last (the temporary folder) stay set
// and the deformer is left out of the drawing.
TEST_F(VertexCacheDisplayObjectTest, ACacheFoundNowhereIsLeftOut) {
  ZnxMesh* mesh = Square();
  ZnxVertexCacheDeformer* deformer = Deform(mesh, "caches/gone.xml", "/no/such/folder/gone.xml");
  MeshDisplayObject display(mesh, &mCore);
  EXPECT_TRUE(display.IsValid());
  EXPECT_FALSE(display.NeedsDeformableCopy());
  EXPECT_EQ(FindDisplayObject(deformer), nullptr);
  ZnxString relative, absolute;
  deformer->GetCache()->GetCacheFileName(relative, absolute);
  const ZnxString temp = ZnxPathUtils::GetTempFolder();
  EXPECT_STREQ(relative.CStr(), ZnxPathUtils::Bind(temp.CStr(), "caches/gone.xml").CStr());
  EXPECT_STREQ(absolute.CStr(), ZnxPathUtils::Bind(temp.CStr(), "gone.xml").CStr());
  EXPECT_TRUE(display.Update(kSecondFrame));
}

// Cache names from a scene reach only the plain-file open: names that a pipe or a
// transport prefix would run, and a data file in the compress format, played with deformations
// on, start no process and make no file. Run in a child under strace: the only program started
// is the test itself.
TEST_F(VertexCacheDisplayObjectTest, HostileCacheNamesStartNothing) {
  if (const char* child = std::getenv("VERTEX_CACHE_HOSTILE_CHILD")) {
    const std::string folder = child;
    ZnxMesh* mesh = Square();
    for (const std::string& name : {"|touch " + folder + "/pwned", "evil:touch " + folder + "/pwned",
                                    "pipe:touch " + folder + "/pwned", folder + "/compressed.xml"}) {
      for (const ZnxCache::EFileFormat format : {ZnxCache::ePC2, ZnxCache::eVC}) {
        ZnxVertexCacheDeformer* deformer = Deform(mesh, name, name);
        deformer->GetCache()->SetCacheFileFormat(format);
      }
    }
    MeshDisplayObject display(mesh, &mCore);
    for (int f = 0; f < 3; ++f) display.Update(ZnxTime(f * kSecondFrame.Get()));
    return;
  }
  mFolder.WriteFile("compressed.xml",
                    "<?xml version=\"1.0\"?>\n<Quarnell_Cache_File>\n  <cacheType Type=\"OneFile\" Format=\"vcc\"/>\n"
                    "  <time Range=\"0-250\"/>\n  <cacheTimePerFrame TimePerFrame=\"250\"/>\n"
                    "  <cacheVersion Version=\"2.0\"/>\n  <Channels>\n    <channel0 ChannelName=\"nrm\" "
                    "ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"Points\" SamplingType=\"Regular\" "
                    "SamplingRate=\"250\" StartTime=\"0\" EndTime=\"250\"/>\n  </Channels>\n</Quarnell_Cache_File>\n");
  mFolder.WriteFile("compressed.vc", std::string("\x1F\x9D\x90" "abc", 6));
  std::string trace;
  const int started =
      ZnxCountProgramsStarted("VertexCacheDisplayObjectTest.HostileCacheNamesStartNothing", "VERTEX_CACHE_HOSTILE_CHILD",
                              mFolder.Path(), mFolder.Sub("strace.log"), trace);
  if (started < 0 && access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is needed";
  if (started < 0) GTEST_SKIP() << kMachineSkip << "strace cannot trace here";
  EXPECT_EQ(started, 1) << trace;  // the test program itself
  struct stat info;
  EXPECT_NE(stat(mFolder.Sub("pwned").c_str(), &info), 0);
  EXPECT_NE(stat(("touch " + mFolder.Sub("pwned")).c_str(), &info), 0);
}

}  // namespace
