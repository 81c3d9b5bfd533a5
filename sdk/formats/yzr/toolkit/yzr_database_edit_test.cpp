// New databases, saving (lengths counted while writing, files replaced only whole), copies
// and deletes within and between databases.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_database_edit.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_nodes.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/toolkit/yzr_toolkit_test_support.h"

namespace {

using namespace yzr_test;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, which is
// also what a save that writes nothing leaves behind.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a KFDATA with the same header a new mesh database writes (compare the first test),
// followed by the given nodes, so that saved files can be matched byte for byte.
YzrTestChunk Kf(std::initializer_list<YzrTestChunk> nodes = {}) {
  return YzrTestChunk(KFDATA).Add(KfHeader(5, "", 30)).Add(nodes);
}

// The bytes a saved mesh file holds around the given MDATA and KFDATA parts.
std::string SavedMeshFile(std::initializer_list<YzrTestChunk> mdata, const YzrTestChunk& kfdata = Kf()) {
  // Expects MESH_VERSION 3 as the first child of MDATA and the given chunks after it; with no
  // chunks and the default KFDATA, this is exactly what a new mesh database saves.
  return YzrTestChunk(M3DMAGIC)
      .Add({YzrTestChunk(M3D_VERSION).U32(3), YzrTestChunk(MDATA).Add(YzrTestChunk(MESH_VERSION).U32(3)).Add(mdata),
            kfdata})
      .Bytes();
}

YzrTestChunk Version32(uint16_t id) { return YzrTestChunk(id).U32(3); }

// Adds a second loaded database in mSecond, used as the other side of the copies between
// databases, and released at each reload and at tear-down.
class YzrDatabaseEditTest : public YzrToolkitTest {
 protected:
  // Saves through a file opened for writing and closes it; the bytes now under the name.
  std::string Save(YzrDatabase* db, const std::string& name = "out.yzr") {
    const std::string path = mFolder + "/" + name;
    YzrFile* file = YzrOpenFile(path.c_str(), "wb");
    // The check does not stop the save: a null file would reach YzrSaveDatabase, which reports
    // ERR_INVALID_ARG.
    EXPECT_NE(file, nullptr);
    YzrSaveDatabase(file, db);
    // The bytes are read back only after the close, so they show what the toolkit finally left
    // under the name, not a save still in progress.
    YzrCloseFile(file);
    return ReadBytes(path);
  }

  YzrDatabase* Second(const std::string& bytes) {
    // Any database earlier returned by Second is gone after this, so callers must not keep using
    // an older pointer.
    YzrReleaseDatabase(&mSecond);
    // A name of its own each time: the toolkit hands out a file already open by its name.
    const std::string name = "second" + std::to_string(mSecondCount++) + ".yzr";
    YzrFile* file = YzrOpenFile(Write(name, bytes).c_str(), "rb");
    YzrInitDatabase(&mSecond);
    // Load errors are not checked here; the tests check for pending errors after they use the
    // database.
    YzrLoadDatabase(file, mSecond);
    return mSecond;
  }

  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder)) names.push_back(entry.path().filename());
    // Sorted so that the comparisons with fixed lists do not depend on the order of directory
    // iteration.
    std::sort(names.begin(), names.end());
    return names;
  }

  void TearDown() override {
    YzrReleaseDatabase(&mSecond);
    YzrToolkitTest::TearDown();
  }

  YzrDatabase* mSecond = nullptr;
  int32_t mSecondCount = 0;
};

