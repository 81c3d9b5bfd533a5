// The reader plug-in and the importer around the edges: refusals with their status, hostile
// face lists, archives without objects, the key schedule of samplings without a usable step,
// a second UV set of a name, and the cache object's file setters.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/alembic/archive/abc_test_bytes.h"
#include "sdk/formats/alembic/znx_alembic_importer.h"
#include "sdk/formats/alembic/znx_alembic_mesh_converter.h"
#include "sdk/formats/alembic/znx_alembic_reader.h"
#include "sdk/formats/alembic/znx_alembic_test_support.h"
#include "sdk/formats/alembic/znx_alembic_transform_converter.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_cache.h"

namespace {

// Import, mStatus, mScene and mManager come from AlembicSceneTest; mFolder holds the files the
// tests write.
class AlembicReaderTest : public AlembicSceneTest<> {
 protected:
  // A sound archive without objects.
  std::string EmptyArchive() {
    OgawaTestBytes b;
    const uint64_t top = b.Group({0, b.Data(std::string(32, '\0'))});
    // Returns the path of the written file, so the archive's name becomes "empty.abc".
    return mFolder.WriteFile("empty.abc", b.Finish(b.Root(top)));
  }

  ZnxTestFolder mFolder;
};

TEST_F(AlembicReaderTest, RefusalsSayWhy) {
  ALEMBIC_NEED_FIXTURES();
  EXPECT_FALSE(Import(AlembicFixture("hdf5_signature.abc")));
  EXPECT_EQ(mStatus, "Alembic archives in HDF5 form cannot be read by this version");
  EXPECT_FALSE(Import(mFolder.WriteFile("text.abc", "not an archive at all")));
  EXPECT_EQ(mStatus, "not an Alembic archive");
  // The failed imports added no node to the scene.
  EXPECT_EQ(mScene->GetNodeCount(), 1);
}

TEST_F(AlembicReaderTest, ThePlugInsOwnCalls) {
  ALEMBIC_NEED_FIXTURES();
  ZnxStatus first, second;
  ZnxAlembicReader reader(mManager, 0, &first);
  // A second reader with its own status shows that an error set through one reader's status stays
  // out of the other's.
  ZnxAlembicReader other(mManager, 0, &second);
  EXPECT_FALSE(reader.FileOpen(""));
  EXPECT_FALSE(reader.FileOpen(AlembicFixture("hdf5_signature.abc").c_str()));
  EXPECT_TRUE(first.Error());
  EXPECT_FALSE(second.Error()) << "each reader has a status of its own";
  EXPECT_FALSE(reader.Read(nullptr));
  // The null-document message replaces the HDF5 message that the failed open had set in the same
  // status.
  EXPECT_STREQ(first.GetErrorString(), "Invalid document handle");

  ASSERT_TRUE(other.FileOpen(AlembicFixture("cube.abc").c_str()));
  EXPECT_TRUE(other.IsFileOpen());
  int32_t major = 0, minor = -1, revision = -1;
  EXPECT_TRUE(other.ReportFileVersion(major, minor, revision));
  // Packs the version as 1*100 + 0*10 + 0 = 100.
  EXPECT_EQ(major * 100 + minor * 10 + revision, 100);
  // A non-scene document is refused without closing the reader, so the next Read on mScene still
  // succeeds.
  EXPECT_FALSE(other.Read(ZnxDocument::Create(mManager, "not a scene")));
  EXPECT_TRUE(other.Read(mScene));
  EXPECT_TRUE(other.FileClose());
  EXPECT_FALSE(other.IsFileOpen());
  // A second close still succeeds once the importer is already gone.
  EXPECT_TRUE(other.FileClose());
  EXPECT_FALSE(other.FileOpen(AlembicFixture("cube.abc").c_str())) << "a closed reader opens nothing more";
  EXPECT_FALSE(other.Read(mScene));
}

TEST_F(AlembicReaderTest, AnImporterThatIsNotOpenMakesNothing) {
  ZnxAlembicImporter importer;
  EXPECT_FALSE(importer.Open(nullptr));
  // A file whose whole content is that word is still no archive.
  EXPECT_FALSE(importer.Open(mFolder.WriteFile("x.abc", "Ogawa").c_str()));
  const int32_t objects = mManager->GetObjectCount();
  EXPECT_FALSE(importer.Read(mScene));
  EXPECT_FALSE(importer.Read(nullptr));
  // A read on an importer that is not open creates no object at all.
  EXPECT_EQ(mManager->GetObjectCount(), objects);
}

TEST_F(AlembicReaderTest, AnArchiveWithoutObjectsHasAnEmptyTake) {
  ASSERT_TRUE(Import(EmptyArchive())) << mStatus;
  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxAnimStack>(), 1);
  const ZnxAnimStack* stack = mScene->GetSourceObject<ZnxAnimStack>(0);
  // The take is named after the archive file and spans 0 to 0 when nothing is sampled.
  EXPECT_STREQ(stack->GetName(), "empty.abc");
  EXPECT_EQ(stack->GetLocalTimeSpan().GetStart().Get(), 0);
  EXPECT_EQ(stack->GetLocalTimeSpan().GetStop().Get(), 0);
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxCache>(), 0);
}

