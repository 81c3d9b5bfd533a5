#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/memory_advice.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"

void* ZnxFieldBufferCache::TakeBuffer(int64_t size, int64_t* capacity, bool fill) {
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
  if (!b) return nullptr;
  *capacity = room;
  // A fresh large buffer is filled at once (a property list read, an array inflated): taking
  // its pages in one go, large where the system allows, spares a fault per 4 KiB page, which
  // on some machines cost more than inflating the bytes.
  if (fill && size >= kPreparedBytes) platform::PrepareForFullWrite(b, static_cast<size_t>(size));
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

namespace {

unsigned char FieldNameFold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// FNV-1a over the name folded as ZnxStricmp folds it, so that names it calls equal hash alike.
uint32_t FieldNameHash(const char* name, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; ++i) h = (h ^ FieldNameFold(static_cast<unsigned char>(name[i]))) * 16777619u;
  return h;
}

// ZnxStricmp(stored, name) == 0 for two names of length bytes holding no NUL.
// Field names are a few bytes: a loop here beats a call, and folds only the bytes that differ
// (readers mostly ask for a name spelled as the file spells it).
bool FieldNameEquals(const char* stored, const char* name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char a = static_cast<unsigned char>(stored[i]), b = static_cast<unsigned char>(name[i]);
    if (a != b && FieldNameFold(a) != FieldNameFold(b)) return false;
  }
  return true;
}

bool FieldNameSame(const char* stored, const char* name, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (stored[i] != name[i]) return false;
  return true;
}

// Up to this many names a block is searched name by name; beyond, through its hash table.
constexpr size_t kFieldBlockLinearNames = 8;
// Blocks kept for reuse, and the most room one may keep.
constexpr size_t kFieldBlockSpares = 8;
constexpr int64_t kFieldBlockKeptBytes = 65536;

}  // namespace

ZnxFieldBlock::~ZnxFieldBlock() {
  if (child) ZnxDelete(child);
  child = nullptr;
  Reset();
  ReleaseBuffer();
}

void ZnxFieldBlock::ReleaseBuffer() {
  if (buffer && bufferCache) bufferCache->Give(buffer, bufferCapacity);
  else if (buffer) ZnxFree(buffer);
  buffer = nullptr;
  bufferCache = nullptr;
  bufferCapacity = 0;
}

void ZnxFieldBlock::RebuildTable() {
  // Names found by comparison alone have no hash yet.
  const bool first = table.empty();
  size_t slots = 16;
  while (slots < entries.size() * 2) slots *= 2;
  table.assign(slots, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    ZnxFieldEntry& e = entries[i];
    if (first) {
      const char* name = EntryName(static_cast<int32_t>(i));
      e.hash = FieldNameHash(name, e.nameLength);
    }
    size_t at = e.hash & (slots - 1);
    while (table[at] != 0) at = (at + 1) & (slots - 1);
    table[at] = static_cast<int32_t>(i + 1);
  }
}

bool ZnxFieldBlock::NameIs(int32_t entry, const char* name, size_t length) const {
  const ZnxFieldEntry& e = entries[static_cast<size_t>(entry)];
  return e.nameLength == length && FieldNameEquals(names.data() + e.nameOffset, name, length);
}

int32_t ZnxFieldBlock::Lookup(const char* name, size_t length, uint32_t* hash) const {
  // A few names are compared directly; only a block of many names hashes them.
  if (table.empty()) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (NameIs(static_cast<int32_t>(i), name, length)) return static_cast<int32_t>(i);
    return -1;
  }
  *hash = FieldNameHash(name, length);
  const size_t mask = table.size() - 1;
  for (size_t at = *hash & mask; table[at] != 0; at = (at + 1) & mask) {
    const int32_t e = table[at] - 1;
    if (entries[static_cast<size_t>(e)].hash == *hash && NameIs(e, name, length)) return e;
  }
  return -1;
}

int32_t ZnxFieldBlock::FindOrAddEntry(const char* name, size_t length) {
  // A name ends at its first NUL, as it always has for lookups.
  length = strnlen(name, length);
  // Records of one name usually come in runs.
  if (lastAdded >= 0 && NameIs(lastAdded, name, length)) return lastAdded;
  uint32_t hash = 0;
  int32_t found = Lookup(name, length, &hash);
  if (found >= 0) return lastAdded = found;
  ZnxFieldEntry entry;
  entry.hash = hash;
  entry.nameLength = static_cast<uint32_t>(length);
  const size_t added = entries.size();
  if (added < static_cast<size_t>(keptNameCount)) {
    // The same name in the same place as in the block before: spelled alike, byte for byte,
    // as GetFieldName hands it out.
    const uint32_t from = added == 0 ? 0 : keptNameEnds[added - 1];
    if (keptNameEnds[added] - from == length + 1 && FieldNameSame(names.data() + from, name, length)) {
      entry.nameOffset = from;
    } else {
      names.resize(from);
      keptNameCount = static_cast<int32_t>(added);
    }
  }
  if (added >= static_cast<size_t>(keptNameCount)) {
    entry.nameOffset = static_cast<int64_t>(names.size());
    names.insert(names.end(), name, name + length);
    names.push_back('\0');
  }
  entries.push_back(entry);
  const int32_t index = static_cast<int32_t>(entries.size() - 1);
  if (entries.size() > kFieldBlockLinearNames) {
    if (table.size() < entries.size() * 2) {
      RebuildTable();
    } else {
      const size_t mask = table.size() - 1;
      size_t at = hash & mask;
      while (table[at] != 0) at = (at + 1) & mask;
      table[at] = index + 1;
    }
  }
  return lastAdded = index;
}

