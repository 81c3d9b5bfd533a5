// Collada files read, written as 7.x native files and read back: what the import made comes
// back the same, skins, blend shapes, poses, materials, textures, cameras, lights and curves
// included.

#include <gtest/gtest.h>

#include <string>

#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/io/native/znx_native_scene_summary.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"

namespace {

using namespace collada_test;

class ColladaRoundTripTest : public ColladaTest {};

TEST_F(ColladaRoundTripTest, FixturesComeBackFromTheNativeWriter) {
  for (const char* name : {"character.dae", "controllers.dae", "effects.dae", "cameras_lights.dae", "animation.dae"}) {
    TearDown();
    SetUp();
    ASSERT_TRUE(ImportFixture(name)) << name << ": " << mStatusText;
    const std::string imported = NativeSceneSummary(mScene);

    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillNativeFormatWriterIOSettings(settings, nullptr);
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    const std::string path = mFolder.Sub(std::string(name) + ".znx");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), 0, settings)) << name;
    exporter->SetExportVersion("ZNX201600", 0);
    ASSERT_TRUE(exporter->Export(mScene)) << name << ": " << exporter->GetStatus().GetErrorString();
    exporter->Destroy();

    mScene = ZnxScene::Create(mManager, "read");
    ASSERT_TRUE(ImportFile(path)) << name << ": " << mStatusText;
    EXPECT_EQ(NativeSceneSummary(mScene), imported) << name;
  }
}

}  // namespace
