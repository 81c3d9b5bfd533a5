/*
 * Checks the table that every new manager's registry holds: the order, extensions and descriptions
 * of the readers and writers, the native ids, and the info answers outside the tables. It also
 * checks the modes that native writers take from their sub-index, that each plugin's option group
 * already exists in a new settings object, and that a changed Collada option changes the written
 * file.
 */
#include "sdk/io/znx_builtin_io_plugins.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Each test gets its own manager from SetUp and works with that manager's registry. TearDown
// destroys the manager.
class BuiltInPlugins : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mRegistry = mManager->GetIOPluginRegistry();
  }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
  ZnxIOPluginRegistry* mRegistry = nullptr;
};

TEST_F(BuiltInPlugins, EveryManagerHasTheSameTable) {
  const char* readers[] = {"znx", "dxf", "obj", "yzr", "dae", "abc", "bvh", "htr",
                           "trc", "asf", "amc", "c3d", "aoa", "mcd", "zip"};
  // The six "znx" writers are writer B's sub-indexes 0 to 2 followed by writer A's, which is why
  // entries below 6 are native.
  const char* writers[] = {"znx", "znx", "znx", "znx", "znx", "znx", "dxf", "obj", "dae",
                           "bvh", "htr", "trc", "asf", "amc", "c3d", "aoa", "mcd", "yzr"};
  ASSERT_EQ(mRegistry->GetReaderCount(), 15);
  ASSERT_EQ(mRegistry->GetWriterCount(), 18);
  for (int32_t i = 0; i < 15; ++i) {
    EXPECT_STREQ(mRegistry->GetReaderExtension(i), readers[i]) << i;
    EXPECT_EQ(mRegistry->IsNativeReader(i), i == 0) << i;
    EXPECT_TRUE(mRegistry->IsBuiltInReader(i)) << i;
  }
  for (int32_t i = 0; i < 18; ++i) {
    EXPECT_STREQ(mRegistry->GetWriterExtension(i), writers[i]) << i;
    EXPECT_EQ(mRegistry->IsNativeWriter(i), i < 6) << i;
  }
  EXPECT_EQ(mRegistry->GetNativeReaderId(), 0);
  EXPECT_EQ(mRegistry->GetNativeWriterId(), 0);
  // The lookup returns the lowest matching id, B's binary entry.
  EXPECT_EQ(mRegistry->FindWriterByExtension("znx"), 0);
  EXPECT_STREQ(mRegistry->GetReaderDescription(0), "ZNX (*.znx)");
  EXPECT_STREQ(mRegistry->GetWriterDescription(1), "ZNX ascii (*.znx)");
  EXPECT_STREQ(mRegistry->GetWriterDescription(5), "ZNX 6.0 encrypted (*.znx)");
  EXPECT_STREQ(mRegistry->GetReaderDescription(14), "(*.zip)");
  EXPECT_STREQ(mRegistry->GetWriterVersions(0)[0], "ZNX201600");
  // Entry 4 is writer A's ASCII sub-index, and it gets A's whole versions list, whose third item
  // is "ZNX200611". Entry 6 (DXF) has no versions.
  EXPECT_STREQ(mRegistry->GetWriterVersions(4)[2], "ZNX200611");
  EXPECT_EQ(mRegistry->GetWriterVersions(6), nullptr);
  EXPECT_EQ(mRegistry->FindWriterByExtension("yzr"), 17);
  EXPECT_STREQ(mRegistry->GetWriterDescription(17), "Zendrolo YZR (*.yzr)");
}

TEST_F(BuiltInPlugins, InfoQuestionsOutsideTheTablesGiveNull) {
  for (auto info : {GetInfoNativeWriterB, GetInfoNativeWriterA}) {
    for (int32_t question : {int32_t{eZnxPluginVersions}, int32_t{eZnxPluginCompatibility},
                             int32_t{eZnxPluginVersionLabels}}) {
      // Sub-index 2 is the last accepted one and 3 is the first refused, for each of the three
      // questions.
      EXPECT_NE(info(question, 2), nullptr);
      EXPECT_EQ(info(question, 3), nullptr);
    }
  }
  EXPECT_STREQ(static_cast<const char* const*>(GetInfoNativeWriterA(eZnxPluginVersionLabels, 0))[1], "ZNX 2009");
  EXPECT_NE(GetInfoNativeFormatReader(eZnxPluginIsNative, 0), nullptr);
  EXPECT_EQ(GetInfoNativeFormatReader(eZnxPluginVersions, 0), nullptr);
}

TEST_F(BuiltInPlugins, WritersTakeTheirModeFromTheSubIndex) {
  ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
  ASSERT_NE(exporter, nullptr);
  const struct {
    int32_t mId;
    bool mCurrent;
    int32_t mMode;
  } cases[] = {{0, true, 1}, {1, true, 0}, {2, true, 2}, {3, false, 1}, {4, false, 0}, {5, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mId);
    ZnxFormatWriter* writer = mRegistry->CreateWriterForId(mManager, exporter, c.mId);
    ASSERT_NE(writer, nullptr);
    if (c.mCurrent) {
      auto* b = dynamic_cast<ZnxNativeWriterB*>(writer);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->GetMode(), c.mMode);
    } else {
      auto* a = dynamic_cast<ZnxNativeWriterA*>(writer);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->GetMode(), c.mMode);
    }
    // The writer must report into the exporter's own status object, not into a copy.
    EXPECT_EQ(writer->GetStatus(), &exporter->GetStatus());
    ZnxDelete(writer);
  }
}

