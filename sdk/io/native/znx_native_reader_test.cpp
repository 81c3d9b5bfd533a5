/*
 * Tests the native entry's reader choice across file versions and forms, the default reader for an
 * importer without a source, opening through the importer, and what reader B reports right after
 * opening. It also covers reader A's refusal of 7.x files, the thread locale after Read, password
 * checks and the mapping of legacy camera names. The fixture writes each test file into a test
 * folder with a given version, binary or ASCII form and optional password; every file holds a
 * single int field.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_reader_selection.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_scene.h"

namespace {

class NativeReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    ASSERT_NE(mImporter, nullptr);
  }
  void TearDown() override { mManager->Destroy(); }

  // Versions are written as major * 1000 + minor * 100 + revision, so 7500 is 7.5.0.
  std::string File(const char* name, int32_t version, bool binary = true, const char* password = nullptr) {
    const std::string path = mFolder.Sub(name);
    ZnxNativeTestFile form;
    form.mVersion = version;
    form.mBinary = binary;
    form.mPassword = password;
    EXPECT_TRUE(WriteNativeTestFile(path, form, [](ZnxFieldStream& w) { w.WriteIntField("Anything", 1); }));
    return path;
  }

  // The reader the native entry's create callback chooses for the importer's file name.
  ZnxFormatReader* Choose(const std::string& path) {
    // Calls the base-class Initialize, not the importer's own override. The override opens the
    // file, as the import test further down shows.
    mImporter->ZnxIOBase::Initialize(path.c_str());
    return CreateNativeFormatReader(mManager, mImporter, 0, 0);
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
};

TEST_F(NativeReaderTest, TheFileVersionChoosesTheReaderClass) {
  enum Kind { kNone, kLegacy, kA, kB };
  struct Case {
    const char* mName;
    int32_t mVersion;
    bool mBinary;
    Kind mKind;
  };
  // Both binary and ASCII forms are covered: 5800 maps to the legacy reader, 6000 and 6100 to A,
  // and 7100 and 7500 to B.
  const Case cases[] = {
      {"v7500.znx", 7500, true, kB},    {"v7100.znx", 7100, true, kB},
      {"v7500a.znx", 7500, false, kB},  {"v6100.znx", 6100, true, kA},
      {"v6100a.znx", 6100, false, kA},  {"v5800.znx", 5800, true, kLegacy},
      {"v6000.znx", 6000, true, kA},    {"v6000a.znx", 6000, false, kA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ZnxFormatReader* reader = Choose(File(c.mName, c.mVersion, c.mBinary));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(dynamic_cast<ZnxNativeReaderB*>(reader) != nullptr, c.mKind == kB);
    EXPECT_EQ(dynamic_cast<ZnxNativeReaderA*>(reader) != nullptr, c.mKind == kA);
    EXPECT_EQ(dynamic_cast<ZnxLegacyV5Reader*>(reader) != nullptr, c.mKind == kLegacy);
    EXPECT_FALSE(reader->IsFileOpen()) << "the chosen reader is fresh";
    ZnxDelete(reader);
  }
  // A text file that is not a scene, and a path that does not exist, both yield no reader.
  EXPECT_EQ(Choose(mFolder.WriteFile("text.znx", "not a scene file at all")), nullptr);
  EXPECT_EQ(Choose(mFolder.Sub("missing.znx")), nullptr);
}

TEST_F(NativeReaderTest, AnImporterWithoutASourceGetsTheCurrentLayoutReader) {
  // The plugin id passed here, 3, becomes the reader's id.
  ZnxFormatReader* reader = CreateNativeFormatReader(mManager, mImporter, 0, 3);
  ASSERT_NE(reader, nullptr);
  EXPECT_NE(dynamic_cast<ZnxNativeReaderB*>(reader), nullptr);
  EXPECT_EQ(reader->GetId(), 3);
  ZnxDelete(reader);
}

TEST_F(NativeReaderTest, ImportingByNameOpensTheChosenReader) {
  const std::string path = File("scene.znx", 7500);
  ASSERT_TRUE(mImporter->Initialize(path.c_str())) << mImporter->GetStatus().GetErrorString();
  int32_t major = 0, minor = 0, revision = 0;
  mImporter->GetFileVersionNumbers(major, minor, revision);
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 5);
}

TEST_F(NativeReaderTest, OpenAnswersTheVersionAndTheDefaultsWithoutOpenTimeReads) {
  for (int32_t version : {7500, 7100}) {
    SCOPED_TRACE(version);
    ZnxStatus status;
    ZnxNativeReaderB reader(mManager, nullptr, 0, &status);
    const std::string path = File("b.znx", version);
    ASSERT_TRUE(reader.FileOpen(path.c_str(), 0u)) << status.GetErrorString();
    int32_t major = 0, minor = 0, revision = 0;
    EXPECT_TRUE(reader.ReportFileVersion(major, minor, revision));
    EXPECT_EQ(major * 1000 + minor * 100 + revision, version);

    ZnxAxisSystem axis;
    ZnxSystemUnit unit;
    EXPECT_TRUE(reader.GetAxisAndUnit(&axis, &unit));
    // Without a unit to fill in, the call fails even though the file is open.
    EXPECT_FALSE(reader.GetAxisAndUnit(&axis, nullptr));
    ZnxStatistics statistics;
    // A plain open makes neither statistics nor scene info available.
    EXPECT_FALSE(reader.GetStatistics(&statistics));
    EXPECT_EQ(reader.GetSceneInfo(), nullptr);
    EXPECT_FALSE(reader.GetReadOptions(false)) << "without parse nothing is read";
    EXPECT_TRUE(reader.GetReadOptions(true));
    EXPECT_TRUE(reader.FileClose());
    // Closing a second time fails and leaves "File not opened" in the status; options then cannot
    // be read either.
    EXPECT_FALSE(reader.FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    EXPECT_FALSE(reader.GetReadOptions(true));
  }
}

TEST_F(NativeReaderTest, TheSixLayoutReaderRefusesTheCurrentLayout) {
  ZnxStatus status;
  ZnxNativeReaderA reader(mManager, nullptr, 0, &status);
  // A's FileOpen refuses a 7500 file, but accepts 6100 and reports it as 6.1.
  EXPECT_FALSE(reader.FileOpen(File("new.znx", 7500).c_str()));
  ASSERT_TRUE(reader.FileOpen(File("old.znx", 6100).c_str())) << status.GetErrorString();
  int32_t major = 0, minor = 0, revision = 0;
  reader.ReportFileVersion(major, minor, revision);
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 1);
  int32_t mode = 42;
  EXPECT_FALSE(reader.GetTimeMode(mode));
  EXPECT_EQ(mode, 42) << "no time mode leaves the output alone";
  ZnxAxisSystem axis;
  ZnxSystemUnit unit;
  ASSERT_TRUE(reader.GetAxisAndUnit(&axis, &unit));
  // For this file, A reports a Y-up axis system with odd parity and right-handed coordinates.
  EXPECT_TRUE(axis == ZnxAxisSystem(ZnxAxisSystem::eYAxis, ZnxAxisSystem::eParityOdd, ZnxAxisSystem::eRightHanded));
  EXPECT_TRUE(reader.FileClose());
}

TEST_F(NativeReaderTest, ReadNeedsADocumentAndKeepsTheThreadsLocale) {
  ZnxStatus status;
  ZnxNativeReaderB reader(mManager, nullptr, 0, &status);
  ASSERT_TRUE(reader.FileOpen(File("b.znx", 7500).c_str()));
  EXPECT_FALSE(reader.Read(nullptr));
  EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");

  // Calling uselocale with 0 only queries the thread's current locale and changes nothing.
  const locale_t before = uselocale(static_cast<locale_t>(0));
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  // The read's result is not checked; the test only confirms that the thread's locale is the same
  // afterwards.
  reader.Read(scene);
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
}

TEST_F(NativeReaderTest, PasswordCheck) {
  ZnxStatus status;
  {
    ZnxNativeReaderB reader(mManager, nullptr, 0, &status);
    ASSERT_TRUE(reader.FileOpen(File("open.znx", 7500).c_str()));
    // A file without a password accepts any string, including an empty one.
    EXPECT_TRUE(reader.VerifyPassword("anything"));
    EXPECT_TRUE(reader.VerifyPassword(""));
  }
  ZnxNativeReaderB reader(mManager, nullptr, 0, &status);
  ASSERT_TRUE(reader.FileOpen(File("locked.znx", 7500, true, "s3cret").c_str())) << status.GetErrorString();
  // Once a password is set, only an exact match passes.
  EXPECT_FALSE(reader.VerifyPassword("wrong"));
  EXPECT_TRUE(reader.VerifyPassword("s3cret"));
}

TEST(NativeReaderNames, LegacyCameraNames) {
  const struct {
    const char* mIn;
    const char* mOut;
  } cases[] = {
      {"Model::Producer Top", "Producer Top"},
      {"Model::Producer Perspective", "Producer Perspective"},
      {"Model::Camera Switcher", "Camera Switcher"},
      {"model::Producer Top", "model::Producer Top"},
      {"Producer Top", "Producer Top"},
      {"Model::Producer Top ", "Model::Producer Top "},
      {"Model::Camera", "Model::Camera"},
  };
  // Only an exact "Model::" prefix on the listed names is cut. A lower-case prefix, a trailing
  // space, or a name not in the list keeps the whole string.
  for (const auto& c : cases) {
    EXPECT_STREQ(ZnxNativeReaderA::GetLegacyCameraName(c.mIn).CStr(), c.mOut) << c.mIn;
  }
}

}  // namespace
