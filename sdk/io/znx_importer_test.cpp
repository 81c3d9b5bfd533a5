/*
 * Exercises the importer against a scripted reader plug-in that is registered in a fresh manager
 * for every test. The fixture points the global gScript at its own Script. Every TestReader the
 * importer creates reads and writes that Script, so a test sets fields before Initialize or Import
 * to decide whether creation, opening or reading succeeds, what version and time mode the file
 * announces, and whether Read blocks. The reader reports into the importer's status, which is how
 * reader errors reach GetStatus. One plug-in with two extensions yields two consecutive reader
 * ids: the first foreign, the second marked native.
 */
#include "sdk/io/znx_importer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_scene.h"

namespace {

// What the next test reader does; each test sets it up.
struct Script {
  // When false, CreateTestReader returns null, so the importer has no reader to open.
  bool mCreate = true;
  int32_t mOpenFailures = 0;  // how many opens fail before one succeeds
  bool mRead = true;
  // Answer of SupportsStreams; false makes every stream initialization fail.
  bool mStreams = false;
  // Major version the reader announces; the tests expect 8 to be refused for the native reader.
  int32_t mMajor = 7;
  int32_t mTimeMode = 0;
  // With mBlockRead set, Read spins until mReleaseRead turns true, keeping a non-blocking import
  // running for as long as the test needs.
  bool mBlockRead = false;
  std::atomic<bool> mReleaseRead{false};
  // Atomic because Read may run on the importer's worker thread while the test reads the count.
  std::atomic<int32_t> mReads{0};
  std::string mLastOpened;
  // Returned as the reader's scene info; null means the file brings none.
  ZnxDocumentInfo* mSceneInfo = nullptr;
};
// Set in SetUp and cleared in TearDown; the reader and its factory reach the fixture's Script only
// through it.
Script* gScript = nullptr;

// Statistics whose AddItem appends every item; used to build the counts the reader reports.
class CountingStatistics : public ZnxStatistics {
 public:
  bool AddItem(const char* name, int32_t count) override {
    Append(name, count);
    return true;
  }
};

class TestReader : public ZnxFormatReader {
 public:
  // Passing the importer's status makes mStatus the importer's own, so codes set here are the ones
  // the importer later reports.
  TestReader(ZnxManager* manager, ZnxImporter* importer, int32_t id)
      : ZnxFormatReader(manager, id, &importer->GetStatus()) {
    mTake.mName = "Take 001";
  }
  bool FileOpen(const char* fileName) override {
    gScript->mLastOpened = fileName;
    // Consumes one scripted failure per open, so an mOpenFailures of 1 fails the first open and
    // lets the next one succeed.
    if (gScript->mOpenFailures > 0) {
      --gScript->mOpenFailures;
      mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "cannot open %s", fileName);
      return false;
    }
    mOpen = true;
    return true;
  }
  bool FileOpen(ZnxUserStream*, void*) override { return mOpen = true; }
  bool FileClose() override {
    mOpen = false;
    return true;
  }
  bool IsFileOpen() override { return mOpen; }
  bool GetReadOptions(bool) override { return true; }
  bool Read(ZnxDocument*) override {
    // Busy-waits. mReads is counted only after the release, so it also tells how many reads got
    // past the wait.
    while (gScript->mBlockRead && !gScript->mReleaseRead.load()) {
    }
    ++gScript->mReads;
    if (!gScript->mRead) mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "bad scene");
    return gScript->mRead;
  }
  bool SupportsStreams() const override { return gScript->mStreams; }
  // Minor and revision are fixed at 5 and 0; only the major comes from the Script.
  bool ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) override {
    major = gScript->mMajor;
    minor = 5;
    revision = 0;
    return true;
  }
  // A mode of 0 is reported as no time mode: the call returns false.
  bool GetTimeMode(int32_t& mode) override {
    mode = gScript->mTimeMode;
    return mode != 0;
  }
  // Reports two items, Model 3 and Geometry 4; the importer's progress total of 7 is their sum.
  bool GetStatistics(ZnxStatistics* statistics) override {
    statistics->Reset();
    CountingStatistics counts;
    counts.AddItem("Model", 3);
    counts.AddItem("Geometry", 4);
    *statistics = counts;
    return true;
  }
  // Rebuilt on every call, so the list always holds the single take named Take 001, owned by the
  // reader.
  ZnxArray<ZnxTakeInfo*>* GetTakeInfoList() override {
    mTakes.Clear();
    mTakes.Add(&mTake);
    return &mTakes;
  }
  ZnxDocumentInfo* GetSceneInfo() override { return gScript->mSceneInfo; }

 private:
  bool mOpen = false;
  ZnxTakeInfo mTake;
  ZnxArray<ZnxTakeInfo*> mTakes;
};

