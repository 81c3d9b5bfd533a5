#pragma once
// Translations of the SDK's English texts into one language, read from and written to XLIFF 1.2
// files. Entries are keyed by their identifier, or by their source text when they have none;
// every text is stored once in the table's pool, and pointers handed out by Translate stay
// valid until the table is destroyed. A table is not locked: it must not change while others
// translate through it.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

struct ZnxTranslationBody;

class ZnxTranslationTable {
 public:
  // A new handle (a ZnxMalloc block) holding an empty table.
  static ZnxTranslationTable* Create(const char* language);
  // Frees the table and leaves the handle empty; the holder frees the handle with ZnxFree.
  static void Destroy(ZnxTranslationTable* table);
  // A table read from the file, or null (nothing kept) when it cannot be read.
  static ZnxTranslationTable* LoadFromFile(const char* language, const char* path);

  // False for an empty handle, a missing file or a parse failure; true otherwise, also when
  // the file held no entry for this language.
  bool ReadXliff(const char* path);
  bool WriteXliff(const char* path) const;

  // False when target is null or a text cannot be stored; true without change when identifier
  // and source are both empty. An entry with the same key is replaced.
  bool AddEntry(const char* identifier, const char* source, const char* target);
  // The translation of a non-empty text with an entry; else the default, or the text itself
  // when the default is null.
  const char* Translate(const char* text, const char* defaultText = nullptr) const;
  bool HasEntry(const char* text) const;
  ZnxString GetLanguage() const;
  int32_t GetEntryCount() const;
  // The entry at that position in key order; each output may be null.
  bool GetEntryAt(int32_t index, ZnxString* identifier, ZnxString* source,
                  ZnxString* target) const;

 private:
  ZnxTranslationTable() = default;

  ZnxTranslationBody* mBody = nullptr;
};
