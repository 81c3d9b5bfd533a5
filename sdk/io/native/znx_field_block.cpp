#include <cstring>

#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"

ZnxFieldValues::~ZnxFieldValues() {
  ClearPool();
  for (char* t : texts) ZnxFree(t);
  if (ownsList) ZnxFree(const_cast<uint8_t*>(list));
}

void ZnxFieldValues::ClearPool() {
  if (pool) ZnxFree(pool);
  pool = nullptr;
}

ZnxFieldEntry::~ZnxFieldEntry() {
  for (ZnxFieldValues* v : occurrences) ZnxDelete(v);
}

ZnxFieldBlock::~ZnxFieldBlock() {
  if (child) ZnxDelete(child);
  for (int32_t i = 0; i < names.GetCount(); ++i) ZnxDelete(static_cast<ZnxFieldEntry*>(names.GetAt(i)));
  names.Clear();
  if (buffer) ZnxFree(buffer);
}

ZnxFieldEntry* ZnxFieldBlock::GetOrCreate(const char* name) {
  ZnxFieldEntry* entry = static_cast<ZnxFieldEntry*>(names.Find(name));
  if (entry) return entry;
  entry = ZnxNew<ZnxFieldEntry>();
  names.Add(name, entry);
  return entry;
}

void ZnxFieldBlock::Rewind() {
  if (child) ZnxDelete(child);
  child = nullptr;
  for (int32_t i = 0; i < names.GetCount(); ++i) static_cast<ZnxFieldEntry*>(names.GetAt(i))->readIndex = 0;
  currentEntry = nullptr;
  currentValues = nullptr;
}

void ZnxFieldStreamState::ResetForFile() {
  version2000 = binary = swap = encrypted = false;
  version = 7500;
  openMode = -1;
  sizedStream = nullptr;
  sizedBytes = 0;
  folder.Clear();
  givenName.Clear();
  fileName.Clear();
  fullPath.Clear();
  readUser = writeUser = nullptr;
  mediaFolder.Clear();
  created = ZnxCreationTime();
  passwordPresent = passwordWritten = false;
  storedPassword.clear();
  embedded.Clear();
  usedTargets.Clear();
  for (char* t : embeddedTargets) ZnxFree(t);
  embeddedTargets.clear();
  mediaExtracted = false;
  sectionStarts.clear();
  sectionVersions.clear();
  currentSection = -1;
  sectionWritten = false;
  fieldOpen = level = tabDepth = wrapIndent = column = 0;
  std::memset(levels, 0, sizeof(levels));
}
