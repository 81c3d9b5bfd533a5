#include <cstring>

#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"

ZnxFieldValues::~ZnxFieldValues() {
  ClearPool();
  for (char* t : texts) ZnxFree(t);
  if (ownsList) ZnxFree(const_cast<uint8_t*>(list));
}

void ZnxFieldValues::ClearPool() {
  if (pool && poolCache) poolCache->Give(pool, poolCapacity);
  else if (pool) ZnxFree(pool);
  pool = nullptr;
  poolCache = nullptr;
  poolCapacity = 0;
}

void* ZnxFieldBufferCache::Take(int64_t size, int64_t* capacity) {
  *capacity = 0;
  if (size <= 0) size = 1;
  if (size >= kMinCachedBytes) {
    // The smallest kept buffer that fits.
    int32_t best = -1;
    for (int32_t i = 0; i < kSlots; ++i)
      if (mBuffers[i] && mCapacities[i] >= size && (best < 0 || mCapacities[i] < mCapacities[best])) best = i;
    if (best >= 0) {
      void* b = mBuffers[best];
      *capacity = mCapacities[best];
      mBuffers[best] = nullptr;
      mCapacities[best] = 0;
      return b;
    }
  }
  // Room to spare, so that the next block's slightly larger array still fits.
  int64_t room = size >= kMinCachedBytes ? size + size / 8 : size;
  void* b = ZnxMalloc(static_cast<size_t>(room));
  if (b) *capacity = room;
  return b;
}

void ZnxFieldBufferCache::Give(void* buffer, int64_t capacity) {
  if (!buffer) return;
  if (capacity >= kMinCachedBytes) {
    // An empty slot, else the smallest kept buffer if this one is larger.
    int32_t slot = 0;
    for (int32_t i = 0; i < kSlots; ++i) {
      if (!mBuffers[i]) {
        slot = i;
        break;
      }
      if (mCapacities[i] < mCapacities[slot]) slot = i;
    }
    if (!mBuffers[slot] || mCapacities[slot] < capacity) {
      if (mBuffers[slot]) ZnxFree(mBuffers[slot]);
      mBuffers[slot] = buffer;
      mCapacities[slot] = capacity;
      return;
    }
  }
  ZnxFree(buffer);
}

void ZnxFieldBufferCache::Clear() {
  for (int32_t i = 0; i < kSlots; ++i) {
    if (mBuffers[i]) ZnxFree(mBuffers[i]);
    mBuffers[i] = nullptr;
    mCapacities[i] = 0;
  }
}

ZnxFieldEntry::~ZnxFieldEntry() {
  for (ZnxFieldValues* v : occurrences) ZnxDelete(v);
}

ZnxFieldBlock::~ZnxFieldBlock() {
  if (child) ZnxDelete(child);
  for (int32_t i = 0; i < names.GetCount(); ++i) ZnxDelete(static_cast<ZnxFieldEntry*>(names.GetAt(i)));
  names.Clear();
  if (buffer && bufferCache) bufferCache->Give(buffer, bufferCapacity);
  else if (buffer) ZnxFree(buffer);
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
