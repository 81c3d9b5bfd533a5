/*
 * Tests the exporter against a scripted writer plug-in that each fixture registers in a fresh
 * manager: SetUp points the global script at the fixture's own Script, registers two writer ids (a
 * foreign text format and the native one), and creates the exporter and a scene. The exporter
 * creates TextWriter through CreateTextWriter; the writer reads the script to decide whether to
 * fail, block or accept streams, and writes back what it was handed (version, pivot rate, export
 * value, progress) and how often it was created, destroyed and called. Tests then compare the
 * exporter's status, the written file and those counters.
 */
#include "sdk/io/znx_exporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/znx_format_writer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_scene.h"

namespace exporter_test {

// What the next test writer does and what the writers saw; each test sets it up.
struct Script {
  // False makes the factory answer null, so the exporter gets no writer at all.
  bool mCreate = true;
  // Makes FileCreate by name fail; with no reason set, the writer leaves the status untouched.
  bool mCreateFails = false;
  const char* mCreateReason = nullptr;  // the writer's own text when creating fails
  bool mWriteFails = false;
  // Read by SupportsStreams; a stream export needs it true.
  bool mStreams = false;
  // With mBlockWrite set, Write spins until mReleaseWrite turns true; the flag is atomic because
  // the non-blocking test sets it while the write runs on another thread.
  bool mBlockWrite = false;
  std::atomic<bool> mReleaseWrite{false};
  // Counters and captures written by the writers; tests compare differences before and after, or
  // absolute values in a fresh fixture.
  int32_t mCreated = 0;
  int32_t mDestroyed = 0;
  int32_t mWrites = 0;
  int32_t mOptionCalls = 0;
  // The version name the writer had when its file was created, which shows whether
  // SetExportVersion reached it in time.
  std::string mVersionAtCreate;
  // Starts at -1 so a write that never happened is distinguishable from one that was handed 0.
  double mRateAtWrite = -1.0;
  int32_t mValueAtWrite = -1;
  bool mStreamCreate = false;
  bool mProgressGiven = false;
};
// Set in SetUp and cleared in TearDown; the writer and factory dereference it without a check, so
// they must only run inside a test.
Script* gScript = nullptr;

// Writes a one-line text file naming the scene, so that an export leaves a real file.
class TextWriter : public ZnxFormatWriter {
 public:
  // Reports into the exporter's own status object, so errors set by the writer are what the
  // exporter's GetStatus returns.
  TextWriter(ZnxManager* manager, ZnxExporter* exporter, int32_t id)
      : ZnxFormatWriter(manager, id, &exporter->GetStatus()) {
    ++gScript->mCreated;
    // Takes whatever settings the exporter holds at creation time, its own or the caller's.
    SetIOSettings(exporter->GetIOSettings());
  }
  ~TextWriter() override {
    FileClose();
    ++gScript->mDestroyed;
  }
  using ZnxFormatWriter::FileCreate;
  // The using declaration above keeps the base's other FileCreate overloads visible next to these
  // two overrides.
  bool FileCreate(const char* fileName) override {
    gScript->mVersionAtCreate = GetVersionName();
    if (gScript->mCreateFails) {
      // Only an explicit reason is written into the status; otherwise the exporter is left to
      // report the failure with its own text.
      if (gScript->mCreateReason) mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "%s", gScript->mCreateReason);
      return false;
    }
    mFile = std::fopen(fileName, "wb");
    if (!mFile) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "cannot write %s", fileName);
    return mFile != nullptr;
  }
  // Accepts any stream without touching it and only records that the stream path was taken.
  bool FileCreate(ZnxUserStream*, void*) override {
    gScript->mStreamCreate = true;
    gScript->mVersionAtCreate = GetVersionName();
    return mStreamOpen = true;
  }
  bool FileClose() override {
    if (mFile) std::fclose(mFile);
    mFile = nullptr;
    mStreamOpen = false;
    return true;
  }
  // Counts as open after either a successful file create or a stream create.
  bool IsFileOpen() override { return mFile || mStreamOpen; }
  void GetWriteOptions() override { ++gScript->mOptionCalls; }
  bool Write(ZnxDocument* document) override {
    // A busy wait on the script: it holds the write open so a test can poll the exporter while the
    // export is still running.
    while (gScript->mBlockWrite && !gScript->mReleaseWrite.load()) {
    }
    ++gScript->mWrites;
    // Captured before the failure check, so failing writes still show what the exporter passed in.
    gScript->mRateAtWrite = GetPivotConversionRate();
    gScript->mValueAtWrite = GetExportValue();
    // A null document is treated as a failure here too, so a write without a document could never
    // succeed silently.
    if (gScript->mWriteFails || !document) {
      mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "cannot write the scene");
      return false;
    }
    // Only file exports produce text; stream exports write nothing, e.g. a scene named "My Scene"
    // gives the line "scene My Scene".
    if (mFile) std::fprintf(mFile, "scene %s\n", document->GetName());
    return true;
  }
  // Records only whether a progress object was handed over, not its value.
  void SetProgress(ZnxProgress* progress) override { gScript->mProgressGiven = progress != nullptr; }
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}
  // Decided per test through the script, so one fixture can test both refusal and acceptance of
  // streams.
  bool SupportsStreams() const override { return gScript->mStreams; }

 private:
  std::FILE* mFile = nullptr;
  bool mStreamOpen = false;
};

