/*
 * Tests the reader base class through ProbeReader, a minimal subclass whose name-based FileOpen
 * records the path it was given, the file's permission bits and the bytes on disk at that moment.
 * Each test can then see which path and which content the base passed on. CountingMemoryFile logs
 * every read size, which shows how in-memory content is copied in chunks. The remaining tests
 * cover the defaults of the optional operations, the first-wins render resolution, the listing of
 * duplicate node names, the built-in flag taken from the manager's registry and the
 * once-per-version missing-extension notice.
 */
#include "sdk/io/znx_format_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_memory_file.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_user_notification.h"

namespace {

// A reader that remembers how it was opened and what the file held at that moment.
class ProbeReader : public ZnxFormatReader {
 public:
  explicit ProbeReader(ZnxManager* manager = nullptr, int32_t id = 3)
      : ZnxFormatReader(manager, id, nullptr) {}
  using ZnxFormatReader::FileOpen;
  bool FileOpen(const char* fileName) override {
    ++mOpens;
    mOpenedName = fileName;
    struct stat st;
    // Only the permission bits are kept, so they can be compared directly with 0600; a failed stat
    // records 0.
    mMode = stat(fileName, &st) == 0 ? (st.st_mode & 0777) : 0;
    FILE* f = std::fopen(fileName, "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) mContent.append(buf, n);
    std::fclose(f);
    return true;
  }
  bool FileClose() override { return true; }
  // Counts as open once any name-based open has been attempted, even one whose fopen failed.
  bool IsFileOpen() override { return mOpens > 0; }
  bool GetReadOptions(bool) override { return true; }
  bool Read(ZnxDocument*) override { return true; }

  int mOpens = 0;
  std::string mOpenedName;
  std::string mContent;
  unsigned mMode = 0;
};

// A memory file that logs the size of every read into a text that outlives it.
class CountingMemoryFile : public ZnxMemoryFile {
 public:
  explicit CountingMemoryFile(std::string* log) : mLog(log) {}
  // Delegates to the memory file, then appends the byte count and a comma to the shared log, so
  // the final empty read shows as "0,".
  uint64_t Read(void* buffer, uint64_t size) override {
    uint64_t n = ZnxMemoryFile::Read(buffer, size);
    *mLog += std::to_string(n) + ",";
    return n;
  }
  // Points at a string owned by the test, which stays valid after the reader has taken the file
  // object.
  std::string* mLog;
};

TEST(ZnxFormatReader, DefaultsOfTheOptionalOperations) {
  ProbeReader reader;
  int32_t a = 9, b = 9, c = 9, mode = 9;
  // Each output starts at 9, so a sum of 0 shows that the default cleared all three instead of
  // leaving them alone.
  EXPECT_FALSE(reader.ReportFileVersion(a, b, c));
  EXPECT_EQ(a + b + c, 0);
  EXPECT_FALSE(reader.GetTimeMode(mode));
  // The time-mode default also clears its output before returning false.
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(reader.GetAxisAndUnit(nullptr, nullptr));
  EXPECT_FALSE(reader.GetStatistics(nullptr));
  EXPECT_EQ(reader.GetSceneInfo(), nullptr);
  EXPECT_EQ(reader.GetTakeInfoList(), nullptr);
  EXPECT_FALSE(reader.SupportsStreams());
  // The null casts select the stream and file-object overloads, and the base refuses both.
  EXPECT_FALSE(reader.FileOpen(static_cast<ZnxUserStream*>(nullptr), nullptr));
  EXPECT_FALSE(reader.FileOpen(static_cast<ZnxFile*>(nullptr)));
  EXPECT_EQ(reader.GetIOSettings(), nullptr);
  EXPECT_EQ(reader.GetId(), 3);
}

TEST(ZnxFormatReader, OpeningWithFlagsOpensByNameWhateverTheFlags) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("scene.znx", "data");
  // Covers no flags, each single bit, both bits and a full byte; every case must reach the
  // name-only overload with the same path.
  for (uint32_t flags : {0u, 1u, 2u, 3u, 0xFFu}) {
    ProbeReader reader;
    EXPECT_TRUE(reader.FileOpen(path.c_str(), flags));
    EXPECT_EQ(reader.mOpenedName, path);
  }
}

TEST(ZnxFormatReader, AFileObjectWithAPathIsReopenedByPath) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("scene.znx", "on disk");
  ZnxFile* file = ZnxNew<ZnxFile>();
  ASSERT_TRUE(file->Open(path.c_str(), ZnxFile::kRead, true));
  ProbeReader reader;
  EXPECT_TRUE(reader.FileOpen(file));
  EXPECT_EQ(reader.mOpenedName, path);
  // A file already on disk needs no copy, so the reader reports an empty temporary-copy path.
  EXPECT_STREQ(reader.GetTemporaryCopy(), "") << "no temporary file";
}