// Every built-in reader and writer hands the registry its fill, so a settings object that no
// caller filled already holds each one's option group.
TEST_F(BuiltInPlugins, EveryPluginsOptionsComeWithTheRegistry) {
  for (int32_t i = 0; i < mRegistry->GetReaderCount(); ++i) {
    EXPECT_NE(mRegistry->GetReaderEntry(i)->mFill, nullptr) << "reader " << i;
  }
  for (int32_t i = 0; i < mRegistry->GetWriterCount(); ++i) {
    EXPECT_NE(mRegistry->GetWriterEntry(i)->mFill, nullptr) << "writer " << i;
  }
  ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
  ASSERT_NE(settings, nullptr);
  // The readers of Collada, Alembic and zip archives have no options of their own.
  const char* groups[] = {
      "Import|AdvOptGrp|FileFormat|Znx",
      "Import|AdvOptGrp|Dxf",
      "Import|AdvOptGrp|FileFormat|Obj",
      "Import|AdvOptGrp|FileFormat|Vep_yzr",
      "Import|AdvOptGrp|FileFormat|Motion_Base",
      "Import|AdvOptGrp|FileFormat|Biovision_BVH",
      "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR",
      "Import|AdvOptGrp|FileFormat|MotionAnalysis_TRC",
      "Import|AdvOptGrp|FileFormat|Acclaim_ASF",
      "Import|AdvOptGrp|FileFormat|Acclaim_AMC",
      "Export|AdvOptGrp|Znx",
      "Export|AdvOptGrp|Dxf",
      "Export|AdvOptGrp|FileFormat|Obj",
      "Export|AdvOptGrp|Collada",
      "Export|AdvOptGrp|FileFormat|Motion_Base",
      "Export|AdvOptGrp|FileFormat|Biovision_BVH",
      "Export|AdvOptGrp|FileFormat|MotionAnalysis_HTR",
      "Export|AdvOptGrp|FileFormat|MotionAnalysis_TRC",
      "Export|AdvOptGrp|FileFormat|Acclaim_ASF",
      "Export|AdvOptGrp|FileFormat|Acclaim_AMC",
  };
  for (const char* group : groups) EXPECT_TRUE(settings->GetOption(group).IsValid()) << group;
  // A few options with their defaults, one per kind of group.
  EXPECT_TRUE(settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Znx|Model", false));
  EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|Collada|Triangulate", false));
  EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", false));
  EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", false));
  EXPECT_FALSE(settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionWriteDefaultAsBaseTR", true));
  EXPECT_STREQ(settings->GetOption("Export|AdvOptGrp|Znx").GetLabel().CStr(), "ZNX File Format");
  EXPECT_EQ(settings->GetIntProp("Export|AdvOptGrp|Znx|Compress_Level", 0), 1);
  EXPECT_EQ(settings->GetOption("Export|AdvOptGrp|Znx|ExportFileVersion").GetEnumCount(), 8)
      << "the second native writer's fill adds nothing";
  EXPECT_STREQ(settings->GetOption("Export|AdvOptGrp|FileFormat|Vep_yzr").GetLabel().CStr(), "yzr Vep");
  EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Vep_yzr|TexuvbyPoly", false));
  settings->Destroy();
}

// An option a caller changes in an exporter's own settings reaches the writer: with
// "Triangulate" off the Collada writer keeps the quad a polygon.
TEST_F(BuiltInPlugins, AChangedWriterOptionReachesItsWriter) {
  ZnxTestFolder folder;
  ZnxScene* scene = ZnxScene::Create(mManager, "Scene");
  ZnxMesh* mesh = ZnxMesh::Create(scene, "QuadMesh");
  mesh->InitControlPoints(4);
  // Corners come from the bits of i: 0 at (0,0), 1 at (1,0), 2 at (0,1), 3 at (1,1). Adding them
  // in the order 0, 1, 3, 2 goes around the square.
  for (int32_t i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(i & 1, i >> 1, 0, 1), i);
  mesh->BeginPolygon();
  for (int32_t corner : {0, 1, 3, 2}) mesh->AddPolygon(corner);
  mesh->EndPolygon();
  ZnxNode* node = ZnxNode::Create(scene, "Quad");
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);

  // The true pass keeps the default (Triangulate is on in a new settings object), and the false
  // pass changes it in this exporter's settings. Separate files keep the two outputs apart.
  for (const bool triangulate : {true, false}) {
    SCOPED_TRACE(triangulate);
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    const std::string path = folder.Sub(triangulate ? "triangles.dae" : "polygons.dae");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), mRegistry->FindWriterByExtension("dae")));
    ZnxIOSettings* settings = exporter->GetIOSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->GetOption("Export|AdvOptGrp|Collada|Triangulate").IsValid());
    if (!triangulate) {
      EXPECT_TRUE(settings->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", false));
    }
    ASSERT_TRUE(exporter->Export(scene)) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    const std::string text = folder.ReadFile(path);
    // Triangles appear only when triangulating and a polylist only when not, so each pass rules
    // out the other output.
    EXPECT_EQ(text.find("<triangles") != std::string::npos, triangulate);
    EXPECT_EQ(text.find("<polylist") != std::string::npos, !triangulate);
  }
}

}  // namespace