// Serves every id registered with it; the third argument is not used.
ZnxFormatWriter* CreateTextWriter(ZnxManager* manager, ZnxExporter* exporter, int32_t, int32_t id) {
  if (!gScript->mCreate) return nullptr;
  return ZnxNew<TextWriter>(manager, exporter, id);
}

// Writer 0 ("txt") is a foreign format, writer 1 ("tnx") the native one.
const char* gExtensions[] = {"txt", "tnx", nullptr};
// Only writer 1 (the native one) answers with versions; the list is null-terminated, so
// versions[2] is the end mark.
const char* gVersions[] = {"ZNX201600", "ZNX201400", nullptr};
// One flag per writer index: 0 for the text writer, 1 for the native writer.
uint8_t gNative[] = {0, 1};
// Answers the registry's questions about the two writers; unknown questions and indices outside 0
// and 1 get null.
void* Info(int32_t question, int32_t subIndex) {
  if (question == eZnxPluginExtensions) return gExtensions;
  if (question == eZnxPluginVersions) return subIndex == 1 ? gVersions : nullptr;
  if (question == eZnxPluginIsNative) return subIndex < 2 ? &gNative[subIndex] : nullptr;
  return nullptr;
}

// A stream that only names its preferred writer.
class PreferringStream : public ZnxUserStream {
 public:
  // A writer id of -1 means the stream prefers none, leaving the choice to an explicit id.
  explicit PreferringStream(int32_t writer) : mWriter(writer) {}
  int32_t GetState() override { return 1; }
  bool Open(void*) override { return true; }
  bool Close() override { return true; }
  bool Discard() override { return true; }
  int32_t Write(const void*, int32_t size) override { return size; }
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t PreferredReaderId() override { return -1; }
  int32_t PreferredWriterId() override { return mWriter; }
  void Seek(const int64_t*, const int32_t*) override {}
  int64_t GetPosition() override { return 0; }
  void SetPosition(int64_t) override {}
  int32_t GetError() override { return 0; }
  void ClearError() override {}

 private:
  int32_t mWriter;
};