TEST_F(AlembicReaderTest, AnotherArchiveNeedsAnotherImporter) {
  ALEMBIC_NEED_FIXTURES();
  ZnxAlembicImporter importer;
  ASSERT_TRUE(importer.Open(AlembicFixture("cube.abc").c_str()));
  // Open on an importer that is already open fails and leaves the first archive open.
  EXPECT_FALSE(importer.Open(EmptyArchive().c_str()));
  EXPECT_TRUE(importer.IsOpen());
}

// Face lists that count past their indices, name no point or count below zero make no mesh;
// faces of no corner are left out and one-corner faces kept.
TEST_F(AlembicReaderTest, HostileFaceListsMakeNoMesh) {
  ALEMBIC_NEED_FIXTURES();
  // The import as a whole succeeds: bad objects still get their nodes, and only their meshes are
  // missing; -1 stands for no mesh.
  ASSERT_TRUE(Import(AlembicFixture("bad_topology.abc"))) << mStatus;
  const struct {
    const char* name;
    int32_t polygons;
  } cases[] = {{"count_zero", 2},         {"count_one", 2},        {"count_negative", -1},
               {"index_out_of_range", -1}, {"index_negative", -1}, {"counts_past_indices", -1},
               {"count_overflows_32_bits", -1}, {"no_faces", -1}};
  for (const auto& c : cases) {
    ZnxNode* node = mScene->FindNodeByName(ZnxString(c.name));
    ASSERT_NE(node, nullptr) << c.name;
    ZnxMesh* mesh = node->GetMesh();
    EXPECT_EQ(mesh ? mesh->GetPolygonCount() : -1, c.polygons) << c.name;
  }
  // The one-corner face is kept as a polygon of size 1.
  EXPECT_EQ(mScene->FindNodeByName(ZnxString("count_one"))->GetMesh()->GetPolygonSize(0), 1);
}

TEST(AlembicKeyTimesTest, SamplingsWithoutAUsableStepKeyTheirSampleTimes) {
  const int64_t second = ZnxTime::kOneSecond;
  const Abc::TimeSampling perFrame(1.0 / 24.0, {0.0});
  const Abc::TimeSampling tiny(1e-12, {0.0});
  const Abc::TimeSampling nan(NAN, {0.0});
  const Abc::TimeSampling backwards(-0.5, {0.0});
  const Abc::TimeSampling acyclic(Abc::TimeSampling::kAcyclicTimePerCycle, {0.0, 0.1, 0.35, 1.0});
  const struct {
    const char* what;
    const Abc::TimeSampling* sampling;
    int64_t start, end;
    uint64_t samples;
    int64_t limit;
    size_t keys;
    int64_t last;
  } cases[] = {
      {"a second at 24 a second", &perFrame, 0, second, 24, 1000, 25, second},
      {"the limit", &perFrame, 0, second, 24, 10, 10, 9 * second / 24},
      {"start after end", &perFrame, second, 0, 24, 1000, 0, 0},
      {"a step under a tick", &tiny, 0, 1, 3, 1000, 1, 0},
      {"no number", &nan, 0, second, 3, 1000, 1, 0},
      {"backwards", &backwards, 0, second, 3, 1000, 1, 0},
      {"acyclic", &acyclic, 0, second, 4, 1000, 4, second},
      {"acyclic, cut by the span", &acyclic, 0, second / 2, 4, 1000, 3, ZnxTime::kOneSecond * 35 / 100},
      {"acyclic, a huge count", &acyclic, 0, second, uint64_t(1) << 40, 1000, 4, second},
      {"an endless span", &perFrame, 0, ZnxTime::kInfinite, 2, 50, 50, 49 * second / 24},
  };
  for (const auto& c : cases) {
    const std::vector<ZnxTime> keys =
        ZnxAlembicTransformConverter::KeyTimes(ZnxTime(c.start), ZnxTime(c.end), *c.sampling, c.samples, c.limit);
    ASSERT_EQ(keys.size(), c.keys) << c.what;
    if (!keys.empty()) {
      // A tolerance of one tick allows for rounding fractional seconds to ticks.
      EXPECT_NEAR(double(keys.back().Get()), double(c.last), 1.0) << c.what;
    }
  }
}

