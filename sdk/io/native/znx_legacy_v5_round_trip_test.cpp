// Version-5 files read, written as 7.x files with the current writer and read back: what the
// version-5 reader made comes back the same.

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/io/native/znx_native_scene_summary.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"

namespace {

class LegacyV5RoundTripTest : public LegacyV5ReaderFixture {
 protected:
  ZnxTestFolder mFolder;
};

// Each fixture is read, summarized, exported as a 7.x file with the native writer's settings, read
// back into a fresh scene and summarized again. Both summaries must match.
TEST_F(LegacyV5RoundTripTest, FixturesComeBackFromTheNativeWriter) {
  for (const char* name : {"old_layout_rig.znx", "new_layout_shading.znx", "cube_old_layout.znx"}) {
    // The shared scene is cleared so one fixture's content does not carry into the next.
    mScene->Clear();
    ASSERT_TRUE(ReadFile(std::string(VISTREL_TESTDATA_DIR) + "/v5/" + name)) << name << ": " << mStatus.GetErrorString();
    const std::string read = NativeSceneSummary(mScene);

    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillNativeFormatWriterIOSettings(settings, nullptr);
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    const std::string path = mFolder.Sub(std::string(name) + ".7.znx");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), 0, settings)) << name;
    // The export version is set after Initialize and before Export.
    exporter->SetExportVersion("ZNX201600", 0);
    ASSERT_TRUE(exporter->Export(mScene)) << name << ": " << exporter->GetStatus().GetErrorString();
    exporter->Destroy();

    // A separate scene is used for the read-back, so the summary reflects only the written file.
    ZnxScene* back = ZnxScene::Create(mManager, "back");
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings)) << name;
    ASSERT_TRUE(importer->Import(back)) << name << ": " << importer->GetStatus().GetErrorString();
    importer->Destroy();
    EXPECT_EQ(NativeSceneSummary(back), read) << name;
  }
}

}  // namespace
