/*
 * Tests the user notification against a real manager. The fixture builds a RecordingNotification
 * in a test folder, initialises it and clears the start-up posts, so each test starts with only
 * the built-in entries. Raising details adds occurrences, whose detail index is later read back.
 * Output calls post log messages, which Recorder hears through the manager's emitter, and also
 * reach SendToOutput, where RecordingNotification lists what was sent. The last test drives the
 * static Create and Destroy and checks the log file on disk: its permissions, and how it treats
 * links and names with a folder part.
 */
#include "sdk/scene/znx_user_notification.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_log_listener.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/object/znx_manager.h"

namespace {

struct Posted {
  std::string mKind;
  std::string mText;
};

// Hears what the notification posts through the manager's emitter.
class Recorder : public ZnxMessageListener {
 public:
  void HandleMessage(ZnxMessage* message) override {
    // Only log messages are kept; any other message through the same emitter is ignored.
    auto* log = dynamic_cast<ZnxLogMsg*>(message);
    if (!log) return;
    char text[1024] = {};
    log->ExpandText(text, sizeof text, nullptr);
    // Error is tested before Warning, so a message that is both is recorded as Error.
    std::string kind = message->IsA("Error")     ? "Error"
                       : message->IsA("Warning") ? "Warning"
                                                 : "Info";
    mPosted.push_back({kind, text});
  }
  std::vector<Posted> mPosted;
};

// Records what reaches the output hook.
class RecordingNotification : public ZnxUserNotification {
 public:
  using ZnxUserNotification::ZnxUserNotification;
  std::vector<std::pair<std::string, int32_t>> mSent;

 protected:
  // Keeps the entry name and detail index for every call, including hidden entries and noLog
  // outputs, which post nothing to the emitter.
  bool SendToOutput(bool, const ZnxUserNotificationEntry* entry, int32_t detail) override {
    mSent.emplace_back(entry->GetName().CStr(), detail);
    return true;
  }
};

class UserNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the manager exists, so the notification's log lands in the per-test folder.
    ZnxPathUtils::SetTempFolder(mFolder.Path());
    mManager = ZnxManager::Create();
    mManager->GetMessageEmitter()->AddListener(&mRecorder);
    mNote = ZnxNew<RecordingNotification>(mManager, "test.log", "start");
    mNote->Initialize();
    // Drops what Initialize posted, such as the start-up text, so tests see only their own posts.
    mRecorder.mPosted.clear();
  }
  void TearDown() override {
    // Closed and deleted before the listener is removed and the manager destroyed, so anything
    // posted on close still reaches a live Recorder.
    mNote->Close();
    ZnxDelete(mNote);
    mManager->GetMessageEmitter()->RemoveListener(&mRecorder);
    mManager->Destroy();
    ZnxPathUtils::SetTempFolder(nullptr);
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  Recorder mRecorder;
  RecordingNotification* mNote = nullptr;
};

}  // namespace

TEST_F(UserNotificationTest, BuiltInEntriesAreRegisteredHiddenInOrder) {
  ASSERT_EQ(mNote->GetEntryCount(), 8);
  // Registration order puts id 7 before id 6, so index and id differ for the last two entries.
  const int32_t ids[] = {0, 1, 2, 3, 4, 5, 7, 6};
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(mNote->GetEntryAt(i), mNote->GetEntry(ids[i])) << i;
    EXPECT_TRUE(mNote->GetEntryAt(i)->IsHidden());
  }
  EXPECT_STREQ(mNote->GetEntry(6)->GetName().CStr(), "Embed Media:");
  EXPECT_EQ(mNote->GetEntry(6)->GetLevel(), 2);
  EXPECT_EQ(mNote->GetEntryAt(8), nullptr);
  // Re-registering keeps the first texts.
  EXPECT_EQ(mNote->AddEntry(5, "other", "other", 4), 5);
  EXPECT_STREQ(mNote->GetEntry(5)->GetName().CStr(), "BindPose - Mismatched Matrices");
  EXPECT_EQ(mNote->GetEntryCount(), 8);
}