TEST(ZnxFormatReader, InMemoryContentIsCopiedToAPrivateTemporaryFile) {
  // The i*31 pattern includes zero bytes and varies within every 256-byte run, so content copied
  // from the wrong position or cut short would fail the comparison.
  std::string content(70000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31);
  void* block = ZnxMalloc(content.size());
  std::memcpy(block, content.data(), content.size());
  std::string reads;
  auto* file = ZnxNew<CountingMemoryFile>(&reads);
  ASSERT_TRUE(file->OpenOnMemory(block, static_cast<int64_t>(content.size())));
  // The position is moved away from the start, but the copy must still begin at byte 0.
  file->Seek(1234, 0);
  std::string copyPath;
  {
    ProbeReader reader;
    EXPECT_TRUE(reader.FileOpen(file));
    copyPath = reader.mOpenedName;
    EXPECT_EQ(copyPath, reader.GetTemporaryCopy());
    // The copy's path must contain this folder and prefix segment.
    EXPECT_NE(copyPath.find("/wqznxreader"), std::string::npos);
    EXPECT_EQ(reader.mContent, content) << "copied from the start";
    // 70000 = 32768 + 32768 + 4464, and copying stops at the first read that returns 0.
    EXPECT_EQ(reads, "32768,32768,4464,0,") << "chunks until the empty read";
    // 0600 means only the owner may read and write the copy.
    EXPECT_EQ(reader.mMode, 0600u);
    EXPECT_TRUE(ZnxFileUtils::Exist(copyPath.c_str()));
  }
  // The copy lasts only as long as the reader: leaving the block destroyed the reader, and the
  // file went with it.
  EXPECT_FALSE(ZnxFileUtils::Exist(copyPath.c_str())) << "deleted with the reader";
  // The memory block belongs to the test, which frees it once the reader is gone.
  ZnxFree(block);
}