TEST_F(YzrDatabaseEditTest, NewDatabasesSaveWithTheirVersionChunks) {
  YzrInitDatabase(&mDatabase);
  YzrCreateNewDatabase(mDatabase, kYzrMeshFile);
  // A failure here would make every byte comparison below meaningless.
  ASSERT_FALSE(YzrErrorsPending());
  // Every chunk was built with length 0: saving counts them.
  const std::string mesh = YzrTestChunk(M3DMAGIC)
                               .Add({Version32(M3D_VERSION), YzrTestChunk(MDATA).Add(Version32(MESH_VERSION)),
                                     YzrTestChunk(KFDATA).Add(KfHeader(5, "", 30))})
                               .Bytes();
  EXPECT_EQ(Save(mDatabase), mesh);

  // A project file has CMAGIC at the root and no M3D_VERSION, unlike the mesh file above.
  YzrCreateNewDatabase(mDatabase, kYzrProjectFile);
  EXPECT_EQ(Save(mDatabase), YzrTestChunk(CMAGIC)
                                 .Add({YzrTestChunk(MDATA).Add(Version32(MESH_VERSION)),
                                       YzrTestChunk(KFDATA).Add(KfHeader(5, "", 30))})
                                 .Bytes());
  YzrCreateNewDatabase(mDatabase, kYzrMaterialLibrary);
  EXPECT_EQ(Save(mDatabase), YzrTestChunk(MLIBMAGIC).Bytes());
  // Another kind gives a root of tag 0, which is not written.
  YzrCreateNewDatabase(mDatabase, 7);
  EXPECT_EQ(YzrGetDatabaseKind(mDatabase), kYzrNoDatabase);
  // Nothing is written, so the file read back is empty.
  EXPECT_EQ(Save(mDatabase), "");
  EXPECT_FALSE(YzrErrorsPending());

  YzrCreateNewDatabase(nullptr, 1);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_ARG);
  // Cleared so that the next check can only see the save's own error.
  YzrClearErrors();
  YzrSaveDatabase(nullptr, mDatabase);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_ARG);
}

TEST_F(YzrDatabaseEditTest, EmptiedObjectsLeaveNoTraceAndTheOthersKeepTheirOrder) {
  const auto object = [](const char* name) { return MeshObject(name, {PointArray({{1, 2, 3}})}); };
  YzrDatabase* db = Load(SavedMeshFile({object("A"), object("B"), object("C"), object("D")}));
  ASSERT_NE(db, nullptr);
  YzrDeleteObjectByName(db, "B");
  // With B emptied, mesh indexes run A 0, C 1, D 2.
  YzrDeleteMeshByIndex(db, 2);  // "D": B no longer counts
  // A name that matches nothing changes nothing and raises no error, as the assert that follows
  // requires.
  YzrDeleteObjectByName(db, "missing");
  ASSERT_FALSE(YzrErrorsPending());
  EXPECT_EQ(YzrGetMeshCount(db), 2);
  // The emptied chunks write nothing, so the file equals one built from A and C alone.
  EXPECT_EQ(Save(db), SavedMeshFile({object("A"), object("C")}));
}

TEST_F(YzrDatabaseEditTest, AFileOpenForReadingGetsNothingAndNoError) {
  const std::string bytes = SavedMeshFile({});
  YzrDatabase* db = Load(bytes);
  ASSERT_NE(db, nullptr);
  YzrFile* reading = YzrOpenFile((mFolder + "/scene.yzr").c_str(), "rb");
  // The database was loaded from scene.yzr; the save is handed that same file, open for reading.
  YzrSaveDatabase(reading, db);
  EXPECT_FALSE(YzrErrorsPending());
  // Closes everything before reading back, so the check sees the file as the toolkit left it:
  // unchanged.
  YzrCloseAllFiles();
  EXPECT_EQ(ReadBytes(mFolder + "/scene.yzr"), bytes);
}

