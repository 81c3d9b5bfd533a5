#pragma once
// Finds the translation files of one text family (prefix-language.xlf, for example
// ZNXLOG-fr.xlf) in a folder, loads a language's table when it is first asked for, and keeps
// one current table. Files are looked for only in the folder the program names: with no
// folder set the manager knows no language.

#include <cstdint>

#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_sync.h"

class ZnxTranslationTable;

class ZnxLocalizationManager {
 public:
  static ZnxLocalizationManager* Create();
  static void Destroy(ZnxLocalizationManager* manager);

  ZnxString GetFolder();
  // Null or empty texts are ignored.
  void SetFolder(const char* folder);
  ZnxString GetPrefix();
  void SetPrefix(const char* prefix);
  // The translation file for the language; empty without a folder, or for a language that is
  // empty or holds a path separator.
  ZnxString GetFileName(const char* language);

  int32_t GetLanguageCount();
  // Map order (letter case ignored); empty for an index out of range.
  ZnxString GetLanguageAt(int32_t index);
  // Loads the table on first use; null when the language has no readable file.
  ZnxTranslationTable* GetTable(const char* language);
  ZnxTranslationTable* GetCurrentTable();
  bool SetLanguage(const char* language);
  // Destroys every table and forgets the scan.
  void Reset();

 private:
  struct NoCaseLess {
    bool operator()(const ZnxString& a, const ZnxString& b) const;
  };
  struct Language {
    ZnxTranslationTable* table;
    // The file the scan found (its letter case may differ from the prefix); empty when the
    // language was asked for by name.
    ZnxString file;
  };

  ZnxLocalizationManager() = default;
  ~ZnxLocalizationManager();
  void Scan();
  ZnxTranslationTable* LoadTable(const ZnxString& language, const ZnxString& file);

  ZnxMutex mMutex;
  ZnxString mFolder;
  ZnxString mPrefix;
  ZnxString mExtension{"xlf"};
  bool mScanned = false;
  ZnxMap<ZnxString, Language, NoCaseLess> mLanguages;
  ZnxTranslationTable* mCurrent = nullptr;
};
