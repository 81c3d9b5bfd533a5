/*
 * Writes small 6.x files, with and without a summary section, and reads them back through
 * FileOpen, GetStatistics and GetReadOptions. The checks cover the merged statistics, the settings
 * options the summary writes, the take list and scene information. One test also confirms that a
 * read leaves the file with one section. Each test builds its IO settings in SetUp, with the
 * defaults and this reader's options filled in, and writes its file into a test folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_statistics.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records_six.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"

namespace {

// Same option prefix the reader uses, so the tests can look up what it wrote.
constexpr const char* kOpen6Option = "Import|AdvOptGrp|FileFormat|Znx|";

std::string Open6Option(const char* name) { return std::string(kOpen6Option) + name; }

// The takes of a file: "Current" names a take the list does not have.
void Open6Takes(ZnxFieldStream& w) {
  w.BeginField("Takes");
  w.BeginBlock();
  w.WriteIntField("Version", 101);
  // The tests expect the current take option to come out as "Walk", the first take, because
  // "Missing" is not in the list.
  w.WriteStringField("Current", "Missing");
  w.BeginField("Take");
  w.WriteString("Walk");
  w.BeginBlock();
  w.WriteStringField("Comments", "slow");
  // The stop time of 100 is checked after the read.
  w.WriteTimeSpanField("LocalTime", ZnxTime(0), ZnxTime(100));
  w.EndBlock();
  w.EndField();
  // A take with an empty block: only its name is checked.
  w.BeginField("Take");
  w.WriteString("Run");
  w.BeginBlock();
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
}

// Two models in the first section; with a summary version, a later section holds a summary
// whose counts differ from the first section's.
void Open6File(ZnxFieldStream& w, int32_t summaryVersion) {
  // Definitions count a single model although two are declared, which lets the statistics test
  // tell Definitions counts from summary counts.
  Read6Definitions(w, {"Model"});
  w.BeginField("Objects");
  w.BeginBlock();
  Read6Declare(w, "Model", "A", "Null");
  Read6Declare(w, "Model", "~znxexport~", "Null");
  w.EndBlock();
  w.EndField();
  // With version 0 the file keeps one section and its takes sit in the first section.
  if (summaryVersion == 0) {
    Open6Takes(w);
    return;
  }
  ASSERT_TRUE(w.CloseSection());
  ASSERT_TRUE(w.AppendSection(false));
  w.BeginField("Summary");
  w.BeginBlock();
  w.WriteIntField("Version", summaryVersion);
  w.WriteIntField("Template", 0);
  w.WriteIntField("PasswordProtection", 1);
  w.BeginField("ContentCount");
  w.BeginBlock();
  // Not one of the reader's count names, so it is skipped. Device, Actor and Constraint are absent
  // and read as 0.
  w.WriteStringField("Version", "100");
  w.WriteIntField("Model", 9);
  w.WriteIntField("Character", 3);
  w.WriteIntField("Media", 1);
  w.EndBlock();
  w.EndField();
  // Read only when the summary version is above 100.
  w.BeginField("SceneInfo");
  w.WriteString("SceneInfo::GlobalInfo");
  w.BeginBlock();
  w.WriteStringField("Type", "UserData");
  w.WriteIntField("Version", 100);
  w.BeginField("MetaData");
  w.BeginBlock();
  w.WriteIntField("Version", 100);
  w.WriteStringField("Title", "Dusk");
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  Open6Takes(w);
  w.EndBlock();
  w.EndField();
}

class NativeRead6OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    // Registers this reader's options, so the settings hold the options it writes.
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
  }
  void TearDown() override { mManager->Destroy(); }

  std::string Write(const char* name, int32_t summaryVersion) {
    const std::string path = mFolder.Sub(name);
    ZnxNativeTestFile form;
    form.mVersion = 6100;
    // The lambda captures the version by value and writes the body of the file.
    EXPECT_TRUE(WriteNativeTestFile(path, form, [summaryVersion](ZnxFieldStream& w) { Open6File(w, summaryVersion); }));
    return path;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxIOSettings* mSettings = nullptr;
};

}  // namespace

TEST_F(NativeRead6OpenTest, TheSummaryAnswersBeforeTheFirstSection) {
  const struct {
    int32_t mVersion;
    bool mSceneInfo;
  } cases[] = {{100, false}, {101, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mVersion);
    const std::string path = Write("summary.znx", c.mVersion);
    ZnxStatus status;
    ZnxNativeReaderA reader(mManager, nullptr, 0, &status);
    reader.SetIOSettings(mSettings);
    // eReadStatistics makes the open gather statistics from Definitions and the summary.
    ASSERT_TRUE(reader.FileOpen(path.c_str(), ZnxFormatReader::eReadStatistics)) << status.GetErrorString();
    // Definitions counts one model; the summary adds what they lack, not a second model.
    ZnxStatistics statistics;
    ASSERT_TRUE(reader.GetStatistics(&statistics));
    ZnxString name;
    int32_t count = 0;
    // Model from Definitions, plus the Character and Media counts the summary added. Only the
    // first two items are checked.
    ASSERT_EQ(statistics.GetItemCount(), 3);
    ASSERT_TRUE(statistics.GetItem(0, name, count));
    EXPECT_STREQ(name.CStr(), "Model");
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(statistics.GetItem(1, name, count));
    EXPECT_STREQ(name.CStr(), "Character");
    EXPECT_EQ(count, 3);

    // Nothing is open after FileOpen, so the summary path answers even with parse off.
    ASSERT_TRUE(reader.GetReadOptions(false)) << "a summary answers without parsing";
    EXPECT_TRUE(mSettings->GetBoolProp(Open6Option("Password_Enable").c_str(), false));
    EXPECT_FALSE(mSettings->GetBoolProp(Open6Option("Template").c_str(), true));
    EXPECT_EQ(mSettings->GetIntProp(Open6Option("Model_Count").c_str(), 0), 9);
    EXPECT_STREQ(mSettings->GetStringProp(Open6Option("Current_Take_Name").c_str(), "").CStr(), "Walk");
    ZnxArray<ZnxTakeInfo*>* takes = reader.GetTakeInfoList();
    ASSERT_EQ(takes->GetCount(), 2);
    EXPECT_STREQ(takes->GetAt(0)->mDescription.CStr(), "slow");
    EXPECT_EQ(takes->GetAt(0)->mLocalTimeSpan.GetStop(), ZnxTime(100));
    EXPECT_STREQ(takes->GetAt(1)->mName.CStr(), "Run");
    // Only a summary from version 101 on carries the scene information.
    ASSERT_EQ(reader.GetSceneInfo() != nullptr, c.mSceneInfo);
    if (c.mSceneInfo) {
      EXPECT_STREQ(reader.GetSceneInfo()->mTitle.CStr(), "Dusk");
    }
    EXPECT_TRUE(reader.FileClose());
  }
}

TEST_F(NativeRead6OpenTest, WithoutASummaryTheFirstSectionIsScanned) {
  const std::string path = Write("plain.znx", 0);
  ZnxStatus status;
  ZnxNativeReaderA reader(mManager, nullptr, 0, &status);
  reader.SetIOSettings(mSettings);
  // Preset so the test can show that without a summary the option is left untouched.
  ASSERT_TRUE(mSettings->SetIntProp(Open6Option("Character_Count").c_str(), 5));
  ASSERT_TRUE(reader.FileOpen(path.c_str(), 0u)) << status.GetErrorString();
  // With no summary, parse makes the reader scan the first section.
  ASSERT_TRUE(reader.GetReadOptions(true));
  EXPECT_EQ(mSettings->GetIntProp(Open6Option("Model_Count").c_str(), 0), 0) << "the models are inside Objects";
  EXPECT_EQ(mSettings->GetIntProp(Open6Option("Character_Count").c_str(), 0), 5) << "kept from before";
  EXPECT_STREQ(mSettings->GetStringProp(Open6Option("Current_Take_Name").c_str(), "").CStr(), "Walk");
  EXPECT_EQ(reader.GetTakeInfoList()->GetCount(), 2);
  // A file opened for reading is never written: no summary section was added.
  ZnxStatus probeStatus;
  // A separate stream opens the file afresh to count its sections.
  ZnxFieldStream probe(&probeStatus, false);
  ASSERT_TRUE(probe.OpenFile(path.c_str()));
  EXPECT_EQ(probe.GetSectionCount(), 1);
}