// Returns the whole file as bytes; a missing file yields an empty string, which fails the content
// checks.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExporterTest : public ::testing::Test {
 protected:
  // The script must be in place before anything can call the factory.
  void SetUp() override {
    gScript = &mScript;
    mManager = ZnxManager::Create();
    ZnxIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
    int32_t first = -1, count = 0;
    // The registry reports the first id it assigned and how many it added; the test's two ids are
    // first and first + 1 in extension-list order.
    registry->RegisterWriter(CreateTextWriter, Info, &first, &count);
    ASSERT_EQ(count, 2);
    mText = first;
    mNative = first + 1;
    // Makes writer 1 the fallback the exporter uses for unknown or missing extensions.
    registry->SetNativeWriterId(mNative);
    mExporter = ZnxExporter::Create(mManager, "exporter");
    ASSERT_NE(mExporter, nullptr);
    mScene = ZnxScene::Create(mManager, "My Scene");
    // Named after the running test, so tests never share an output file; any leftover from an
    // earlier run is removed first.
    mPath = ::testing::TempDir() + "exporter_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::remove(mPath.c_str());
  }
  // Destroying the manager also destroys the objects it owns, such as the exporter, scene and
  // settings created on it.
  void TearDown() override {
    mManager->Destroy();
    std::remove(mPath.c_str());
    gScript = nullptr;
  }

  Script mScript;
  ZnxManager* mManager = nullptr;
  ZnxExporter* mExporter = nullptr;
  ZnxScene* mScene = nullptr;
  std::string mPath;
  int32_t mText = -1;
  int32_t mNative = -1;
};

// Initialize only picks a writer id; it opens nothing, so fake names succeed.
TEST_F(ExporterTest, ChoosesTheWriterByExtensionOrStream) {
  struct Case {
    const char* mName;
    bool mNative;
  };
  // Extension matching ignores case ("TXT" still picks the text writer); an unknown extension or
  // none at all falls back to the native writer.
  const Case cases[] = {{"scene.txt", false}, {"scene.TXT", false}, {"scene.tnx", true},
                        {"scene.unknown", true}, {"scene", true}};
  for (const Case& c : cases) {
    EXPECT_TRUE(mExporter->Initialize(c.mName)) << "nothing is opened yet";
    EXPECT_EQ(mExporter->GetWriterId(), c.mNative ? mNative : mText) << c.mName;
    EXPECT_EQ(mExporter->IsNativeFormat(), c.mNative) << c.mName;
  }
  EXPECT_TRUE(mExporter->Initialize("scene.tnx", mText)) << "an explicit id wins";
  EXPECT_EQ(mExporter->GetWriterId(), mText);

  ASSERT_TRUE(mExporter->Initialize("scene.tnx"));
  // The versions come from the chosen writer's registry entry, here the native one, through Info.
  const char* const* versions = mExporter->GetWriterVersions();
  ASSERT_NE(versions, nullptr);
  EXPECT_STREQ(versions[0], "ZNX201600");
  EXPECT_EQ(versions[2], nullptr);

  // With no explicit id, a stream's preferred writer id decides; an explicit id passed to
  // Initialize overrides it.
  PreferringStream stream(mText);
  EXPECT_TRUE(mExporter->Initialize(&stream, nullptr));
  EXPECT_EQ(mExporter->GetWriterId(), mText);
  EXPECT_EQ(mExporter->GetStream(), &stream);
  EXPECT_TRUE(mExporter->Initialize(&stream, nullptr, mNative));
  EXPECT_EQ(mExporter->GetWriterId(), mNative);
}