TEST(ZnxFormatReader, TheFirstRenderResolutionWins) {
  ProbeReader reader;
  ZnxString camera, mode;
  double w = -1, h = -1;
  // Nothing has been set yet, so Get fails.
  EXPECT_FALSE(reader.GetRenderResolution(camera, mode, w, h));
  reader.SetRenderResolution("Cam", "Fixed", 640, 480);
  // This second call is ignored, and the values from the first call stay.
  reader.SetRenderResolution("Other", "Custom", 1, 2);
  EXPECT_TRUE(reader.GetRenderResolution(camera, mode, w, h));
  EXPECT_STREQ(camera.CStr(), "Cam");
  EXPECT_STREQ(mode.CStr(), "Fixed");
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST(ZnxFormatReader, DuplicateNodeNamesAreListedOncePerName) {
  ZnxManager* manager = ZnxManager::Create();
  auto node = [manager](const char* name, ZnxNode* parent) {
    ZnxNode* n = ZnxNode::Create(manager, name);
    if (parent) parent->AddChild(n);
    return n;
  };
  ZnxNode* root = node("Root", nullptr);
  node("A", root);
  ZnxNode* b = node("B", root);
  node("A", b);
  ZnxNode* c = node("c", b);
  node("A", c);
  node("C", c);
  node("c", root);
  ProbeReader reader;
  ZnxString text("head");
  EXPECT_FALSE(reader.FindDuplicateNodeNames(root, text, false));
  // The walk visits Root, A, B, A, c, A, C, c. A is listed at its first repeat and later repeats
  // add nothing; c is listed at its repeat under the root. C and c differ in case, so they count
  // as different names.
  EXPECT_STREQ(text.CStr(), "head\n    A\n    c") << "in walk order, names compared byte for byte";

  ZnxNode* clean = node("X", nullptr);
  node("Y", clean);
  node("x", clean);
  ZnxString none;
  // X and x differ in case, so this tree has no duplicates: the call returns true and appends
  // nothing.
  EXPECT_TRUE(reader.FindDuplicateNodeNames(clean, none, true));
  EXPECT_TRUE(none.IsEmpty());
  // A null root counts as having no duplicates.
  EXPECT_TRUE(reader.FindDuplicateNodeNames(nullptr, none, true));
  manager->Destroy();
}

// A plug-in info callback that answers only the extensions question, with a null-terminated list;
// every other question gets null.
void* OneFormat(int32_t question, int32_t) {
  static const char* extensions[] = {"one", nullptr};
  return question == eZnxPluginExtensions ? extensions : nullptr;
}

TEST(ZnxFormatReader, BuiltInComesFromTheManagersRegistry) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOPluginRegistry* registry = manager->GetIOPluginRegistry();
  ASSERT_NE(registry, nullptr);
  int32_t builtIn, added, count;
  // Ids registered while the flag is set are recorded as built-in. The same callback registered
  // after the flag is cleared gets a separate id that is not built-in.
  registry->SetRegisteringBuiltIns(true);
  registry->RegisterReader(nullptr, OneFormat, &builtIn, &count);
  registry->SetRegisteringBuiltIns(false);
  registry->RegisterReader(nullptr, OneFormat, &added, &count);
  EXPECT_TRUE(ProbeReader(manager, builtIn).IsBuiltIn());
  EXPECT_FALSE(ProbeReader(manager, added).IsBuiltIn());
  // An id the registry never handed out is not built-in, and without a manager there is no
  // registry to ask.
  EXPECT_FALSE(ProbeReader(manager, -1).IsBuiltIn());
  EXPECT_FALSE(ProbeReader(nullptr, builtIn).IsBuiltIn());
  manager->Destroy();
}

TEST(ZnxFormatReader, AMissingExtensionIsReportedOncePerNameAndVersion) {
  ZnxManager* manager = ZnxManager::Create();
  ProbeReader reader(manager);
  // Without a notification the read just goes on.
  reader.ReadPluginParameters("Hair", "1.0");
  ZnxUserNotification* note = ZnxUserNotification::Create(manager, "", "");
  ASSERT_NE(note, nullptr);
  const int32_t entries = note->GetEntryCount();
  // The versions 1.0, 1.0, 2.0, 1.0 leave two details, one per distinct version in first-seen
  // order; a repeated name and version adds nothing.
  for (const char* version : {"1.0", "1.0", "2.0", "1.0"}) reader.ReadPluginParameters("Hair", version);
  // The details go into an entry that already exists, so the entry count does not change.
  EXPECT_EQ(note->GetEntryCount(), entries) << "the entry is made once";
  ZnxUserNotificationEntry* entry = note->GetEntry(7);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetLevel(), 2);
  EXPECT_FALSE(entry->IsHidden());
  ASSERT_EQ(entry->GetDetailCount(), 2);
  const char* const expected[] = {"1.0", "2.0"};
  for (int32_t i = 0; i < 2; ++i) {
    // Each detail names the extension and its version inside a fixed sentence.
    const std::string text = std::string("The ZNX plug-in cannot locate ZNX plug-in extension Hair version ") +
                             expected[i] +
                             " that is associated with this file. The import process will continue without it, "
                             "which may cause unexpected results.";
    EXPECT_STREQ(entry->GetDetail(i)->CStr(), text.c_str());
  }
  manager->Destroy();
}

}  // namespace