int32_t ZnxFieldBlock::FindEntry(const char* name) const {
  if (!name) name = "";
  uint32_t hash = 0;
  return Lookup(name, std::strlen(name), &hash);
}

int32_t ZnxFieldBlock::SortedEntry(int32_t index) {
  if (index < 0 || index >= NameCount()) return -1;
  if (sorted.size() != entries.size()) {
    sorted.resize(entries.size());
    for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = static_cast<int32_t>(i);
    // Names are unique without regard to case, so this order is total.
    std::sort(sorted.begin(), sorted.end(),
              [this](int32_t a, int32_t b) { return ZnxStricmp(EntryName(a), EntryName(b)) < 0; });
  }
  return sorted[static_cast<size_t>(index)];
}

namespace {
// Exact room for n elements; a fresh large array gets its pages at once, as it is about to be
// written whole (see ZnxFieldBufferCache::Take).
template <typename T>
void ReserveFieldArray(ZnxVec<T>& v, size_t n) {
  if (n <= v.capacity()) return;
  v.reserve(n);
  if (static_cast<int64_t>(n * sizeof(T)) >= ZnxFieldBufferCache::kPreparedBytes)
    platform::PrepareForFullWrite(v.data(), n * sizeof(T));
}
}  // namespace

void ZnxFieldLazyRecords::push_back(const ZnxFieldLazyRecord& record) {
  if (mChunks.empty()) mChunks.emplace_back();
  ZnxVec<ZnxFieldLazyRecord>* chunk = &mChunks.back();
  if (chunk->size() == kChunkRecords) {
    mChunks.emplace_back();
    chunk = &mChunks.back();
    ReserveFieldArray(*chunk, kChunkRecords);
  } else if (chunk->size() == chunk->capacity()) {
    // Only the first chunk grows. Its new array is prepared before the records move in: a
    // vector's own growth would copy them into pages not yet mapped.
    ZnxVec<ZnxFieldLazyRecord> grown;
    ReserveFieldArray(grown, chunk->empty() ? size_t{256} : chunk->size() * 2);
    grown.assign(chunk->begin(), chunk->end());
    chunk->swap(grown);
  }
  chunk->push_back(record);
  ++mSize;
}

void ZnxFieldLazyRecords::clear() {
  if (mChunks.size() > 1) mChunks.resize(1);
  if (!mChunks.empty()) mChunks[0].clear();
  mSize = 0;
}

size_t ZnxFieldLazyRecords::CapacityBytes() const {
  size_t bytes = mChunks.capacity() * sizeof(ZnxVec<ZnxFieldLazyRecord>);
  for (const ZnxVec<ZnxFieldLazyRecord>& c : mChunks) bytes += c.capacity() * sizeof(ZnxFieldLazyRecord);
  return bytes;
}

void ZnxFieldBlock::Reserve(size_t recordCount, size_t valueCount, size_t preparedValues) {
  ReserveFieldArray(records, recordCount);
  if (valueCount <= offsets.capacity()) return;
  offsets.reserve(valueCount);
  const size_t prepared = std::min(preparedValues, valueCount) * sizeof(int64_t);
  if (static_cast<int64_t>(prepared) >= ZnxFieldBufferCache::kPreparedBytes) {
    platform::PrepareForFullWrite(offsets.data(), prepared);
  }
}

void ZnxFieldBlock::AddLazyRecord(int64_t position, int32_t entry) {
  if (lazyRuns.empty() || lazyRuns.back().entry != entry) lazyRuns.push_back({static_cast<int32_t>(lazyCount), entry});
  if (lazyCount % kLazyStride == 0) lazyMarks.push_back({position});
  ++lazyCount;
}