// The registry passes the index within this plug-in and the global id; only the global id is kept.
// Returns null when the Script forbids creation.
ZnxFormatReader* CreateTestReader(ZnxManager* manager, ZnxImporter* importer, int32_t, int32_t id) {
  if (!gScript->mCreate) return nullptr;
  return ZnxNew<TestReader>(manager, importer, id);
}

// Reader 0 ("other") is a foreign format, reader 1 ("tnx") stands in for the native one; the
// built-in native reader keeps "znx".
const char* gImporterExtensions[] = {"other", "tnx", nullptr};
uint8_t gNative[] = {0, 1};
// Answers the registry's questions: the extension list, and a native flag read from gNative at the
// format's index, so the first extension registers as foreign and the second as native.
void* ImporterInfo(int32_t question, int32_t subIndex) {
  if (question == eZnxPluginExtensions) return gImporterExtensions;
  // An index past the two formats gets null, which leaves that entry's native flag unset.
  if (question == eZnxPluginIsNative) return subIndex < 2 ? &gNative[subIndex] : nullptr;
  return nullptr;
}

class ImporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gScript = &mScript;
    // A fresh manager per test; TearDown destroys it.
    mManager = ZnxManager::Create();
    ZnxIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
    int32_t first = -1, count = 0;
    // Both extensions come from one call and take consecutive ids starting at first: first is the
    // foreign format, first+1 the native one.
    registry->RegisterReader(CreateTestReader, ImporterInfo, &first, &count);
    mOther = first;
    mNative = first + 1;
    // The importer falls back to this id when the extension matches no reader, as the extension
    // cases below expect.
    registry->SetNativeReaderId(mNative);
    mImporter = ZnxImporter::Create(mManager, "importer");
    ASSERT_NE(mImporter, nullptr);
  }
  void TearDown() override {
    mManager->Destroy();
    gScript = nullptr;
  }

  Script mScript;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  int32_t mOther = -1;
  int32_t mNative = -1;
};

TEST_F(ImporterTest, ChoosesTheReaderByExtension) {
  struct Case {
    const char* mName;
    bool mNative;
    bool mNativeExtension;
  };
  // scene.TNX is lowered to tnx. scene.unknown and scene match no reader, so they fall back to the
  // native id without a native extension. /folder.tnx/scene takes the text after the last dot,
  // tnx/scene, which matches nothing.
  const Case cases[] = {
      {"scene.tnx", true, true},     {"scene.TNX", true, true},
      {"scene.other", false, false}, {"scene.unknown", true, false},
      {"scene", true, false},        {"/folder.tnx/scene", true, false},
  };
  for (const Case& c : cases) {
    // The same importer is initialized again for each case, so each Initialize must replace the
    // previous reader.
    ASSERT_TRUE(mImporter->Initialize(c.mName)) << c.mName;
    EXPECT_EQ(mImporter->GetReaderId(), c.mNative ? mNative : mOther) << c.mName;
    EXPECT_EQ(mImporter->IsNativeFormat(), c.mNative) << c.mName;
    EXPECT_EQ(mImporter->HasNativeExtension(), c.mNativeExtension) << c.mName;
  }
}