TEST_F(UserNotificationTest, DetailsAndOccurrences) {
  // Registers the entry so that the refusal below comes from the negative id itself.
  mNote->AddEntry(-3, "negative", "never raised", 1);
  struct Case {
    int32_t mId;
    const char* mText;
    int32_t mOccurrence;
    int32_t mDetail;
  };
  const Case cases[] = {
      {42, "a", -1, 0},   // not registered: nothing
      {-3, "a", -1, 0},   // negative ids are refused
      {7, "first", 0, 0},
      {7, "", 1, -1},     // empty: an occurrence without a detail
      {7, "first", 2, -1},  // repeated: kept once
      {7, "second", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mText);
    // The result is the new occurrence's index. Each accepted call adds one, even when the text
    // adds no detail.
    EXPECT_EQ(mNote->AddDetail(c.mId, c.mText), c.mOccurrence);
    if (c.mOccurrence < 0) continue;
    ZnxUserNotificationEntry* entry = nullptr;
    // Occurrence 2 repeats "first", so its detail index is -1; "second" becomes detail 1 of entry
    // 7.
    EXPECT_EQ(mNote->GetOccurrence(c.mOccurrence, entry), c.mDetail);
    EXPECT_EQ(entry, mNote->GetEntry(c.mId));
  }
  EXPECT_EQ(mNote->GetOccurrenceCount(), 4);
  EXPECT_EQ(mNote->GetEntry(7)->GetDetailCount(), 2);
  // Raising an entry makes it visible; entry -3 was never raised and stays hidden.
  EXPECT_FALSE(mNote->GetEntry(7)->IsHidden());
  EXPECT_TRUE(mNote->GetEntry(-3)->IsHidden());
  ZnxUserNotificationEntry* entry = nullptr;
  EXPECT_EQ(mNote->GetOccurrence(9, entry), -2);
  EXPECT_EQ(entry, nullptr);

  mNote->Close();
  // After Close, counts read -1 and GetOccurrence reads 0, which tells closed apart from out of
  // range (-2).
  EXPECT_EQ(mNote->GetEntryCount(), -1);
  EXPECT_EQ(mNote->GetOccurrence(0, entry), 0);
  EXPECT_FALSE(mNote->Output(0, -1, false));
}

TEST_F(UserNotificationTest, LogLinesByLevelAndDetail) {
  // Levels 3 and 6 give the bracketed names ERROR and WARNING, by the lowest set bit. Both are
  // still posted as Error messages, while level 4 is posted as Info.
  mNote->AddEntry(20, "Three", "level three", 3);
  mNote->AddEntry(21, "Six", "level six", 6);
  mNote->AddEntry(22, "Info", "level four", 4);
  mNote->AddDetail(20, "x");
  mNote->AddDetail(21, "");
  mNote->AddDetail(22, "a");
  // The same text twice gives occurrence 4 with detail index -1. Newline and escape characters
  // come out as \x0A and \x1B in the posted line.
  mNote->AddDetail(22, "b\nforged\x1b[2J");
  mNote->AddDetail(22, "b\nforged\x1b[2J");

  EXPECT_TRUE(mNote->OutputById(20, 0, false));
  EXPECT_TRUE(mNote->OutputById(21, 0, false));
  // The second occurrence of entry 22 added the second detail: only it is shown.
  EXPECT_TRUE(mNote->Output(1, 3, false));
  // The last entry is 22, so in entry mode it prints all of its details in order: "a", then the
  // escaped text.
  EXPECT_TRUE(mNote->Output(0, mNote->GetEntryCount() - 1, false));
  const std::vector<Posted> expected = {
      {"Error", "[ERROR  ] Three - level three x"},
      {"Error", "[WARNING] Six - level six"},
      {"Info", "[INFO   ] Info - level four b\\x0Aforged\\x1B[2J"},
      {"Info", "[INFO   ] Info - level four a b\\x0Aforged\\x1B[2J"},
  };
  ASSERT_EQ(mRecorder.mPosted.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(mRecorder.mPosted[i].mKind, expected[i].mKind) << i;
    EXPECT_EQ(mRecorder.mPosted[i].mText, expected[i].mText) << i;
  }
  // An occurrence that added no detail shows all of its entry's details.
  mRecorder.mPosted.clear();
  EXPECT_TRUE(mNote->Output(1, 4, true));
  EXPECT_EQ(mNote->mSent.back().second, -1);
  // Occurrences run 0 to 4, so index 5 fails; kind 2 and index -2 fail as well.
  EXPECT_FALSE(mNote->Output(1, 5, false));
  EXPECT_FALSE(mNote->Output(2, -1, false));
  EXPECT_FALSE(mNote->Output(0, -2, false));
  EXPECT_TRUE(mRecorder.mPosted.empty());
  // Hidden entries are sent to the output but never posted.
  mNote->mSent.clear();
  // Index 0 is built-in entry 0, still hidden.
  EXPECT_TRUE(mNote->Output(0, 0, false));
  EXPECT_EQ(mNote->mSent.size(), 1u);
  EXPECT_TRUE(mRecorder.mPosted.empty());
  EXPECT_TRUE(mNote->OutputMessage("Loose", "text", 2, true));
  EXPECT_TRUE(mRecorder.mPosted.empty());
}

TEST_F(UserNotificationTest, OutputByIdSendsEachOccurrenceWithADetail) {
  // Three occurrences of entry 3 with detail indexes 0, -1 (no text) and 1, sent in that order.
  mNote->AddDetail(3, "n1");
  mNote->AddDetail(3);
  mNote->AddDetail(3, "n2");
  mNote->mSent.clear();
  EXPECT_TRUE(mNote->OutputById(3, 1, true));
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"BindPose - Incomplete BindPose [link nodes]", 0},
      {"BindPose - Incomplete BindPose [link nodes]", -1},
      {"BindPose - Incomplete BindPose [link nodes]", 1}};
  EXPECT_EQ(mNote->mSent, expected);
  EXPECT_FALSE(mNote->OutputById(4, 1, true));  // no occurrence
  EXPECT_FALSE(mNote->OutputById(3, 2, true));
}