TEST_F(ExporterTest, ExportWritesThroughAFreshWriterAndDestroysIt) {
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(mManager, "info");
  mManager->UnregisterObject(info);
  mScene->SetDocumentInfo(info);
  ASSERT_TRUE(mExporter->Initialize(mPath.c_str()));
  // Succeeds although no writer exists yet: the version and value are stored and handed to the
  // writer Export creates, as mVersionAtCreate and mValueAtWrite show.
  ASSERT_TRUE(mExporter->SetExportVersion("ZNX201400", 7)) << "no writer yet: stored";
  mExporter->SetPivotConversionRate(30.0);

  // One export creates exactly one writer and destroys it before returning, passes the pivot rate
  // and a progress object, and leaves progress at 100.
  ASSERT_TRUE(mExporter->Export(mScene)) << mExporter->GetStatus().GetErrorString();
  EXPECT_FALSE(mExporter->GetStatus().Error());
  EXPECT_EQ(ReadFile(mPath), "scene My Scene\n");
  EXPECT_EQ(mScript.mCreated, 1);
  EXPECT_EQ(mScript.mDestroyed, 1) << "no writer outlives its export";
  EXPECT_EQ(mScript.mVersionAtCreate, "ZNX201400");
  EXPECT_EQ(mScript.mValueAtWrite, 7);
  EXPECT_EQ(mScript.mRateAtWrite, 30.0);
  EXPECT_TRUE(mScript.mProgressGiven);
  EXPECT_EQ(mExporter->GetExportProgress(nullptr), 100.0f);
  // A successful export records the output path as both the document URL and the source document
  // URL of the scene's information.
  EXPECT_EQ(info->DocumentUrl.Get<ZnxString>(), ZnxString(mPath.c_str()));
  EXPECT_EQ(info->SrcDocumentUrl.Get<ZnxString>(), ZnxString(mPath.c_str()));

  // A rate within 2^-52 of zero is never handed over: the writer keeps its own.
  mExporter->SetPivotConversionRate(1e-20);
  // The writer reports 0.0 because the exporter did not set a rate, so GetPivotConversionRate
  // returns the writer's own value.
  ASSERT_TRUE(mExporter->Export(mScene));
  EXPECT_EQ(mScript.mRateAtWrite, 0.0);
  EXPECT_EQ(mScript.mCreated, 2);
  EXPECT_EQ(mScript.mDestroyed, 2);
}

TEST_F(ExporterTest, FailuresKeepTheirReason) {
  struct Case {
    const char* mWhat;
    const char* mFile;
    bool mCreate;
    bool mCreateFails;
    const char* mReason;
    bool mWriteFails;
    bool mNullDocument;
    int32_t mCode;
    const char* mText;
  };
  // A null file means the fixture's real temporary path; an empty string means no name. A null
  // text means the status's default message for that code.
  const Case cases[] = {
      {"no file name", "", true, false, nullptr, false, false, 1, "Uninitialized filename"},
      {"no writer", "x.txt", false, false, nullptr, false, false, 1, "File not created"},
      {"create fails silently", "x.txt", true, true, nullptr, false, false, 1, "File not created"},
      {"create fails with a reason", "x.txt", true, true, "disk full", false, false, 7, "disk full"},
      {"write fails", nullptr, true, false, nullptr, true, false, 8, "cannot write the scene"},
      // Write is never called without a document; the caller's mistake is named.
      {"no document", nullptr, true, false, nullptr, false, true, 3, nullptr},
  };
  for (const Case& c : cases) {
    mScript.mCreate = c.mCreate;
    mScript.mCreateFails = c.mCreateFails;
    mScript.mCreateReason = c.mReason;
    mScript.mWriteFails = c.mWriteFails;
    const int32_t destroyedBefore = mScript.mDestroyed;
    const int32_t createdBefore = mScript.mCreated;
    // Initialize succeeds in every row, so each failure comes from Export itself.
    ASSERT_TRUE(mExporter->Initialize(c.mFile ? c.mFile : mPath.c_str()));
    EXPECT_FALSE(mExporter->Export(c.mNullDocument ? nullptr : mScene)) << c.mWhat;
    EXPECT_EQ(mExporter->GetStatus().GetCode(), c.mCode) << c.mWhat;
    EXPECT_STREQ(mExporter->GetStatus().GetErrorString(),
                 c.mText ? c.mText : ZnxStatus::GetDefaultMessage(c.mCode))
        << c.mWhat;
    // Whether Export fails before or after creating a writer, the counts of created and destroyed
    // writers rise by the same amount.
    EXPECT_EQ(mScript.mDestroyed - destroyedBefore, mScript.mCreated - createdBefore)
        << c.mWhat << ": every writer made is destroyed";
  }
}