// A save that fails part way (here: the data of a chunk can no longer be read) leaves the file
// that was there, and nothing else, in the folder.
TEST_F(YzrDatabaseEditTest, AFailedSaveLeavesTheOldFileAndAWholeOneReplacesIt) {
  ASSERT_TRUE(WriteFile(mFolder + "/out.yzr", "old contents"));
  // Larger than the file buffer, so that the cut is seen by the save's reads.
  std::vector<Point> points(4000, Point{1, 2, 3});
  YzrDatabase* db = Load(SavedMeshFile({MeshObject("Box", {PointArray(points)})}), "source.yzr");
  ASSERT_NE(db, nullptr);
  // Cuts the source to 40 bytes, so the save fails when it reads the point data it must copy.
  ASSERT_EQ(truncate((mFolder + "/source.yzr").c_str(), 40), 0);
  Save(db);
  EXPECT_EQ(YzrLastError(), ERR_WRITING_DATABASE);
  EXPECT_EQ(ReadBytes(mFolder + "/out.yzr"), "old contents");
  // No partial or temporary file is left beside the two that were there.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"out.yzr", "source.yzr"}));

  YzrClearErrors();
  YzrInitDatabase(&mSecond);
  YzrCreateNewDatabase(mSecond, kYzrMeshFile);
  // Under umask 022, the save must leave the replaced file with mode 0644, as checked at the end;
  // the old mask is restored right after.
  const mode_t mask = umask(022);
  EXPECT_EQ(Save(mSecond), SavedMeshFile({}));
  umask(mask);
  EXPECT_FALSE(YzrErrorsPending());
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"out.yzr", "source.yzr"}));
  struct stat status {};
  ASSERT_EQ(stat((mFolder + "/out.yzr").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// Saving over the file a database was loaded from: the original moves aside while the new one
// is written, and comes back when the save fails.
TEST_F(YzrDatabaseEditTest, SavingOverItsOwnSourceLosesNothing) {
  const std::string before = SavedMeshFile({MeshObject("Box", {PointArray(std::vector<Point>(4000, Point{1, 2, 3}))})});
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    YzrClearErrors();
    // Each round starts with no open files, so Load opens scene.yzr afresh rather than getting the
    // file from the round before.
    YzrCloseAllFiles();
    YzrDatabase* db = Load(before);
    ASSERT_NE(db, nullptr);
    YzrDeleteObjectByName(db, "missing");
    // Opened for writing while the database still reads its data from this same file.
    YzrFile* file = YzrOpenFile((mFolder + "/scene.yzr").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (fail) {
      // The moved original is the one other file: cut it, so the save cannot read its data.
      for (const std::string& name : FolderEntries()) {
        // rfind with position 0 is a starts-with test: only entries whose names begin with ".yzr"
        // and do not contain "new" are cut.
        if (name.rfind(".yzr", 0) == 0 && name.find("new") == std::string::npos) {
          ASSERT_EQ(truncate((mFolder + "/" + name).c_str(), 20), 0);
        }
      }
    }
    YzrSaveDatabase(file, db);
    // Only the round with the cut file may leave an error.
    EXPECT_EQ(YzrErrorsPending(), fail);
    YzrClearErrors();
    // The database and every file are let go before reading back, so the folder is checked as it
    // is after the save.
    YzrReleaseDatabase(&mDatabase);
    YzrCloseAllFiles();
    if (fail) {
      // What was cut was the moved original itself; it is back under its name, at its length.
      EXPECT_EQ(ReadBytes(mFolder + "/scene.yzr"), before.substr(0, 20));
    } else {
      EXPECT_EQ(ReadBytes(mFolder + "/scene.yzr"), before);
    }
    // Either way, no moved or temporary file remains.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"scene.yzr"}));
  }
}

TEST_F(YzrDatabaseEditTest, NodeCopiesAndDeletesTakeCameraTargetsAlong) {
  const YzrTestChunk target = Node(TARGET_NODE_TAG, 0, "Cam", 0xFFFF);
  const YzrTestChunk camera =
      Node(CAMERA_NODE_TAG, 1, "Cam", 0xFFFF, {Track(POS_TRACK_TAG, {{0, 0, {}, {1, 2, 3}}})});
  // The same target and camera are in both databases, so the copies below meet a camera that is
  // already there.
  YzrDatabase* source = Second(SavedMeshFile({}, Kf({target, camera})));
  YzrDatabase* db = Load(SavedMeshFile({}, Kf({target, camera})));
  ASSERT_NE(db, nullptr);
  // Counts stay at 1: copying over an existing "Cam" replaces it and its target instead of adding
  // another pair.
  YzrCopyCameraMotionByName(db, source, "Cam");
  ASSERT_FALSE(YzrErrorsPending());
  EXPECT_EQ(YzrGetCameraNodeCount(db), 1);
  EXPECT_EQ(YzrCountNodesOfTagInDirectory(db, TARGET_NODE_TAG), 1);
  YzrCopyCameraMotionByIndex(db, source, 0);
  EXPECT_EQ(YzrGetCameraNodeCount(db), 1);
  EXPECT_EQ(YzrCountNodesOfTagInDirectory(db, TARGET_NODE_TAG), 1);
  YzrCameraMotion* motion = nullptr;
  YzrGetCameraMotionByName(db, "Cam", &motion);
  ASSERT_NE(motion, nullptr);
  // The replacing camera still has the source's single position key.
  EXPECT_EQ(motion->position.keyCount, 1u);
  YzrReleaseCameraMotion(&motion);

  // A target alone goes alone; a camera takes its target.
  YzrDeleteNodeByName(db, "Cam", TARGET_NODE_TAG);
  EXPECT_EQ(YzrGetCameraNodeCount(db), 1);
  EXPECT_EQ(YzrCountNodesOfTagInDirectory(db, TARGET_NODE_TAG), 0);
  // The camera is present without its target; the copy brings both back, and the delete below
  // removes both again.
  YzrCopyCameraMotionByIndex(db, source, 0);
  YzrDeleteCameraMotionByIndex(db, 0);
  EXPECT_EQ(YzrGetCameraNodeCount(db), 0);
  EXPECT_EQ(YzrCountNodesOfTagInDirectory(db, TARGET_NODE_TAG), 0);
  EXPECT_FALSE(YzrErrorsPending());
  EXPECT_EQ(Save(db), SavedMeshFile({}, Kf()));

  // Object nodes go by name and instance.
  YzrDatabase* objects = Second(SavedMeshFile(
      {}, Kf({Node(OBJECT_NODE_TAG, 0, "$$$DUMMY", 0xFFFF, {Name(INSTANCE_NAME, "Arm")}),
              Node(OBJECT_NODE_TAG, 1, "Box", 0)})));
  // Index 0 is the "$$$DUMMY" node that carries the instance name "Arm".
  YzrCopyObjectMotionByIndex(db, objects, 0);
  YzrCopyObjectMotionByName(db, objects, "Box");
  EXPECT_EQ(YzrGetObjectNodeCount(db), 2);
  // An instanced node is named by its name, a dot and its instance name.
  YzrDeleteObjectMotionByName(db, "$$$DUMMY.Arm");
  EXPECT_EQ(YzrGetObjectNodeCount(db), 1);
  EXPECT_FALSE(YzrErrorsPending());
}

TEST_F(YzrDatabaseEditTest, LightIndexesCountSpotlightsAmongOmniLights) {
  const auto light = [](const char* name, bool spot) {
    YzrTestChunk direct = YzrTestChunk(N_DIRECT_LIGHT).Floats({0, 0, 0});
    if (spot) direct.Add(YzrTestChunk(DL_SPOTLIGHT).Floats({1, 1, 1, 40, 45}));
    return YzrTestChunk(NAMED_OBJECT).Str(name).Add(direct);
  };
  YzrDatabase* db = Load(SavedMeshFile({light("Spot", true), light("Omni", false)}));
  ASSERT_NE(db, nullptr);
  // Index 0 counts every light, so it is the spotlight "Spot", listed first, that goes.
  YzrDeleteOmniLightByIndex(db, 0);
  EXPECT_EQ(YzrGetSpotLightCount(db), 0);
  EXPECT_EQ(YzrGetOmniLightCount(db), 1);

  YzrDatabase* copy = Second(SavedMeshFile({light("Spot", true), light("Omni", false)}));
  YzrCopyOmniLightByIndex(db, copy, 0);
  // "Spot" is already there after the index copy, so the count stays at 1.
  YzrCopySpotLightByName(db, copy, "Spot");
  // Replaces the existing "Omni" rather than adding a second one.
  YzrCopyOmniLightByName(db, copy, "Omni");
  EXPECT_EQ(YzrGetSpotLightCount(db), 1);
  EXPECT_EQ(YzrGetOmniLightCount(db), 1);
  EXPECT_FALSE(YzrErrorsPending());
  // Checks: a material library holds no objects.
  YzrDatabase* library = nullptr;
  YzrInitDatabase(&library);
  YzrCreateNewDatabase(library, kYzrMaterialLibrary);
  // A material library holds no objects, so copying an object into it is an error.
  YzrCopyMeshByName(library, copy, "Omni");
  EXPECT_EQ(YzrLastError(), ERR_WRONG_DATABASE);
  YzrClearErrors();
  YzrCopyMeshByName(db, copy, nullptr);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_ARG);
  YzrClearErrors();
  YzrDatabase* empty = nullptr;
  YzrInitDatabase(&empty);
  // Initialised but never loaded or created: reported as an invalid database, not as a bad
  // argument.
  YzrDeleteNodeByName(empty, "x", OBJECT_NODE_TAG);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_DATABASE);
  YzrReleaseDatabase(&empty);
  YzrReleaseDatabase(&library);
}

