/*
 * Gathers notifications for the user. Entries are keyed by integer id and carry a level, a name, a
 * description and a list of distinct detail strings. Each AddDetail also records an occurrence
 * that points at an entry and one of its detail indexes. Create makes one notification per manager
 * and calls Initialize, which opens a log file in a per-user private temporary folder, attaches a
 * log listener to the manager's message emitter and registers the built-in entries; Close and
 * Destroy undo this. The Output methods pass entries or occurrences to SendToOutput and, unless
 * noLog is set, post them as escaped log lines through the emitter. The filtered iterator keeps
 * copies of the visible entries or occurrences whose level matches a bit mask.
 */
#include "sdk/scene/znx_user_notification.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_log_listener.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"

// ---- entries -------------------------------------------------------------------------------

ZnxUserNotificationEntry::ZnxUserNotificationEntry(int32_t level, const char* name,
                                                   const char* description, bool hidden)
    : mHidden(hidden), mLevel(level), mName(name ? name : ""),
      mDescription(description ? description : "") {}

ZnxUserNotificationEntry::ZnxUserNotificationEntry(const ZnxUserNotificationEntry& other)
    : mHidden(other.mHidden), mLevel(other.mLevel), mName(other.mName),
      mDescription(other.mDescription) {
  // Details are copied deeply, so each entry owns and deletes its own strings.
  for (const ZnxString* detail : other.mDetails) mDetails.Add(ZnxNew<ZnxString>(*detail));
}

ZnxUserNotificationEntry::~ZnxUserNotificationEntry() { mDetails.DeleteAndClear(); }

// Returns the new detail's index, or -1 for a null, empty or already present text; duplicates are
// found by exact string comparison.
int32_t ZnxUserNotificationEntry::AddDetail(const char* text) {
  if (!text || !*text) return -1;
  for (const ZnxString* detail : mDetails) {
    if (std::strcmp(detail->CStr(), text) == 0) return -1;
  }
  return mDetails.Add(ZnxNew<ZnxString>(text));
}

// ---- notification --------------------------------------------------------------------------

namespace {

struct BuiltInEntry {
  int32_t mId;
  const char* mName;
  const char* mDescription;
  int32_t mLevel;
};

// AddEntry keys entries by id, so ids need not be in order and the entry array keeps this listing
// order, with 7 before 6. Level 1 is reported as ERROR and level 2 as WARNING.
const BuiltInEntry kBuiltIns[] = {
    {0, "BindPose - Invalid BindPose", "This object is not a BindPose.", 1},
    {1, "BindPose - Invalid Argument", "The pRoot pointer is NULL.", 1},
    {2, "BindPose - Incomplete BindPose [nodes parents]",
     "The following parent and/or ancestor node(s) is/are not part of the BindPose definition.",
     2},
    {3, "BindPose - Incomplete BindPose [link nodes]",
     "The following Link node(s) is/are not part of the BindPose definition.", 2},
    {4, "BindPose - Incomplete BindPose [link nodes parents]",
     "The following parent and/or ancestor node of the Link(s) is/are not part of the BindPose "
     "definition.",
     2},
    {5, "BindPose - Mismatched Matrices",
     "The relative matrix of the following link(s) do not match the one stored in the BindPose "
     "definition.",
     2},
    {7, "Reading or writing file.",
     "While reading or writing a file the following notifications have been raised.", 2},
    {6, "Embed Media:",
     "The following texture(s) will not be embedded in your scene, as the plug-in cannot locate "
     "them:",
     2},
};

// Texts in log lines come from scene files: control characters are written as \xNN so that
// they can neither break the line nor drive a terminal that shows the log.
void AppendEscaped(ZnxString& line, const ZnxString& text) {
  for (const char* at = text.CStr(); *at; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c < 0x20 || c == 0x7f) {
      char code[5];
      // For example, a tab (0x09) becomes \x09; the five-byte buffer holds those four characters
      // and the terminator.
      std::snprintf(code, sizeof code, "\\x%02X", c);
      line += code;
    } else {
      line += *at;
    }
  }
}