void ZnxFieldBlock::FinishParse(bool ascii) {
  const size_t recordCount = RecordCount();
  // The records as runs of one entry each: fn(first record, record count, entry).
  auto forEachRun = [&](auto&& fn) {
    if (lazy) {
      for (size_t r = 0; r < lazyRuns.size(); ++r) {
        const size_t next = r + 1 < lazyRuns.size() ? static_cast<size_t>(lazyRuns[r + 1].first) : recordCount;
        fn(static_cast<size_t>(lazyRuns[r].first), next - static_cast<size_t>(lazyRuns[r].first), lazyRuns[r].entry);
      }
      return;
    }
    for (size_t i = 0; i < recordCount;) {
      size_t end = i + 1;
      while (end < recordCount && records[end].entry == records[i].entry) ++end;
      fn(i, end - i, records[i].entry);
      i = end;
    }
  };
  // Records of one name usually come in one run; then an entry's occurrences are the run itself
  // and need no list (a list per record is memory first touched, for a large block).
  grouped = true;
  forEachRun([&](size_t first, size_t count, int32_t entry) {
    ZnxFieldEntry& e = entries[static_cast<size_t>(entry)];
    if (e.count > 0) grouped = false;
    else e.firstOccurrence = static_cast<int32_t>(first);
    e.count += static_cast<int32_t>(count);
  });
  if (!grouped) {
    int32_t next = 0;
    for (ZnxFieldEntry& e : entries) {
      e.firstOccurrence = next;
      next += e.count;
      e.count = 0;
    }
    ReserveFieldArray(occurrences, recordCount);
    occurrences.resize(recordCount);
    forEachRun([&](size_t first, size_t count, int32_t entry) {
      ZnxFieldEntry& e = entries[static_cast<size_t>(entry)];
      for (size_t i = first; i < first + count; ++i)
        occurrences[static_cast<size_t>(e.firstOccurrence + e.count++)] = static_cast<int32_t>(i);
    });
  }
  if (!ascii) return;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = textBytes.data() + textStarts[i];
  for (ZnxFieldValues& r : records) {
    if (r.ascii.texts.count > 0) {
      r.ascii.texts.data = texts.data() + r.ascii.firstText;
      r.ascii.valueBlocks = textBlocks.data() + r.ascii.firstText;
    }
  }
}

void* ZnxFieldBlock::ReplacePool(ZnxFieldValues* v, void* data, ZnxFieldBufferCache* cache, int64_t capacity) {
  if (v->pool >= 0) {
    Pool& old = pools[static_cast<size_t>(v->pool)];
    if (old.data && old.cache) old.cache->Give(old.data, old.capacity);
    else if (old.data) ZnxFree(old.data);
    old = {data, cache, capacity};
  } else if (data) {
    v->pool = static_cast<int32_t>(pools.size());
    pools.push_back({data, cache, capacity});
    // The open slot of a lazy block is shared: the record itself keeps its pool.
    if (v == &opened && openedRecord >= 0) {
      if (lazyPools.empty()) lazyPools.assign(lazyCount, -1);
      lazyPools[static_cast<size_t>(openedRecord)] = v->pool;
    }
  }
  return data;
}

const void* ZnxFieldBlock::KeepCopy(const void* bytes, int64_t size) {
  void* copy = ZnxMalloc(static_cast<size_t>(size > 0 ? size : 1));
  if (!copy) return nullptr;
  if (size > 0) std::memcpy(copy, bytes, static_cast<size_t>(size));
  pools.push_back({copy, nullptr, 0});
  return copy;
}

void ZnxFieldBlock::Rewind() {
  if (child) ZnxDelete(child);
  child = nullptr;
  for (ZnxFieldEntry& e : entries) e.readIndex = 0;
  currentEntry = nullptr;
  currentValues = nullptr;
  openedRecord = -1;
}

void ZnxFieldBlock::Reset() {
  for (Pool& p : pools) {
    if (p.data && p.cache) p.cache->Give(p.data, p.capacity);
    else if (p.data) ZnxFree(p.data);
  }
  pools.clear();
  records.clear();
  lazy = false;
  lazyCount = 0;
  lazyMarks.clear();
  nextRecord = -1;
  nextPosition = 0;
  lazyRuns.clear();
  lazyPools.clear();
  opened = ZnxFieldValues();
  openedRecord = -1;
  reentered = false;
  limit = 0;
  // A block of a few names keeps them for the next block parsed into it.
  keptNameCount = 0;
  if (entries.size() <= static_cast<size_t>(kKeptNames)) {
    for (const ZnxFieldEntry& e : entries)
      keptNameEnds[keptNameCount++] = static_cast<uint32_t>(e.nameOffset + e.nameLength + 1);
  }
  // Only the kept names stay, so that a name added next goes right after them.
  names.resize(keptNameCount == 0 ? 0 : keptNameEnds[keptNameCount - 1]);
  entries.clear();
  occurrences.clear();
  grouped = false;
  sorted.clear();
  table.clear();
  lastAdded = -1;
  offsets.clear();
  texts.clear();
  textBytes.clear();
  textStarts.clear();
  textBlocks.clear();
  // A small list buffer stays for the next block parsed into this one.
  if (bufferCapacity > kKeptListBytes) ReleaseBuffer();
  start = 0;
  currentEntry = nullptr;
  currentValues = nullptr;
  parent = nullptr;
  depth = 0;
  endPosition = 0;
}