TEST_F(YzrDatabaseEditTest, MaterialsAndSettingsCopyAcrossKinds) {
  const auto material = [](const char* name, uint8_t red) {
    return YzrTestChunk(MAT_ENTRY).Add({Name(MAT_NAME, name), YzrTestChunk(MAT_DIFFUSE).Add(Color24(red, 0, 0))});
  };
  YzrDatabase* source = Second(SavedMeshFile(
      {FloatChunk(MASTER_SCALE, 2.5f), U16Chunk(SHADOW_MAP_SIZE, 256), YzrTestChunk(AMBIENT_LIGHT).Add(ColorF(1, 0, 0)),
       Name(BIT_MAP, "sky.png"), YzrTestChunk(USE_BIT_MAP), material("Red", 255), material("Blue", 0)},
      YzrTestChunk(KFDATA).Add({KfHeader(5, "", 90), YzrTestChunk(KFSEG).U32(10).U32(20)})));
  YzrDatabase* library = nullptr;
  YzrInitDatabase(&library);
  YzrCreateNewDatabase(library, kYzrMaterialLibrary);
  // Index 1 is "Blue".
  YzrCopyMaterialByIndex(library, source, 1);
  YzrCopyMaterialByName(library, source, "Red");
  // Copying "Red" a second time replaces the first copy, so the library ends with two materials.
  YzrCopyMaterialByName(library, source, "Red");
  ASSERT_FALSE(YzrErrorsPending());
  EXPECT_EQ(YzrGetMaterialCount(library), 2);
  YzrMaterial* red = nullptr;
  YzrGetMaterialByName(library, "Red", &red);
  ASSERT_NE(red, nullptr);
  // The 24-bit red byte 255 reads back as a diffuse value of 1.0.
  EXPECT_EQ(red->diffuse[0], 1.0f);
  YzrReleaseMaterial(&red);
  YzrReleaseDatabase(&library);

  YzrInitDatabase(&mDatabase);
  YzrCreateNewDatabase(mDatabase, kYzrMeshFile);
  YzrCopyMeshSettings(mDatabase, source);
  // The second copy replaces the settings the first one added, so they appear only once in the
  // saved file.
  YzrCopyMeshSettings(mDatabase, source);
  YzrCopyBackground(mDatabase, source);
  // Carries over the source's KFDATA header and its KFSEG.
  YzrCopyKeyframerSettings(mDatabase, source);
  ASSERT_FALSE(YzrErrorsPending());
  // The ambient light is not among the settings copied; the old MESH_VERSION went for the
  // source's, and each copy replaced the one before.
  EXPECT_EQ(Save(mDatabase),
            SavedMeshFile({FloatChunk(MASTER_SCALE, 2.5f), U16Chunk(SHADOW_MAP_SIZE, 256), Name(BIT_MAP, "sky.png"),
                           YzrTestChunk(USE_BIT_MAP)},
                          YzrTestChunk(KFDATA).Add({KfHeader(5, "", 90), YzrTestChunk(KFSEG).U32(10).U32(20)})));
}