TEST_F(ExporterTest, StreamsNeedAWriterThatTakesThem) {
  // Prefers no writer; the explicit text-writer id decides.
  PreferringStream stream(-1);
  ASSERT_TRUE(mExporter->Initialize(&stream, nullptr, mText));
  // The writer refuses streams, so the export fails with the generic text and the stream overload
  // of FileCreate is never reached.
  EXPECT_FALSE(mExporter->Export(mScene));
  EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "File not created");
  EXPECT_FALSE(mScript.mStreamCreate);

  mScript.mStreams = true;
  ASSERT_TRUE(mExporter->Initialize(&stream, nullptr, mText));
  EXPECT_TRUE(mExporter->Export(mScene));
  EXPECT_TRUE(mScript.mStreamCreate);
  EXPECT_EQ(mScript.mDestroyed, mScript.mCreated);
}

TEST_F(ExporterTest, ExportOptionsKeepTheWriterForTheNextExport) {
  mScript.mCreate = false;
  ASSERT_TRUE(mExporter->Initialize(mPath.c_str()));
  // Without a writer there are no options to ask for; the failure is reported like a failed
  // create.
  EXPECT_FALSE(mExporter->GetExportOptions());
  EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "File not created");

  mScript.mCreate = true;
  ASSERT_TRUE(mExporter->Initialize(mPath.c_str()));
  // Creates a writer, asks it for its write options once, and keeps it for the next export.
  EXPECT_TRUE(mExporter->GetExportOptions());
  EXPECT_EQ(mScript.mOptionCalls, 1);
  // The version set now reaches the writer that exists.
  EXPECT_TRUE(mExporter->SetExportVersion("ZNX201600", 2));
  EXPECT_TRUE(mExporter->Export(mScene));
  // Export reused the kept writer instead of creating another, and still destroyed it afterwards.
  EXPECT_EQ(mScript.mCreated, 1) << "the export used the writer the options made";
  EXPECT_EQ(mScript.mVersionAtCreate, "ZNX201600");
  EXPECT_EQ(mScript.mDestroyed, 1);
}

TEST_F(ExporterTest, NonBlockingExportIsPolled) {
  mScript.mBlockWrite = true;
  ASSERT_TRUE(mExporter->Initialize(mPath.c_str()));
  // With the flag true Export returns at once while the writer blocks in Write, so the file is
  // finished only after polling ends.
  ASSERT_TRUE(mExporter->Export(mScene, true));
  bool result = false;
  // True means the export is still running; result is only written when a poll sees it finish.
  EXPECT_TRUE(mExporter->PollExport(result)) << "still writing";
  mScript.mReleaseWrite = true;
  // Spins until the export finishes; the last poll returns false and stores the export's outcome
  // in result.
  while (mExporter->PollExport(result)) {
  }
  EXPECT_TRUE(result);
  EXPECT_EQ(mScript.mWrites, 1);
  EXPECT_EQ(mScript.mDestroyed, 1);
  result = false;
  EXPECT_FALSE(mExporter->PollExport(result));
  EXPECT_FALSE(result) << "later polls leave the result alone";
  EXPECT_EQ(ReadFile(mPath), "scene My Scene\n");
}

TEST_F(ExporterTest, RenderResolutionNeedsAModeAndTwoSizes) {
  struct Case {
    const char* mMode;
    double mWidth;
    double mHeight;
    bool mTaken;
  };
  // Only a non-empty mode with a width and height both above zero is taken; a null or empty mode,
  // or a zero or negative size, leaves the header without a camera resolution.
  const Case cases[] = {{"Fixed", 640, 480, true}, {"", 640, 480, false},
                        {nullptr, 640, 480, false}, {"Fixed", 0, 480, false},
                        {"Fixed", 640, 0, false},   {"Fixed", -1, 480, false}};
  for (const Case& c : cases) {
    // Reset clears the previous case's resolution, which would otherwise still be present.
    mExporter->Reset();
    mExporter->SetRenderResolution("Camera", c.mMode, c.mWidth, c.mHeight);
    const ZnxFileHeaderInfo* info = mExporter->GetFileHeaderInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mCameraResolutionPresent, c.mTaken) << (c.mMode ? c.mMode : "null");
    // A refused resolution leaves the width at 0.0.
    EXPECT_EQ(info->mCameraWidth, c.mTaken ? c.mWidth : 0.0);
    if (c.mTaken) {
      EXPECT_STREQ(info->mCameraName.CStr(), "Camera");
    }
  }
  // Its result is not checked: only the side effect of clearing the header information matters
  // here.
  mExporter->Initialize("again.tnx");
  EXPECT_FALSE(mExporter->GetFileHeaderInfo()->mCameraResolutionPresent) << "Initialize resets";
}