// A folder below the temporary folder that only this user can enter, so that nobody else can
// put a link where the log file will be. A folder of that name that is not ours (or is a link)
// is never used: a fresh one is made instead.
ZnxString PrivateLogFolder() {
  const ZnxString temp = ZnxPathUtils::GetTempFolder();
  char suffix[32];
  // The effective user id makes the name per user; uid 1000 gives znx-notifications-1000.
  std::snprintf(suffix, sizeof suffix, "znx-notifications-%u", static_cast<unsigned>(geteuid()));
  ZnxString folder = temp + suffix;
  // The result of mkdir is not checked, since the folder may already exist; the lstat test below
  // decides whether it is used.
  mkdir(folder.CStr(), 0700);
  struct stat info;
  // lstat does not follow links, so a link fails S_ISDIR; the folder must also belong to this user
  // and grant no rights to group or others.
  if (lstat(folder.CStr(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
      (info.st_mode & 077) == 0) {
    return folder;
  }
  ZnxString pattern = temp + "znx-notifications-XXXXXX";
  // mkdtemp replaces XXXXXX in place with a unique name and creates the folder with owner-only
  // rights; on failure the empty path means no log file is opened.
  if (!mkdtemp(pattern.Buffer())) return ZnxString();
  return pattern;
}

// The caller names the log file; it names a file in the log folder, nothing elsewhere.
bool IsPlainFileName(const ZnxString& name) {
  // For example, notes.log passes, while ../notes.log and a\b fail on their separators.
  if (name.IsEmpty() || name == "." || name == "..") return false;
  return name.FindOneOf("/\\") < 0;
}

}  // namespace

ZnxUserNotification* ZnxUserNotification::Create(ZnxManager* manager, const char* logFileName,
                                                  const char* startUpText) {
  if (!manager) return nullptr;
  // One notification per manager: a second Create returns the existing one and ignores its own
  // file name and start-up text.
  if (ZnxUserNotification* existing = manager->GetUserNotification()) return existing;
  ZnxUserNotification* notification =
      ZnxNew<ZnxUserNotification>(manager, logFileName, startUpText);
  notification->Initialize();
  manager->SetUserNotification(notification);
  return notification;
}

void ZnxUserNotification::Destroy(ZnxManager* manager) {
  if (!manager) return;
  ZnxUserNotification* notification = manager->GetUserNotification();
  if (!notification) return;
  // Close runs the close hooks and may detach the listener; the destructor releases a listener
  // that Close left attached.
  notification->Close();
  ZnxDelete(notification);
  manager->SetUserNotification(nullptr);
}

ZnxUserNotification::ZnxUserNotification(ZnxManager* manager, const char* logFileName,
                                         const char* startUpText)
    : mLogFileName(logFileName ? logFileName : ""), mStartUpText(startUpText ? startUpText : ""),
      mManager(manager) {}

// A listener still present here is removed from the emitter, if there is one, before it is
// deleted.
ZnxUserNotification::~ZnxUserNotification() {
  ResetContent();
  if (mLogListener) {
    if (mEmitter) mEmitter->RemoveListener(mLogListener);
    ZnxDelete(mLogListener);
  }
}

ZnxString ZnxUserNotification::GetLogFilePath() const {
  return mLogListener ? mLogListener->GetPath() : ZnxString();
}

// The folder is created or checked again on every call.
void ZnxUserNotification::GetLogFileFolder(ZnxString& folder) { folder = PrivateLogFolder(); }

// Occurrences point into entries, so they go first; the id map holds bare pointers to the deleted
// entries and is cleared along with them.
void ZnxUserNotification::ResetContent() {
  mOccurrences.DeleteAndClear();
  mEntries.DeleteAndClear();
  mIds.Clear();
}

void ZnxUserNotification::Initialize() {
  ZnxString folder;
  GetLogFileFolder(folder);
  // The listener is made only when a file name was given and none exists yet, so a repeated
  // Initialize only resets and registers the entries again.
  if (!mLogFileName.IsEmpty() && !mLogListener) {
    mLogListener = ZnxNew<ZnxLogListener>();
    // When there is no folder or the name contains a path, the listener gets no file but is still
    // attached to the emitter.
    if (!folder.IsEmpty() && IsPlainFileName(mLogFileName)) {
      const ZnxString path = ZnxPathUtils::Clean((folder + "/" + mLogFileName).CStr());
      ZnxPathUtils::Create(ZnxPathUtils::GetFolderName(path.CStr()).CStr());
      mLogListener->OpenPrivate(path.CStr());
    }
    mEmitter = mManager ? mManager->GetMessageEmitter() : nullptr;
    if (mEmitter) {
      mEmitter->AddListener(mLogListener);
      // The start-up text is the first message the new listener receives.
      mEmitter->EmitAndDestroy(ZnxLogMsg::CreateInfo(mStartUpText.CStr()));
    }
  }
  ResetContent();
  for (const BuiltInEntry& entry : kBuiltIns) {
    AddEntry(entry.mId, entry.mName, entry.mDescription, entry.mLevel);
  }
  InitHook1();
  InitHook2();
  // Set last, so queries keep returning their not-initialized values until the built-ins and hooks
  // are in place.
  mInitialized = true;
}

void ZnxUserNotification::Close() {
  if (!mInitialized) return;
  CloseHook1();
  CloseHook2();
  ResetContent();
  // The listener is detached here only while the emitter still has listeners; otherwise it stays,
  // and the destructor removes and deletes it.
  if (mEmitter && mLogListener && mEmitter->GetListenerCount() > 0) {
    mEmitter->RemoveListener(mLogListener);
    ZnxDelete(mLogListener);
    mLogListener = nullptr;
    mEmitter = nullptr;
  }
  mLastCloseResult = CloseResult();
  mInitialized = false;
}

int32_t ZnxUserNotification::AddEntry(int32_t id, const char* name, const char* description,
                                      int32_t level) {
  // The id is sign-extended to form the key, so -1 becomes 0xFFFFFFFFFFFFFFFF. A non-zero stored
  // value means the id is taken, so the first registration and its texts are kept.
  const uint64_t key = static_cast<uint64_t>(static_cast<int64_t>(id));
  if (mIds.Get(key) != 0) return id;
  // New entries start hidden; the first detail added makes an entry visible to the log and the
  // iterator.
  auto* entry = ZnxNew<ZnxUserNotificationEntry>(level, name, description, true);
  mIds.Add(key, reinterpret_cast<uint64_t>(entry));
  mEntries.Add(entry);
  return id;
}

int32_t ZnxUserNotification::AddDetail(int32_t id, const char* text) {
  // Negative ids are refused here, so an entry registered under one can get no details.
  if (id < 0) return -1;
  auto* entry =
      reinterpret_cast<ZnxUserNotificationEntry*>(mIds.Get(static_cast<uint64_t>(id)));
  if (!entry) return -1;
  entry->SetHidden(false);
  // A duplicate or empty text gives -1, and an occurrence is still recorded with detail index -1,
  // which PostToLog later treats as all details.
  const int32_t detail = entry->AddDetail(text);
  return mOccurrences.Add(ZnxNew<ZnxUserNotificationOccurrence>(
      ZnxUserNotificationOccurrence{entry, detail}));
}

int32_t ZnxUserNotification::AddDetail(int32_t id, const ZnxObject* object) {
  // A null object adds an empty text, which records an occurrence with detail index -1.
  return AddDetail(id, object ? object->GetName() : "");
}

int32_t ZnxUserNotification::GetEntryCount() const {
  return mInitialized ? mEntries.GetCount() : -1;
}

ZnxUserNotificationEntry* ZnxUserNotification::GetEntryAt(int32_t index) const {
  return mInitialized ? mEntries.GetAt(index) : nullptr;
}

ZnxUserNotificationEntry* ZnxUserNotification::GetEntry(int32_t id) const {
  if (!mInitialized) return nullptr;
  // Get sorts the map lazily, which changes no content.
  ZnxSortedSet& ids = const_cast<ZnxSortedSet&>(mIds);
  return reinterpret_cast<ZnxUserNotificationEntry*>(
      ids.Get(static_cast<uint64_t>(static_cast<int64_t>(id))));
}

int32_t ZnxUserNotification::GetOccurrenceCount() const {
  return mInitialized ? mOccurrences.GetCount() : -1;
}

int32_t ZnxUserNotification::GetOccurrence(int32_t index,
                                           ZnxUserNotificationEntry*& entry) const {
  entry = nullptr;
  // Returns 0 when not initialized, -2 when the index has no occurrence, and otherwise the detail
  // index, which may be -1.
  if (!mInitialized) return 0;
  const ZnxUserNotificationOccurrence* occurrence = mOccurrences.GetAt(index);
  if (!occurrence) return -2;
  entry = occurrence->mEntry;
  return occurrence->mDetailIndex;
}

const char* ZnxUserNotification::GetLevelName(int32_t level) {
  // Only the lowest of bits 1, 2 and 4 counts, so level 6 gives WARNING; the padding keeps all
  // three names seven characters wide.
  switch (ZnxUserNotificationFilteredIterator::GetLevelIndex(level)) {
    case 1: return "WARNING";
    case 2: return "INFO   ";
    default: return "ERROR  ";
  }
}

void ZnxUserNotification::PostToLog(const ZnxUserNotificationEntry* entry, int32_t detailIndex) {
  // Hidden entries, those never given a detail, are not logged.
  if (!mInitialized || !entry || entry->IsHidden()) return;
  ZnxString line = "[";
  line += GetLevelName(entry->GetLevel());
  line += "] ";
  AppendEscaped(line, entry->GetName());
  line += " - ";
  AppendEscaped(line, entry->GetDescription());
  // Detail index -1 appends every detail; any other index appends only that detail, if it exists.
  if (detailIndex == -1) {
    for (const ZnxString* detail : entry->GetDetails()) {
      line += " ";
      AppendEscaped(line, *detail);
    }
  } else if (const ZnxString* detail = entry->GetDetail(detailIndex)) {
    line += " ";
    AppendEscaped(line, *detail);
  }
  // Only the exact values 2 and 4 become a warning and an info message; every other level,
  // combined bits included, is logged as an error.
  ZnxLogMsg* message = entry->GetLevel() == 2   ? ZnxLogMsg::CreateWarning(line.CStr())
                       : entry->GetLevel() == 4 ? ZnxLogMsg::CreateInfo(line.CStr())
                                                : ZnxLogMsg::CreateError(line.CStr());
  if (mEmitter) {
    mEmitter->EmitAndDestroy(message);
  } else {
    // Without an emitter the message is destroyed here, so it is released on both paths.
    message->Destroy();
  }
}

bool ZnxUserNotification::SendToOutput(bool enabled, const ZnxUserNotificationEntry* entry,
                                       int32_t detailIndex) {
  (void)enabled;
  (void)entry;
  (void)detailIndex;
  return true;
}

bool ZnxUserNotification::SendOccurrencesToOutput(
    bool enabled, const ZnxArray<ZnxUserNotificationOccurrence*>& items) {
  if (!enabled) return true;
  bool result = true;
  for (const ZnxUserNotificationOccurrence* item : items) {
    // SendToOutput is called first, so every item is sent even after a failure; the result is true
    // only if every item succeeded.
    result = SendToOutput(true, item->mEntry, item->mDetailIndex) && result;
  }
  return result;
}

bool ZnxUserNotification::SendEntriesToOutput(bool enabled,
                                              const ZnxArray<ZnxUserNotificationEntry*>& items) {
  if (!enabled) return true;
  bool result = true;
  for (const ZnxUserNotificationEntry* item : items) {
    result = SendToOutput(true, item, -1) && result;
  }
  return result;
}

bool ZnxUserNotification::Output(int32_t kind, int32_t index, bool noLog) {
  // Kind 0 addresses entries and kind 1 occurrences; index -1 means all of them.
  if (!mInitialized || index < -1 || (kind != 0 && kind != 1)) return false;
  if (kind == 0) {
    if (index == -1) {
      const bool result = SendEntriesToOutput(true, mEntries);
      if (!noLog) {
        // PostToLog skips hidden entries, so only entries with details reach the log.
        for (const ZnxUserNotificationEntry* entry : mEntries) PostToLog(entry, -1);
      }
      return result;
    }
    const ZnxUserNotificationEntry* entry = mEntries.GetAt(index);
    if (!entry) return false;
    const bool result = SendToOutput(true, entry, -1);
    if (!noLog) PostToLog(entry, -1);
    return result;
  }
  if (index == -1) {
    const bool result = SendOccurrencesToOutput(true, mOccurrences);
    if (!noLog) {
      for (const ZnxUserNotificationOccurrence* item : mOccurrences) {
        // An occurrence whose detail index is at or past the entry's detail count is not logged;
        // -1 passes and logs every detail.
        if (item->mDetailIndex < item->mEntry->GetDetailCount()) {
          PostToLog(item->mEntry, item->mDetailIndex);
        }
      }
    }
    return result;
  }
  const ZnxUserNotificationOccurrence* item = mOccurrences.GetAt(index);
  if (!item || item->mDetailIndex >= item->mEntry->GetDetailCount()) return false;
  const bool result = SendToOutput(true, item->mEntry, item->mDetailIndex);
  if (!noLog) PostToLog(item->mEntry, item->mDetailIndex);
  return result;
}

bool ZnxUserNotification::OutputById(int32_t id, int32_t kind, bool noLog) {
  if (!mInitialized || kind < 0 || kind > 1) return false;
  const ZnxUserNotificationEntry* entry = GetEntry(id);
  if (!entry) return false;
  // For kind 1 the result is that of the last matching occurrence, and an entry without
  // occurrences gives false.
  bool result = false;
  if (kind == 0) {
    result = SendToOutput(true, entry, -1);
  } else {
    for (const ZnxUserNotificationOccurrence* item : mOccurrences) {
      if (item->mEntry == entry && item->mDetailIndex < entry->GetDetailCount()) {
        result = SendToOutput(true, entry, item->mDetailIndex);
      }
    }
  }
  // Whatever the kind, the log line shows the whole entry with all its details.
  if (!noLog) PostToLog(entry, -1);
  return result;
}

bool ZnxUserNotification::OutputMessage(const char* name, const char* description,
                                        int32_t level, bool noLog) {
  if (!mInitialized) return false;
  // A temporary visible entry, so the message is logged even without details and is gone when the
  // method returns.
  ZnxUserNotificationEntry entry(level, name, description, false);
  const bool result = SendToOutput(true, &entry, -1);
  if (!noLog) PostToLog(&entry, -1);
  return result;
}

bool ZnxUserNotification::Output(ZnxUserNotificationFilteredIterator& iterator, bool noLog) {
  // An empty iterator gives false; otherwise the result is true if any item was sent.
  if (iterator.GetCount() == 0) return false;
  bool result = false;
  for (ZnxUserNotificationEntry* item = iterator.First(); item; item = iterator.Next()) {
    result = SendToOutput(true, item, -1) || result;
    if (!noLog) PostToLog(item, -1);
  }
  iterator.Reset();
  return result;
}

// ---- iterator ------------------------------------------------------------------------------

ZnxUserNotificationFilteredIterator::ZnxUserNotificationFilteredIterator(
    ZnxUserNotification& notification, int32_t levelMask, int32_t kind, bool withoutDetails)
    : mLevelMask(levelMask), mWithoutDetails(withoutDetails), mKind(kind) {
  // The items are copies taken once, here; later changes to the notification do not reach the
  // iterator.
  Fill(notification);
}

ZnxUserNotificationFilteredIterator::~ZnxUserNotificationFilteredIterator() {
  mItems.DeleteAndClear();
}

void ZnxUserNotificationFilteredIterator::Fill(ZnxUserNotification& notification) {
  if (mKind == 0) {
    for (const ZnxUserNotificationEntry* entry : notification.mEntries) {
      // An entry passes when it is visible and its level shares a bit with the mask; mask 3 takes
      // levels 1 and 2 but not 4.
      if (entry->IsHidden() || (entry->GetLevel() & mLevelMask) == 0) continue;
      if (mWithoutDetails) {
        mItems.Add(ZnxNew<ZnxUserNotificationEntry>(entry->GetLevel(), entry->GetName().CStr(),
                                                    entry->GetDescription().CStr(),
                                                    entry->IsHidden()));
      } else {
        mItems.Add(ZnxNew<ZnxUserNotificationEntry>(*entry));
      }
    }
  } else if (mKind == 1) {
    for (const ZnxUserNotificationOccurrence* item : notification.mOccurrences) {
      const ZnxUserNotificationEntry* entry = item->mEntry;
      if (entry->IsHidden() || (entry->GetLevel() & mLevelMask) == 0) continue;
      // Each occurrence becomes its own entry holding at most one detail, so one entry can appear
      // several times.
      auto* copy = ZnxNew<ZnxUserNotificationEntry>(entry->GetLevel(), entry->GetName().CStr(),
                                                    entry->GetDescription().CStr(), false);
      if (const ZnxString* detail = entry->GetDetail(item->mDetailIndex)) {
        copy->AddDetail(detail->CStr());
      }
      mItems.Add(copy);
    }
  }
}

ZnxUserNotificationEntry* ZnxUserNotificationFilteredIterator::First() {
  if (mItems.IsEmpty()) return nullptr;
  // Next and Previous return nullptr while mCurrent is -1, so iteration begins here.
  mCurrent = 0;
  return mItems[0];
}

ZnxUserNotificationEntry* ZnxUserNotificationFilteredIterator::Next() {
  // Stepping past the last item leaves mCurrent at the count, from which Previous returns the last
  // item again.
  if (mCurrent == -1 || mItems.IsEmpty() || mCurrent == mItems.GetCount()) return nullptr;
  ++mCurrent;
  return mCurrent < mItems.GetCount() ? mItems[mCurrent] : nullptr;
}

ZnxUserNotificationEntry* ZnxUserNotificationFilteredIterator::Previous() {
  if (mCurrent == -1 || mItems.IsEmpty()) return nullptr;
  // Stepping back from 0 leaves mCurrent at -1, after which Next and Previous both return nullptr
  // until First is called.
  --mCurrent;
  return mCurrent >= 0 ? mItems[mCurrent] : nullptr;
}

int32_t ZnxUserNotificationFilteredIterator::GetLevelIndex(int32_t level) {
  // The lowest of the three bits wins; a level with none of them gets index 0, which is reported
  // as an error.
  if (level & 1) return 0;
  if (level & 2) return 1;
  if (level & 4) return 2;
  return 0;
}