TEST_F(ImporterTest, InitializeFailuresLeaveNoReaderAndSayWhy) {
  // An empty name fails before any reader is chosen.
  EXPECT_FALSE(mImporter->Initialize(""));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::UnknownError);
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Uninitialized filename");

  // Here the factory returns null.
  mScript.mCreate = false;
  EXPECT_FALSE(mImporter->Initialize("a.tnx"));
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Unexpected file type");
  mScript.mCreate = true;

  // The reader's failed open sets InvalidFile, and the importer keeps that code rather than
  // overwriting it.
  mScript.mOpenFailures = 1;
  EXPECT_FALSE(mImporter->Initialize("missing.tnx"));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::InvalidFile) << "the reader's own status";

  // Version 8 is refused for the native id only; mMajor stays 8 for the foreign case below.
  mScript.mMajor = 8;
  EXPECT_FALSE(mImporter->Initialize("future.tnx"));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::UnsupportedFileVersion);
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(),
               "ZNX File version 8 is not supported in this product");
  // A foreign reader is never held to the native version limit.
  EXPECT_TRUE(mImporter->Initialize("future.other"));

  // A null stream fails with the same message as an empty file name.
  EXPECT_FALSE(mImporter->Initialize(nullptr, nullptr, mNative));
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Uninitialized filename");
  int stream;
  // The native reader here answers false to SupportsStreams, so a non-null stream is refused.
  EXPECT_FALSE(mImporter->Initialize(reinterpret_cast<ZnxUserStream*>(&stream), nullptr, mNative));
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Reader doesn't support streams");
}

TEST_F(ImporterTest, ReportsWhatTheFileAnnounces) {
  // The test expects a file announcing major 3 to report version 5.0.0, and a time mode of 0 to
  // leave the caller's value untouched.
  mScript.mMajor = 3;
  mScript.mTimeMode = 0;
  ASSERT_TRUE(mImporter->Initialize("old.tnx"));
  int32_t major = -1, minor = -1, revision = -1;
  mImporter->GetFileVersionNumbers(major, minor, revision);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(revision, 0);
  int32_t mode = 42;
  EXPECT_FALSE(mImporter->GetFileTimeMode(mode));
  EXPECT_EQ(mode, 42);
  // The total 7 is 3 Model plus 4 Geometry, taken from the statistics read at open.
  EXPECT_FLOAT_EQ(mImporter->GetProgress().GetTotal(), 7.0f) << "sum of the announced counts";

  // The statistics are copied into the caller's object. Index 2 is past the two items, and a null
  // target is refused.
  ZnxStatistics statistics;
  ASSERT_TRUE(mImporter->GetFileStatistics(&statistics));
  ASSERT_EQ(statistics.GetItemCount(), 2);
  ZnxString name;
  int32_t count = 0;
  ASSERT_TRUE(statistics.GetItem(1, name, count));
  EXPECT_STREQ(name.CStr(), "Geometry");
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(statistics.GetItem(2, name, count));
  EXPECT_FALSE(mImporter->GetFileStatistics(nullptr));

  mScript.mMajor = 7;
  mScript.mTimeMode = 6;
  ASSERT_TRUE(mImporter->Initialize("new.tnx"));
  mImporter->GetFileVersionNumbers(major, minor, revision);
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 5);
  EXPECT_TRUE(mImporter->GetFileTimeMode(mode));
  EXPECT_EQ(mode, 6);
  // Takes come from the reader's list, and an out-of-range index answers null. Scene info is null
  // because the Script supplies none.
  EXPECT_EQ(mImporter->GetTakeCount(), 1);
  ASSERT_NE(mImporter->GetTakeInfo(0), nullptr);
  EXPECT_STREQ(mImporter->GetTakeInfo(0)->mName.CStr(), "Take 001");
  EXPECT_EQ(mImporter->GetTakeInfo(1), nullptr);
  EXPECT_EQ(mImporter->GetFileSceneInfo(), nullptr);
}