TEST_F(ExporterTest, SettingsAreTheCallersOrOwnOnes) {
  ASSERT_TRUE(mExporter->Initialize("a.tnx"));
  // With no settings passed to Initialize the exporter supplies its own, whose name is "IOSRoot".
  ZnxIOSettings* own = mExporter->GetIOSettings();
  ASSERT_NE(own, nullptr) << "none given: own settings";
  EXPECT_STREQ(own->GetName(), "IOSRoot");
  ZnxIOSettings* given = ZnxIOSettings::Create(mManager, "given");
  // An id of -1 keeps choosing the writer by extension; only the settings change.
  ASSERT_TRUE(mExporter->Initialize("a.tnx", -1, given));
  EXPECT_EQ(mExporter->GetIOSettings(), given);
  ASSERT_TRUE(mExporter->GetExportOptions());
  mExporter->SetIOSettings(nullptr);
  EXPECT_EQ(mExporter->GetIOSettings(), nullptr) << "the caller's settings are forgotten";
}

TEST_F(ExporterTest, LegacyContentNeedsAStreamAndAScene) {
  // Without a stream nothing is written and the status carries the create-failure text.
  EXPECT_FALSE(mExporter->ExportLegacyContent(mScene, nullptr));
  EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "File not created");

  ZnxStatus streamStatus;
  // The field stream reports into its own status, separate from the exporter's.
  ZnxFieldStream stream(&streamStatus, false);
  mExporter->Reset();
  ZnxDocument* notAScene = ZnxDocument::Create(mManager, "document");
  // A plain document instead of a scene is refused; the status text expected here is "Out of disk
  // space".
  EXPECT_FALSE(mExporter->ExportLegacyContent(notAScene, &stream));
  EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "Out of disk space");

  // A stream that holds no file refuses the writes: that reason is kept.
  mExporter->Reset();
  // Reset first, so the message checked is the one from this call and not the previous case's.
  EXPECT_FALSE(mExporter->ExportLegacyContent(mScene, &stream));
  EXPECT_STREQ(mExporter->GetStatus().GetErrorString(), "File not opened");
}

TEST(ZnxExporterVersions, NumbersComeFromTheExactName) {
  struct Case {
    const char* mName;
    int32_t mNumber;
  };
  // The expected numbers are pinned per name; the lookup is exact, so a lowercase prefix, a
  // trailing blank, a shortened name, an empty string or null give -1.
  const Case cases[] = {
      {"ZNX201600", 201600}, {"ZNX201400", 201400}, {"ZNX201300", 201300},
      {"ZNX201200", 201200}, {"ZNX201100", 201100}, {"ZNX201000", 201000},
      {"ZNX200900", 200900}, {"ZNX200611", 200611}, {"ZNX200608", 200608},
      {"ZNX200602_TQ75", 200602}, {"ZNX60_TQ60", 6000}, {"ZNX200508_TQ70", 2005},
      {"znx201600", -1},     {"ZNX201600 ", -1},    {"ZNX2016", -1},
      {"", -1},              {nullptr, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetVersionNumberFromName(c.mName), c.mNumber) << (c.mName ? c.mName : "null");
}

}  // namespace exporter_test