TEST_F(UserNotificationTest, IteratorSnapshots) {
  mNote->AddDetail(5, "link");
  mNote->AddDetail(0);
  mNote->AddDetail(5, "other");
  {
    // Mask 2 holds only entry 5. Entry 0 is visible too but matches mask 3, not 2.
    ZnxUserNotificationFilteredIterator warnings(*mNote, 2, 0, false);
    ASSERT_EQ(warnings.GetCount(), 1);
    // Next from the reset position returns null; a walk has to begin with First.
    EXPECT_EQ(warnings.Next(), nullptr);
    ZnxUserNotificationEntry* first = warnings.First();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDetailCount(), 2);
    EXPECT_EQ(warnings.Next(), nullptr);
    // Next past the end keeps the position at the last item, so Previous returns it; one more step
    // back gives null.
    EXPECT_EQ(warnings.Previous(), first);
    EXPECT_EQ(warnings.Previous(), nullptr);
  }
  ZnxUserNotificationFilteredIterator bare(*mNote, 3, 0, true);
  ASSERT_EQ(bare.GetCount(), 2);
  // withoutDetails snapshots the entries with no details, while the real entry 5 keeps two.
  EXPECT_EQ(bare.First()->GetDetailCount(), 0);

  ZnxUserNotificationFilteredIterator occurrences(*mNote, 7, 1, false);
  ASSERT_EQ(occurrences.GetCount(), 3);
  std::vector<int32_t> details;
  for (auto* item = occurrences.First(); item; item = occurrences.Next()) {
    details.push_back(item->GetDetailCount());
  }
  // In occurrence mode each snapshot carries only that occurrence's own detail: "link", none,
  // "other".
  EXPECT_EQ(details, (std::vector<int32_t>{1, 0, 1}));
  mNote->mSent.clear();
  EXPECT_TRUE(mNote->Output(occurrences, true));
  EXPECT_EQ(mNote->mSent.size(), 3u);
  EXPECT_EQ(occurrences.Next(), nullptr);  // left reset

  // Mask 4 matches no visible entry, so the snapshot is empty and Output reports false.
  ZnxUserNotificationFilteredIterator none(*mNote, 4, 0, false);
  EXPECT_EQ(none.First(), nullptr);
  EXPECT_FALSE(mNote->Output(none, true));
  EXPECT_EQ(ZnxUserNotificationFilteredIterator::GetLevelIndex(6), 1);
  EXPECT_EQ(ZnxUserNotificationFilteredIterator::GetLevelIndex(8), 0);
}

TEST(UserNotificationLog, ManagerOwnsOneWithAPrivateLog) {
  ZnxTestFolder temp;
  ZnxPathUtils::SetTempFolder(temp.Path());
  ZnxManager* manager = ZnxManager::Create();
  ZnxUserNotification* note = ZnxUserNotification::Create(manager, "sdk.log", "started");
  ASSERT_NE(note, nullptr);
  // The second call returns the existing notification and ignores the new name and text.
  EXPECT_EQ(ZnxUserNotification::Create(manager, "other.log", "x"), note);
  const std::string path = note->GetLogFilePath().CStr();
  ASSERT_FALSE(path.empty());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The permission bits for group and others are all clear on both the log file and its folder.
  EXPECT_EQ(info.st_mode & 077, 0u);
  ASSERT_EQ(stat(ZnxPathUtils::GetFolderName(path.c_str()).CStr(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  note->AddDetail(6, "wood.png");
  note->Output(0, -1, false);
  ZnxUserNotification::Destroy(manager);
  EXPECT_EQ(manager->GetUserNotification(), nullptr);
  manager->Destroy();

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("started"), std::string::npos);
  EXPECT_NE(text.str().find("Embed Media: - The following texture(s)"), std::string::npos);
  // The detail follows the entry text after a space, as in the posted lines.
  EXPECT_NE(text.str().find(" wood.png"), std::string::npos);

  // A link planted under the log's name is not followed.
  const std::string target = std::string(temp.Path()) + "/target";
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  manager = ZnxManager::Create();
  note = ZnxUserNotification::Create(manager, "sdk.log", "again");
  EXPECT_TRUE(note->IsInitialized());
  manager->Destroy();  // destroys the notification too
  // The link is left alone: its target is never created, yet initialisation still succeeds.
  EXPECT_NE(access(target.c_str(), F_OK), 0);

  // No name: no log and no start-up message; a name with a folder part is not followed.
  for (const char* name : {"", "../escape.log"}) {
    manager = ZnxManager::Create();
    note = ZnxUserNotification::Create(manager, name, "quiet");
    EXPECT_TRUE(note->GetLogFilePath().IsEmpty()) << name;
    manager->Destroy();
  }
  // The name with "../" gets no log, and no file appears outside its folder.
  EXPECT_NE(access((std::string(temp.Path()) + "/escape.log").c_str(), F_OK), 0);
  ZnxPathUtils::SetTempFolder(nullptr);
}
