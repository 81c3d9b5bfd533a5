#pragma once
// Collects the notifications the SDK raises for the user while it reads, writes or checks a
// scene, so that they can be shown in one place and written to a log. Each kind of
// notification is an entry registered under an id; raising one adds a detail text to its
// entry and records an occurrence. The manager owns at most one.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_string.h"

class ZnxManager;
class ZnxObject;
class ZnxLogListener;
class ZnxMessageEmitter;

class ZnxUserNotificationEntry {
 public:
  enum ELevel : int32_t { eError = 1, eWarning = 2, eInformation = 4 };

  ZnxUserNotificationEntry(int32_t level, const char* name, const char* description,
                           bool hidden = true);
  ZnxUserNotificationEntry(const ZnxUserNotificationEntry& other);
  ZnxUserNotificationEntry& operator=(const ZnxUserNotificationEntry&) = delete;
  ~ZnxUserNotificationEntry();

  bool IsHidden() const { return mHidden; }
  void SetHidden(bool hidden) { mHidden = hidden; }
  int32_t GetLevel() const { return mLevel; }
  ZnxString GetName() const { return mName; }
  ZnxString GetDescription() const { return mDescription; }
  int32_t GetDetailCount() const { return mDetails.GetCount(); }
  // Null out of range.
  const ZnxString* GetDetail(int32_t index) const { return mDetails.GetAt(index); }
  const ZnxArray<ZnxString*>& GetDetails() const { return mDetails; }

  // Appends the text unless it is empty or already held; the new position, else -1.
  int32_t AddDetail(const char* text);

 private:
  bool mHidden;
  int32_t mLevel;
  ZnxString mName;
  ZnxString mDescription;
  ZnxArray<ZnxString*> mDetails;
};

struct ZnxUserNotificationOccurrence {
  ZnxUserNotificationEntry* mEntry;
  int32_t mDetailIndex;
};

class ZnxUserNotification {
 public:
  // The manager's notification; a new one (initialised) only when it has none, else the
  // arguments are ignored.
  static ZnxUserNotification* Create(ZnxManager* manager, const char* logFileName,
                                     const char* startUpText);
  // Closes and destroys the manager's notification, if any.
  static void Destroy(ZnxManager* manager);

  ZnxUserNotification(ZnxManager* manager, const char* logFileName, const char* startUpText);
  ZnxUserNotification(const ZnxUserNotification&) = delete;
  ZnxUserNotification& operator=(const ZnxUserNotification&) = delete;
  virtual ~ZnxUserNotification();

  void Initialize();
  void Close();
  bool IsInitialized() const { return mInitialized; }
  bool GetLastCloseResult() const { return mLastCloseResult; }
  void SetMessageEmitter(ZnxMessageEmitter* emitter) { mEmitter = emitter; }
  // The log the listener writes to; empty without one.
  ZnxString GetLogFilePath() const;

  int32_t AddEntry(int32_t id, const char* name, const char* description, int32_t level);
  int32_t AddDetail(int32_t id, const char* text);
  int32_t AddDetail(int32_t id) { return AddDetail(id, ""); }
  int32_t AddDetail(int32_t id, const ZnxObject* object);

  int32_t GetEntryCount() const;
  ZnxUserNotificationEntry* GetEntryAt(int32_t index) const;
  ZnxUserNotificationEntry* GetEntry(int32_t id) const;
  int32_t GetOccurrenceCount() const;
  // The occurrence's detail index; 0 (not initialised) or -2 (out of range) with a null entry.
  int32_t GetOccurrence(int32_t index, ZnxUserNotificationEntry*& entry) const;

  // Kind 0 entries, 1 occurrences; index -1 all of them.
  bool Output(int32_t kind, int32_t index, bool noLog);
  bool OutputById(int32_t id, int32_t kind, bool noLog);
  bool OutputMessage(const char* name, const char* description, int32_t level, bool noLog);
  bool Output(class ZnxUserNotificationFilteredIterator& iterator, bool noLog);

  // "ERROR  ", "WARNING" or "INFO   " by the lowest of the bits 1, 2, 4.
  static const char* GetLevelName(int32_t level);

 protected:
  virtual void GetLogFileFolder(ZnxString& folder);
  virtual bool CloseResult() { return true; }
  virtual void InitHook1() {}
  virtual void CloseHook2() {}
  virtual void InitHook2() {}
  virtual bool SendToOutput(bool enabled, const ZnxUserNotificationEntry* entry,
                            int32_t detailIndex);
  virtual bool SendOccurrencesToOutput(bool enabled,
                                       const ZnxArray<ZnxUserNotificationOccurrence*>& items);
  virtual bool SendEntriesToOutput(bool enabled,
                                   const ZnxArray<ZnxUserNotificationEntry*>& items);
  virtual void CloseHook1() {}

 private:
  friend class ZnxUserNotificationFilteredIterator;

  void ResetContent();
  void PostToLog(const ZnxUserNotificationEntry* entry, int32_t detailIndex);

  ZnxString mLogFileName;
  ZnxString mStartUpText;
  ZnxLogListener* mLogListener = nullptr;
  ZnxMessageEmitter* mEmitter = nullptr;
  bool mInitialized = false;
  bool mLastCloseResult = false;
  ZnxSortedSet mIds{20};
  ZnxArray<ZnxUserNotificationEntry*> mEntries;
  ZnxArray<ZnxUserNotificationOccurrence*> mOccurrences;
  ZnxManager* mManager;
};

// A snapshot of the visible entries (kind 0) or occurrences (kind 1) whose level shares a bit
// with the mask.
class ZnxUserNotificationFilteredIterator {
 public:
  ZnxUserNotificationFilteredIterator(ZnxUserNotification& notification, int32_t levelMask,
                                      int32_t kind, bool withoutDetails);
  ZnxUserNotificationFilteredIterator(const ZnxUserNotificationFilteredIterator&) = delete;
  ZnxUserNotificationFilteredIterator& operator=(const ZnxUserNotificationFilteredIterator&) =
      delete;
  virtual ~ZnxUserNotificationFilteredIterator();

  int32_t GetCount() const { return mItems.GetCount(); }
  void Reset() { mCurrent = -1; }
  ZnxUserNotificationEntry* First();
  ZnxUserNotificationEntry* Next();
  ZnxUserNotificationEntry* Previous();

  // 0, 1 or 2 for the lowest of the bits 1, 2, 4; 0 when none is set.
  static int32_t GetLevelIndex(int32_t level);

 protected:
  virtual void Fill(ZnxUserNotification& notification);

 private:
  int32_t mCurrent = -1;
  int32_t mLevelMask;
  bool mWithoutDetails;
  int32_t mKind;
  ZnxArray<ZnxUserNotificationEntry*> mItems;
};