TEST_F(YzrDatabaseEditTest, LoadedDataOutlivesTheSourceFile) {
  const std::string bytes = SavedMeshFile({MeshObject("Box", {PointArray({{1, 2, 3}})})});
  YzrDatabase* db = Load(bytes);
  ASSERT_NE(db, nullptr);
  // After this, the database and a copy of it must survive the source file being closed and
  // deleted.
  YzrLoadAllChunkData(db);
  YzrDatabase* copy = nullptr;
  YzrInitDatabase(&copy);
  YzrCopyDatabase(db, copy);
  // YzrFindOpenFile returns the handle the toolkit still holds for the source, so it can be closed
  // before the file is removed.
  YzrCloseFile(YzrFindOpenFile((mFolder + "/scene.yzr").c_str()));
  std::filesystem::remove(mFolder + "/scene.yzr");
  ASSERT_FALSE(YzrErrorsPending());
  EXPECT_EQ(Save(db, "a.yzr"), bytes);
  // The copy writes the same bytes, so it needs the source file no more than the original does.
  EXPECT_EQ(Save(copy, "b.yzr"), bytes);
  YzrReleaseDatabase(&copy);

  YzrLoadAllChunkData(nullptr);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_ARG);
  YzrClearErrors();
  YzrDatabase* empty = nullptr;
  YzrInitDatabase(&empty);
  // Initialised but never loaded: ERR_INVALID_DATABASE rather than ERR_INVALID_ARG.
  YzrLoadAllChunkData(empty);
  EXPECT_EQ(YzrLastError(), ERR_INVALID_DATABASE);
  YzrReleaseDatabase(&empty);
}

}  // namespace
