/*
 * Serializes every public call on one mutex and lists a folder's translation files lazily. Scan
 * runs on the first call that needs it, filling a case-insensitive map from language to found file
 * with no table yet, then makes English current. GetTable loads tables on demand, and also loads
 * languages the scan missed by building their file name. Reset frees every table and lets the next
 * call scan again.
 */
#include "sdk/foundation/znx_localization_manager.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_folder_iterator.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_translation_table.h"

namespace {

// Locks for the lifetime of the scope, so every return path unlocks.
class Locked {
 public:
  explicit Locked(ZnxMutex& mutex) : mMutex(mutex) { mMutex.Lock(); }
  ~Locked() { mMutex.Unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  ZnxMutex& mMutex;
};

// Null is ignored; a table is destroyed, then its memory released with ZnxFree.
void FreeTable(ZnxTranslationTable* table) {
  if (!table) return;
  ZnxTranslationTable::Destroy(table);
  ZnxFree(table);
}

}  // namespace

bool ZnxLocalizationManager::NoCaseLess::operator()(const ZnxString& a, const ZnxString& b) const {
  return ZnxStricmp(a.CStr(), b.CStr()) < 0;
}

ZnxLocalizationManager* ZnxLocalizationManager::Create() {
  // Memory comes from ZnxMalloc through placement new; only Destroy, which runs the destructor
  // before ZnxFree, releases it.
  return new (ZnxMalloc(sizeof(ZnxLocalizationManager))) ZnxLocalizationManager();
}

void ZnxLocalizationManager::Destroy(ZnxLocalizationManager* manager) {
  if (!manager) return;
  manager->~ZnxLocalizationManager();
  ZnxFree(manager);
}

ZnxLocalizationManager::~ZnxLocalizationManager() { Reset(); }

ZnxString ZnxLocalizationManager::GetFolder() {
  Locked lock(mMutex);
  return mFolder;
}

void ZnxLocalizationManager::SetFolder(const char* folder) {
  Locked lock(mMutex);
  if (folder && *folder) mFolder = folder;
}

ZnxString ZnxLocalizationManager::GetPrefix() {
  Locked lock(mMutex);
  return mPrefix;
}

void ZnxLocalizationManager::SetPrefix(const char* prefix) {
  Locked lock(mMutex);
  if (prefix && *prefix) mPrefix = prefix;
}

ZnxString ZnxLocalizationManager::GetFileName(const char* language) {
  Locked lock(mMutex);
  ZnxString name(language);
  // The language may come from the user's settings; it never picks another folder.
  if (mFolder.IsEmpty() || name.IsEmpty() || name.FindOneOf("/\\") >= 0) return ZnxString();
  // Folder "/l", prefix "ZNXLOG" and language "de" give "/l" bound to "ZNXLOG-de.xlf".
  return ZnxPathUtils::Bind(mFolder.CStr(), (mPrefix + "-" + name + "." + mExtension).CStr(), true);
}

void ZnxLocalizationManager::Scan() {
  Locked lock(mMutex);
  if (mScanned) return;
  if (mLanguages.GetCount() <= 1 && !mPrefix.IsEmpty() && !mFolder.IsEmpty()) {
    const uint64_t prefixLength = mPrefix.GetLen();
    const uint64_t extensionLength = mExtension.GetLen();
    ZnxFolderIterator entries;
    // The folder is taken literally, even when its name holds a wildcard.
    ZnxString pattern = ZnxPathUtils::Bind(mFolder.CStr(), "*");
    for (bool more = entries.First(pattern.CStr()); more; more = entries.Next()) {
      ZnxString name = entries.GetName();
      const uint64_t length = name.GetLen();
      // prefix, one separator character, at least one character of language, '.', extension.
      if (length < prefixLength + extensionLength + 3) continue;
      if (ZnxStrnicmp(name.CStr(), mPrefix.CStr(), prefixLength) != 0) continue;
      if (name.GetAt(static_cast<int32_t>(length - extensionLength - 1)) != '.') continue;
      // The prefix compare ignores case but this one does not, so "znxlog-es.xlf" is kept and
      // "ZNXLOG-fr.XLF" is skipped.
      if (name.Right(extensionLength) != mExtension) continue;
      // For "ZNXLOG-de.xlf", length 13: start 7, count 13 - 6 - 3 - 2 = 2, giving "de".
      ZnxString language = name.Mid(prefixLength + 1, length - prefixLength - extensionLength - 2);
      ZnxString file = ZnxPathUtils::Bind(mFolder.CStr(), name.CStr(), true);
      mLanguages.Insert(language, Language{nullptr, file});
    }
  }
  // Set before GetTable, whose own Scan call, taking mMutex again on this thread, then returns at
  // once.
  mScanned = true;
  if (!mCurrent) mCurrent = GetTable("en");
}

ZnxTranslationTable* ZnxLocalizationManager::LoadTable(const ZnxString& language,
                                                       const ZnxString& file) {
  if (file.IsEmpty()) return nullptr;
  return ZnxTranslationTable::LoadFromFile(language.CStr(), file.CStr());
}

ZnxTranslationTable* ZnxLocalizationManager::GetTable(const char* language) {
  if (!language || !*language) return nullptr;
  Locked lock(mMutex);
  Scan();
  ZnxString key(language);
  if (auto* node = mLanguages.Find(key)) {
    Language& known = node->GetValue();
    if (!known.table) {
      // A failed load leaves the entry empty, to be tried again on the next request.
      ZnxString file = known.file.IsEmpty() ? GetFileName(language) : known.file;
      // Loads under the stored key, so GetTable("ES") for a scanned "es" yields a table named
      // "es".
      known.table = LoadTable(node->GetKey(), file);
    }
    return known.table;
  }
  // A language the scan missed is tried by its built file name. It enters the map only if it
  // loads, so a missing one leaves the count unchanged.
  ZnxTranslationTable* table = LoadTable(key, GetFileName(language));
  if (!table) return nullptr;
  auto [node, inserted] = mLanguages.Insert(key, Language{table, ZnxString()});
  // Find just missed the key. This answers an existing node's table, or null when the map gave no
  // node, after freeing the fresh table.
  if (!inserted) {
    FreeTable(table);
    return node ? node->GetValue().table : nullptr;
  }
  return table;
}

ZnxTranslationTable* ZnxLocalizationManager::GetCurrentTable() {
  Locked lock(mMutex);
  Scan();
  return mCurrent;
}

bool ZnxLocalizationManager::SetLanguage(const char* language) {
  Locked lock(mMutex);
  Scan();
  // The same language in any letter case keeps the current table without reading a file.
  if (mCurrent && language && mCurrent->GetLanguage().CompareNoCase(language) == 0) return true;
  ZnxTranslationTable* table = GetTable(language);
  if (!table) return false;
  mCurrent = table;
  return true;
}

int32_t ZnxLocalizationManager::GetLanguageCount() {
  Locked lock(mMutex);
  Scan();
  return mLanguages.GetCount();
}

ZnxString ZnxLocalizationManager::GetLanguageAt(int32_t index) {
  Locked lock(mMutex);
  Scan();
  if (index < 0 || index >= mLanguages.GetCount()) return ZnxString();
  auto* node = mLanguages.Begin();
  // Walks from the start, so the lookup costs index steps.
  for (int32_t i = 0; i < index; ++i) node = mLanguages.Next(node);
  return node->GetKey();
}

void ZnxLocalizationManager::Reset() {
  Locked lock(mMutex);
  for (auto& node : mLanguages) FreeTable(node.GetValue().table);
  mLanguages.Clear();
  // The current table was one of those just freed.
  mCurrent = nullptr;
  mScanned = false;
}