TEST_F(ImporterTest, ImportNamesTheSourceAndKeepsTheEmbeddedUrl) {
  // The file's scene info carries a title that Import copies into the scene's document info.
  ZnxDocumentInfo* fileInfo = ZnxDocumentInfo::Create(mManager, "file info");
  fileInfo->mTitle = "From the file";
  mScript.mSceneInfo = fileInfo;
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(mManager, "info");
  mManager->UnregisterObject(info);  // the scene owns it
  info->EmbeddedUrl.Set<ZnxString>(ZnxString("kept.tnx"));
  scene->SetDocumentInfo(info);

  // The source URL is expected normalized: the dot segment and the doubled slash drop out, giving
  // /tmp/a/scene.tnx. The embedded URL already on the scene survives the import.
  ASSERT_TRUE(mImporter->Initialize("/tmp/./a//scene.tnx"));
  ASSERT_TRUE(mImporter->Import(scene));
  EXPECT_STREQ(scene->GetDocumentInfo()->mTitle.CStr(), "From the file");
  EXPECT_STREQ(scene->GetDocumentInfo()->EmbeddedUrl.Get<ZnxString>().CStr(), "kept.tnx");
  EXPECT_STREQ(scene->GetDocumentInfo()->SrcDocumentUrl.Get<ZnxString>().CStr(), "/tmp/a/scene.tnx");
  EXPECT_FLOAT_EQ(mImporter->GetImportProgress(nullptr), 100.0f);

  // A failed read still names the file and hands over the reader's status.
  mScript.mRead = false;
  ZnxScene* other = ZnxScene::Create(mManager, "other");
  ASSERT_TRUE(mImporter->Initialize("/tmp/b.tnx"));
  // Import returns false, yet the scene still gets document info that names /tmp/b.tnx.
  EXPECT_FALSE(mImporter->Import(other));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::MalformedScene);
  ASSERT_NE(other->GetDocumentInfo(), nullptr);
  EXPECT_STREQ(other->GetDocumentInfo()->SrcDocumentUrl.Get<ZnxString>().CStr(), "/tmp/b.tnx");
}

TEST_F(ImporterTest, ImportOpensTheReaderWhenInitializeCouldNot) {
  // Initialize spends the one scripted open failure. Import then opens again, succeeds and reads
  // once.
  mScript.mOpenFailures = 1;
  EXPECT_FALSE(mImporter->Initialize("late.tnx"));
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  EXPECT_TRUE(mImporter->Import(scene));
  EXPECT_EQ(mScript.mReads.load(), 1);
}

TEST_F(ImporterTest, OwnSettingsAreDestroyedAndRemade) {
  // Without caller settings, Initialize creates the importer's own. Setting null drops them, and
  // the next Initialize makes new ones.
  ASSERT_TRUE(mImporter->Initialize("a.tnx"));
  ZnxIOSettings* own = mImporter->GetIOSettings();
  ASSERT_NE(own, nullptr);
  mImporter->SetIOSettings(nullptr);
  EXPECT_EQ(mImporter->GetIOSettings(), nullptr);
  ASSERT_TRUE(mImporter->Initialize("a.tnx"));
  EXPECT_NE(mImporter->GetIOSettings(), nullptr);

  // The caller's settings are used and never destroyed by the importer.
  ZnxIOSettings* mine = ZnxIOSettings::Create(mManager, "mine");
  ASSERT_TRUE(mImporter->Initialize("a.tnx", -1, mine));
  EXPECT_EQ(mImporter->GetIOSettings(), mine);
  // Destroying the importer leaves the caller's settings alive, so their name is still readable.
  mImporter->Destroy();
  EXPECT_STREQ(mine->GetName(), "mine");
}

TEST_F(ImporterTest, NonBlockingImportIsPolledToItsResult) {
  // Read blocks until released, so the worker is still running at the first poll.
  mScript.mBlockRead = true;
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ASSERT_TRUE(mImporter->Initialize("a.tnx"));
  ASSERT_TRUE(mImporter->Import(scene, true));
  bool result = false;
  EXPECT_TRUE(mImporter->PollImport(result));
  mScript.mReleaseRead = true;
  // Spins until the worker finishes; the poll that sees it done joins it and writes the result.
  while (mImporter->PollImport(result)) {
  }
  EXPECT_TRUE(result);
  result = false;
  EXPECT_FALSE(mImporter->PollImport(result));
  EXPECT_FALSE(result) << "a later poll leaves the result alone";

  // A second import's Initialize waits for the first worker.
  mScript.mReleaseRead = false;
  // This import blocks in Read. Releasing it before Initialize lets the wait end, and two
  // completed reads show that Initialize waited for the worker.
  ASSERT_TRUE(mImporter->Import(scene, true));
  mScript.mReleaseRead = true;
  EXPECT_TRUE(mImporter->Initialize("b.tnx"));
  EXPECT_EQ(mScript.mReads.load(), 2);
}

}  // namespace
