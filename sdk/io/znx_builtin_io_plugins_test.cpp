#include "sdk/io/znx_builtin_io_plugins.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"

namespace {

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
  EXPECT_EQ(mRegistry->FindWriterByExtension("znx"), 0);
  EXPECT_STREQ(mRegistry->GetReaderDescription(0), "ZNX (*.znx)");
  EXPECT_STREQ(mRegistry->GetWriterDescription(1), "ZNX ascii (*.znx)");
  EXPECT_STREQ(mRegistry->GetWriterDescription(5), "ZNX 6.0 encrypted (*.znx)");
  EXPECT_STREQ(mRegistry->GetReaderDescription(14), "(*.zip)");
  EXPECT_STREQ(mRegistry->GetWriterVersions(0)[0], "ZNX201600");
  EXPECT_STREQ(mRegistry->GetWriterVersions(4)[2], "ZNX200611");
  EXPECT_EQ(mRegistry->GetWriterVersions(6), nullptr);
  EXPECT_EQ(mRegistry->FindWriterByExtension("yzr"), 17);
  EXPECT_STREQ(mRegistry->GetWriterDescription(17), "Zendrolo YZR (*.yzr)");
}

TEST_F(BuiltInPlugins, InfoQuestionsOutsideTheTablesGiveNull) {
  for (auto info : {GetInfoNativeWriterB, GetInfoNativeWriterA}) {
    for (int32_t question : {int32_t{eZnxPluginVersions}, int32_t{eZnxPluginCompatibility},
                             int32_t{eZnxPluginVersionLabels}}) {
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
    EXPECT_EQ(writer->GetStatus(), &exporter->GetStatus());
    ZnxDelete(writer);
  }
}

TEST_F(BuiltInPlugins, AoaAndMcdReadersRefuseFilesUntilTheirCoreIsBuilt) {
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  for (int32_t id : {12, 13}) {
    ZnxFormatReader* reader = mRegistry->CreateReaderForId(mManager, importer, id);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetId(), id);
    // Formats not built yet say so instead of reading nothing.
    EXPECT_FALSE(reader->FileOpen("motion.file"));
    EXPECT_EQ(importer->GetStatus().GetCode(), 1);
    EXPECT_STREQ(importer->GetStatus().GetErrorString(),
                 id == 13 ? "MCD files cannot be read by this version" : "AOA files cannot be read by this version");
    ZnxDelete(reader);
  }
}

// The native writers' and the YZR writer's options come with the registry: a settings object
// that no caller filled has their groups, and only those writers' entries carry a fill.
TEST_F(BuiltInPlugins, NativeWriterOptionsComeWithTheRegistry) {
  for (int32_t i = 0; i < mRegistry->GetWriterCount(); ++i) {
    const ZnxPluginEntry* entry = mRegistry->GetWriterEntry(i);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->mFill != nullptr, i < 6 || i == 17) << i;
  }
  ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
  ASSERT_NE(settings, nullptr);
  EXPECT_STREQ(settings->GetOption("Export|AdvOptGrp|Znx").GetLabel().CStr(), "ZNX File Format");
  EXPECT_EQ(settings->GetIntProp("Export|AdvOptGrp|Znx|Compress_Level", 0), 1);
  EXPECT_EQ(settings->GetOption("Export|AdvOptGrp|Znx|ExportFileVersion").GetEnumCount(), 8)
      << "the second native writer's fill adds nothing";
  EXPECT_STREQ(settings->GetOption("Export|AdvOptGrp|FileFormat|Vep_yzr").GetLabel().CStr(), "yzr Vep");
  EXPECT_TRUE(settings->GetBoolProp("Export|AdvOptGrp|FileFormat|Vep_yzr|TexuvbyPoly", false));
}

}  // namespace