TEST_F(AlembicReaderTest, ASecondUVSetOfANameIsNotMade) {
  ALEMBIC_NEED_FIXTURES();
  const Abc::IArchive archive = Abc::IArchive::Open(AlembicFixture("uv.abc").c_str());
  const Abc::IObject object(archive.getTop(), "uv_indexed");
  ZnxAlembicMeshConverter converter;
  ZnxMesh* mesh = converter.ConvertPolyMesh(object, mScene, 0.0);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetElementUVCount(0), 1);
  ZnxAlembicMeshConverter::Winding winding;
  // Six reversed flags and an empty faces list are given; the UV set already made from the same
  // parameter gives the name that is not made twice.
  winding.reversed.assign(6, 1);
  const Abc::IPolyMesh schema(archive.getTop(), "uv_indexed");
  converter.SetUVs(0.0, mesh, schema.getSchema().getUVsParam(), 14, winding);
  EXPECT_EQ(mesh->GetElementUVCount(0), 1);
  // Not a poly mesh: nothing made, nothing left behind.
  const int32_t objects = mManager->GetObjectCount();
  // The archive's top object is not a poly mesh, so null comes back and the object count is
  // unchanged.
  EXPECT_EQ(converter.ConvertPolyMesh(archive.getTop(), mScene, 0.0), nullptr);
  EXPECT_EQ(mManager->GetObjectCount(), objects);
}

TEST_F(AlembicReaderTest, TheCacheObjectTakesItsFileAndFormat) {
  ZnxCache* cache = ZnxCache::Create(mScene, "cache");
  // The status starts out as an error so that the checks show the setter clears it.
  ZnxStatus status(ZnxStatus::UnknownError);
  EXPECT_TRUE(cache->SetCacheFileFormat(ZnxCache::eAlembic, &status));
  EXPECT_FALSE(status.Error());
  // The Alembic format is stored as the value 3 in CacheFileType.
  EXPECT_EQ(cache->CacheFileType.Get<int32_t>(), 3);
  status.SetCode(ZnxStatus::UnknownError);
  cache->SetCacheFileName("walk.abc", "/scenes/walk.abc", &status);
  EXPECT_FALSE(status.Error());
  // The relative and absolute names are stored as given, in two separate properties.
  EXPECT_EQ(cache->CacheFileName.Get<ZnxString>(), ZnxString("walk.abc"));
  EXPECT_EQ(cache->CacheAbsoluteFileName.Get<ZnxString>(), ZnxString("/scenes/walk.abc"));
}

TEST_F(AlembicReaderTest, TheImportedCacheNamesTheArchive) {
  ALEMBIC_NEED_FIXTURES();
  ASSERT_TRUE(Import(AlembicFixture("cube_deform.abc"))) << mStatus;
  ASSERT_EQ(mScene->GetSourceObjectCount<ZnxCache>(), 1);
  const ZnxCache* cache = mScene->GetSourceObject<ZnxCache>(0);
  // The imported cache keeps the bare file name, and the full path that was opened as its absolute
  // name.
  EXPECT_EQ(cache->CacheFileName.Get<ZnxString>(), ZnxString("cube_deform.abc"));
  EXPECT_EQ(cache->CacheAbsoluteFileName.Get<ZnxString>(), ZnxString(AlembicFixture("cube_deform.abc").c_str()));
}

}  // namespace