int64_t ZnxFieldBlock::KeptBytes() const {
  return static_cast<int64_t>(records.capacity() * sizeof(ZnxFieldValues) +
                              lazyMarks.CapacityBytes() + lazyRuns.capacity() * sizeof(ZnxFieldRun) +
                              lazyPools.capacity() * sizeof(int32_t) +
                              entries.capacity() * sizeof(ZnxFieldEntry) +
                              (occurrences.capacity() + sorted.capacity() + table.capacity()) * sizeof(int32_t) +
                              names.capacity() + textBytes.capacity() +
                              (offsets.capacity() + textBlocks.capacity() + textStarts.capacity()) * sizeof(int64_t) +
                              texts.capacity() * sizeof(char*) + pools.capacity() * sizeof(Pool)) +
         bufferCapacity;
}

ZnxFieldReadWindow::~ZnxFieldReadWindow() { Release(); }

void ZnxFieldReadWindow::Release() {
  if (mBytes) ZnxFree(mBytes);
  mBytes = nullptr;
  Forget();
}

const uint8_t* ZnxFieldReadWindow::Get(ZnxByteStream* stream, int64_t streamSize, int64_t position, int64_t size,
                                       int64_t ahead) {
  if (!stream || size < 0 || size > kSize || position < 0 || position > streamSize - size) return nullptr;
  if (Holds(stream, position, size)) return mBytes + (position - mBase);
  if (!mBytes) mBytes = static_cast<uint8_t*>(ZnxMalloc(static_cast<size_t>(kSize)));
  int64_t want = ahead < size ? size : (ahead > kSize ? kSize : ahead);
  if (want > streamSize - position) want = streamSize - position;
  // One positioned read: a seek and a buffered read cost three system calls per refill, and
  // nothing else reads this stream by its position while it is open for reading only.
  mStream = stream;
  mBase = position;
  mLength = want > 0 ? static_cast<int64_t>(stream->ReadAt(position, mBytes, static_cast<uint64_t>(want))) : 0;
  if (mLength < size) return nullptr;
  return mBytes;
}

ZnxFieldStreamState::~ZnxFieldStreamState() { ReleaseSpareBlocks(); }

ZnxFieldBlock* ZnxFieldStreamState::NewBlock() {
  if (spareBlocks.empty()) return ZnxNew<ZnxFieldBlock>();
  ZnxFieldBlock* b = spareBlocks.back();
  spareBlocks.pop_back();
  return b;
}

void ZnxFieldStreamState::RecycleBlock(ZnxFieldBlock* block) {
  if (!block) return;
  if (block->child) RecycleBlock(block->child);
  block->child = nullptr;
  block->Reset();
  // A block that held many records keeps its room only until it is left: a large file's
  // biggest block must not pin its memory for the rest of the read.
  if (spareBlocks.size() < kFieldBlockSpares && block->KeptBytes() <= kFieldBlockKeptBytes) {
    spareBlocks.push_back(block);
    return;
  }
  ZnxDelete(block);
}

bool ZnxFieldStreamState::KeepChild(ZnxFieldBlock* block) {
  if (openMode != 0 || !block || !keptTop || block->parent != keptTop || block->reentered) return false;
  for (const ZnxFieldBlock* kept : keptChildren) {
    if (kept->start == block->start) return false;
  }
  keptChildren.push_back(block);
  return true;
}

ZnxFieldBlock* ZnxFieldStreamState::TakeKeptChild(int64_t position) {
  for (size_t i = 0; i < keptChildren.size(); ++i) {
    ZnxFieldBlock* kept = keptChildren[i];
    if (kept->start != position) continue;
    keptChildren.erase(keptChildren.begin() + static_cast<std::ptrdiff_t>(i));
    kept->Rewind();
    kept->reentered = true;
    return kept;
  }
  return nullptr;
}

void ZnxFieldStreamState::ReleaseKeptChildren() {
  for (ZnxFieldBlock* kept : keptChildren) RecycleBlock(kept);
  keptChildren.clear();
}

void ZnxFieldStreamState::ReleaseSpareBlocks() {
  for (ZnxFieldBlock* b : spareBlocks) ZnxDelete(b);
  spareBlocks.clear();
}

void ZnxFieldStreamState::ResetForFile() {
  version2000 = binary = swap = encrypted = false;
  version = 7500;
  openMode = -1;
  sizedStream = nullptr;
  sizedBytes = 0;
  inflatedBytes = 0;
  window.Forget();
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
