// Reading blocks: the records of a binary block, read in one pass when they are few, indexed
// lazily when the block is large, else in two passes that size every array once; the ASCII
// parse is its own file's. Then the walk over fields and nested blocks.

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_field_stream_scan.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"

namespace {

namespace FR = ZnxFieldRecord;
namespace FS = ZnxFieldScan;

// Where a binary block's records are read from: the stream's read window when the stream is
// open for reading only (its bytes cannot change), else the stream itself through a scratch.
class ZnxFieldRecordBytes {
 public:
  // Lists from this size on are read straight into their buffer unless the window holds them.
  static constexpr int64_t kDirectList = 16384;

  explicit ZnxFieldRecordBytes(ZnxFieldStreamState* s)
      : mState(s), mWindowed(s->openMode == 0), mSize(mWindowed ? FS::ReadStreamSize(s) : 0) {}
  // How far a window refill reads ahead: the whole window while records are small, little once
  // they are large (their headers lie far apart, and their lists are read on their own).
  void ReadAhead(int64_t bytes) { mAhead = bytes; }
  // [position, position + size) for size up to 256 bytes; null when the stream cannot give them.
  const uint8_t* Small(int64_t position, int64_t size) {
    if (mWindowed) return mState->window.Get(mState->active, mSize, position, size, mAhead);
    mState->active->Seek(position, 0);
    return FS::ReadExact(mState->active, mScratch, size) ? mScratch : nullptr;
  }
  // Stream open for reading only: [position, position + size) from the window, size up to its
  // size; null when the stream cannot give them.
  const uint8_t* Window(int64_t position, int64_t size) {
    return mWindowed ? mState->window.Get(mState->active, mSize, position, size, mAhead) : nullptr;
  }
  bool CopyTo(int64_t position, int64_t size, uint8_t* out) {
    if (size <= 0) return true;
    if (mWindowed && (size < kDirectList || mState->window.Holds(mState->active, position, size))) {
      const uint8_t* bytes = mState->window.Get(mState->active, mSize, position, size, ZnxFieldReadWindow::kSize);
      if (!bytes) return false;
      std::memcpy(out, bytes, static_cast<size_t>(size));
      return true;
    }
    mState->active->Seek(position, 0);
    return FS::ReadExact(mState->active, out, size);
  }

 private:
  ZnxFieldStreamState* mState;
  bool mWindowed;
  int64_t mSize;
  int64_t mAhead = ZnxFieldReadWindow::kSize;
  uint8_t mScratch[256];
};

// A binary block of a stream open for reading only whose bytes span at most this much (a
// nested record's few fields, most often) is read in one pass from one copy of its bytes. The
// copy is the block's list buffer, which the block keeps for the next one at this size.
constexpr int64_t kSmallBlockBytes = ZnxFieldBlock::kKeptListBytes;
// Lists of at least this many values of one fixed size keep no offsets: the older layouts
// store each number of a mesh as a value of its own, and eight bytes of offset for each would
// cost more than the values.
constexpr uint64_t kUniformListValues = 256;

// Reads such a block: its end is its record's, so its bytes are known at once and need no
// first pass over the headers to size the block. The records' lists point into the copy.
// Every header, name and list is checked as the two-pass parse checks it.
bool ParseSmallBinaryBlock(ZnxFieldStreamState* s, ZnxFieldBlock* block, int64_t start, int64_t limit) {
  const int32_t headerSize = FR::NullRecordSize(s->wide);
  const int64_t span = limit - start;
  ZnxFieldRecordBytes source(s);
  const uint8_t* bytes = source.Window(start, span);
  if (!bytes) return false;
  if (span > block->bufferCapacity) {
    block->ReleaseBuffer();
    block->buffer = static_cast<uint8_t*>(s->buffers.Take(span, &block->bufferCapacity));
    if (!block->buffer) return false;
    block->bufferCache = &s->buffers;
  }
  if (span > 0) std::memcpy(block->buffer, bytes, static_cast<size_t>(span));
  const uint8_t* data = block->buffer;
  int64_t at = 0;  // from start
  while (true) {
    if (at > span - headerSize) return false;
    FS::RecordHeader h;
    FS::DecodeRecordHeader(data + at, s->wide, s->swap, &h);
    const int64_t position = start + at;
    if (h.end == 0) {
      block->endPosition = position + headerSize;
      break;
    }
    if (!FS::RecordHeaderFits(h, position, limit, headerSize)) return false;
    const int32_t entry = block->FindOrAddEntry(reinterpret_cast<const char*>(data + at + headerSize), h.nameLength);
    block->records.emplace_back();
    ZnxFieldValues& values = block->records.back();
    values.entry = entry;
    const int64_t listAt = at + headerSize + h.nameLength;
    const int64_t listLength = static_cast<int64_t>(h.listLength);
    if (h.valueCount != 0) {
      // Bounded by the list, itself within the block: at most span / 2 offsets in all.
      const size_t first = block->offsets.size();
      const int64_t count = static_cast<int64_t>(h.valueCount);
      block->offsets.resize(first + static_cast<size_t>(count));
      if (!FR::IndexValues(data + listAt, listLength, count, s->swap, block->offsets.data() + first)) return false;
      // The offsets may still move as the array grows: pointed at once all are in.
      values.binary = {data + listAt, listLength, {nullptr, count}};
    }
    const int64_t afterList = start + listAt + listLength;
    if (afterList < static_cast<int64_t>(h.end)) {
      values.blockPosition = afterList;
      values.blockEnd = static_cast<int64_t>(h.end);
    }
    at = static_cast<int64_t>(h.end) - start;
  }
  const int64_t* offsets = block->offsets.data();
  for (ZnxFieldValues& v : block->records) {
    if (v.binary.offsets.count == 0) continue;
    v.binary.offsets.data = offsets;
    offsets += v.binary.offsets.count;
  }
  block->FinishParse(false);
  return true;
}

}  // namespace

// ---- Blocks -----------------------------------------------------------------------------------

bool ZnxFieldStream::ParseBlock(int64_t start, bool topLevel, ZnxFieldBlock** out) {
  ZnxFieldStreamState* s = mState;
  *out = nullptr;
  ZnxFieldBlock* block = s->NewBlock();
  block->start = start;
  if (!s->binary) {
    if (!FS::ParseAsciiBlock(s, start, topLevel, block)) {
      s->RecycleBlock(block);
      return false;
    }
    *out = block;
    return true;
  }
  // The limit of a nested block is its record's end; a top block may run to the file's end.
  int64_t limit = 0;
  if (!topLevel && s->current && s->current->currentValues && s->current->currentValues->blockEnd > 0)
    limit = s->current->currentValues->blockEnd;
  else
    limit = FS::ReadStreamSize(s);
  const int32_t headerSize = FR::NullRecordSize(s->wide);
  ZnxFieldRecordBytes source(s);
  // Reading ahead pays while records are small: the next ones, and the nested blocks of this
  // block's neighbours, come from the same window.
  auto aheadFor = [&](int64_t span) {
    return span < ZnxFieldReadWindow::kSize / 4 ? ZnxFieldReadWindow::kSize : int64_t{1024};
  };
  auto fail = [&] {
    s->RecycleBlock(block);
    return false;
  };
  if (s->openMode == 0 && limit - start >= kLazyBlockBytes) {
    const LazyParse parsed = ParseLazyBlock(block, start, limit);
    if (parsed == LazyParse::kCorrupt) return fail();
    if (parsed == LazyParse::kParsed) {
      *out = block;
      return true;
    }
    // Large lists: read and indexed once, here.
    block->Reset();
    block->start = start;
  }
  if (s->openMode == 0 && limit - start <= kSmallBlockBytes) {
    if (!ParseSmallBinaryBlock(s, block, start, limit)) return fail();
    *out = block;
    return true;
  }
  // First pass: the chain of end offsets, each checked against the block, and the room the
  // records, their values and their property lists need, so that each is allocated once.
  int64_t position = start;
  int64_t listBytes = 0;
  uint64_t recordCount = 0, valueCount = 0, indexedCount = 0;
  while (true) {
    if (position < 0 || position > limit - headerSize) return fail();
    const uint8_t* raw = source.Small(position, headerSize);
    if (!raw) return fail();
    FS::RecordHeader h;
    FS::DecodeRecordHeader(raw, s->wide, s->swap, &h);
    if (h.end == 0) break;
    const uint64_t span = h.end - static_cast<uint64_t>(position);
    if (!FS::RecordHeaderFits(h, position, limit, headerSize)) return fail();
    if (++recordCount >= static_cast<uint64_t>(INT32_MAX)) return fail();
    if (h.valueCount != 0) {
      listBytes += static_cast<int64_t>(h.listLength);
      valueCount += h.valueCount;
      const bool uniform = h.valueCount >= kUniformListValues &&
                           FR::MayHaveUniformValues(static_cast<int64_t>(h.listLength),
                                                    static_cast<int64_t>(h.valueCount));
      if (!uniform) indexedCount += h.valueCount;
    }
    source.ReadAhead(aheadFor(static_cast<int64_t>(span)));
    position = static_cast<int64_t>(h.end);
  }
  source.ReadAhead(ZnxFieldReadWindow::kSize);
  block->Reserve(static_cast<size_t>(recordCount), static_cast<size_t>(valueCount), static_cast<size_t>(indexedCount));
  if (listBytes > block->bufferCapacity) {
    block->ReleaseBuffer();
    block->buffer = static_cast<uint8_t*>(s->buffers.TakeToFill(listBytes, &block->bufferCapacity));
    if (!block->buffer) return fail();
    block->bufferCache = &s->buffers;
  }
  int64_t fill = 0;
  // Second pass: names and property lists.
  position = start;
  while (true) {
    const uint8_t* raw = source.Small(position, headerSize);
    if (!raw) return fail();
    FS::RecordHeader h;
    FS::DecodeRecordHeader(raw, s->wide, s->swap, &h);
    if (h.end == 0) {
      block->endPosition = position + headerSize;
      break;
    }
    const uint8_t* name = source.Small(position + headerSize, h.nameLength);
    if (!name) return fail();
    const int32_t entry = block->FindOrAddEntry(reinterpret_cast<const char*>(name), h.nameLength);
    block->records.emplace_back();
    ZnxFieldValues& values = block->records.back();
    values.entry = entry;
    int64_t listStart = position + headerSize + h.nameLength;
    int64_t listLength = static_cast<int64_t>(h.listLength);
    if (h.valueCount != 0) {
      if (fill + listLength > listBytes || !source.CopyTo(listStart, listLength, block->buffer + fill)) return fail();
      const size_t first = block->offsets.size();
      const size_t count = static_cast<size_t>(h.valueCount);
      if (count > block->offsets.capacity() - first) return fail();
      const uint8_t* list = block->buffer + fill;
      fill += listLength;
      if (count >= kUniformListValues && FR::HasUniformValues(list, listLength, static_cast<int64_t>(count))) {
        values.binary = {list, listLength, {&ZnxFieldValues::kUniform, static_cast<int64_t>(count)}};
      } else {
        // Within the room reserved: the offsets never move.
        block->offsets.resize(first + count);
        values.binary = {list, listLength, {block->offsets.data() + first, static_cast<int64_t>(count)}};
        if (!FR::IndexValues(list, listLength, values.binary.offsets.count, s->swap, block->offsets.data() + first))
          return fail();
      }
    }
    int64_t afterList = listStart + listLength;
    if (afterList < static_cast<int64_t>(h.end)) {
      values.blockPosition = afterList;
      values.blockEnd = static_cast<int64_t>(h.end);
    }
    source.ReadAhead(aheadFor(static_cast<int64_t>(h.end) - position));
    position = static_cast<int64_t>(h.end);
  }
  block->FinishParse(false);
  *out = block;
  return true;
}

ZnxFieldStream::LazyParse ZnxFieldStream::ParseLazyBlock(ZnxFieldBlock* block, int64_t start, int64_t limit) {
  ZnxFieldStreamState* s = mState;
  const int32_t headerSize = FR::NullRecordSize(s->wide);
  ZnxFieldRecordBytes source(s);
  block->lazy = true;
  block->limit = limit;
  // One pass over the records: every header, name and property list is checked here, as an
  // eager parse checks them, so that a damaged block still fails when it is entered; only
  // the places of the records and their names are kept.
  int64_t position = start;
  while (true) {
    if (position < 0 || position > limit - headerSize) return LazyParse::kCorrupt;
    const uint8_t* raw = source.Small(position, headerSize);
    if (!raw) return LazyParse::kCorrupt;
    FS::RecordHeader h;
    FS::DecodeRecordHeader(raw, s->wide, s->swap, &h);
    if (h.end == 0) {
      block->endPosition = position + headerSize;
      break;
    }
    if (!FS::RecordHeaderFits(h, position, limit, headerSize)) return LazyParse::kCorrupt;
    if (block->lazyCount + 1 >= static_cast<size_t>(INT32_MAX)) return LazyParse::kCorrupt;
    const int64_t listLength = h.valueCount != 0 ? static_cast<int64_t>(h.listLength) : 0;
    // A record with a large list is better read once, into the block.
    if (listLength > kLazyListBytes) return LazyParse::kUnsuited;
    const uint8_t* name = source.Window(position + headerSize, h.nameLength + listLength);
    if (!name) return LazyParse::kCorrupt;
    if (h.valueCount != 0) {
      block->offsets.resize(static_cast<size_t>(h.valueCount));
      if (!FR::IndexValues(name + h.nameLength, listLength, static_cast<int64_t>(h.valueCount), s->swap,
                           block->offsets.data()))
        return LazyParse::kCorrupt;
    }
    const int32_t entry = block->FindOrAddEntry(reinterpret_cast<const char*>(name), h.nameLength);
    block->AddLazyRecord(position, entry);
    const int64_t span = static_cast<int64_t>(h.end) - position;
    source.ReadAhead(span < ZnxFieldReadWindow::kSize / 4 ? ZnxFieldReadWindow::kSize : int64_t{1024});
    position = static_cast<int64_t>(h.end);
  }
  block->offsets.clear();
  block->FinishParse(false);
  return LazyParse::kParsed;
}

ZnxFieldValues* ZnxFieldStream::OpenRecord(ZnxFieldBlock* b, int32_t entry, int32_t record) {
  if (!b->lazy) return &b->records[static_cast<size_t>(record)];
  if (b->openedRecord == record) return &b->opened;
  ZnxFieldStreamState* s = mState;
  const int32_t headerSize = FR::NullRecordSize(s->wide);
  b->openedRecord = -1;
  b->opened = ZnxFieldValues();
  // The records were checked when their block was parsed; each header on the way is checked
  // again, as the stream hands out its bytes anew.
  ZnxFieldRecordBytes source(s);
  FS::RecordHeader h;
  auto readHeader = [&](int64_t at) {
    const uint8_t* raw = source.Small(at, headerSize);
    if (raw) FS::DecodeRecordHeader(raw, s->wide, s->swap, &h);
    if (raw && h.end != 0 && FS::RecordHeaderFits(h, at, b->limit, headerSize)) return true;
    Corrupted();
    return false;
  };
  // From the last kept place before the record, or from the record after the last one opened
  // when that lies between.
  int32_t at = record - static_cast<int32_t>(static_cast<size_t>(record) % ZnxFieldBlock::kLazyStride);
  int64_t position = b->lazyMarks[static_cast<size_t>(at) / ZnxFieldBlock::kLazyStride].position;
  if (b->nextRecord >= at && b->nextRecord <= record) {
    at = b->nextRecord;
    position = b->nextPosition;
  }
  for (; at < record; ++at) {
    if (!readHeader(position)) return nullptr;
    position = static_cast<int64_t>(h.end);
  }
  if (!readHeader(position)) return nullptr;
  ZnxFieldValues& v = b->opened;
  v.entry = entry;
  v.pool = b->lazyPools.empty() ? -1 : b->lazyPools[static_cast<size_t>(record)];
  const int64_t listStart = position + headerSize + h.nameLength;
  const int64_t listLength = static_cast<int64_t>(h.listLength);
  if (h.valueCount != 0) {
    if (listLength > b->bufferCapacity) {
      b->ReleaseBuffer();
      b->buffer = static_cast<uint8_t*>(s->buffers.Take(listLength, &b->bufferCapacity));
      if (!b->buffer) {
        Corrupted();
        return nullptr;
      }
      b->bufferCache = &s->buffers;
    }
    const size_t count = static_cast<size_t>(h.valueCount);
    b->offsets.resize(count);
    if (!source.CopyTo(listStart, listLength, b->buffer) ||
        !FR::IndexValues(b->buffer, listLength, static_cast<int64_t>(count), s->swap, b->offsets.data())) {
      Corrupted();
      return nullptr;
    }
    v.binary = {b->buffer, listLength, {b->offsets.data(), static_cast<int64_t>(count)}};
  }
  const int64_t afterList = listStart + listLength;
  if (afterList < static_cast<int64_t>(h.end)) {
    v.blockPosition = afterList;
    v.blockEnd = static_cast<int64_t>(h.end);
  }
  b->openedRecord = record;
  b->nextRecord = record + 1;
  b->nextPosition = static_cast<int64_t>(h.end);
  return &v;
}

// ---- Navigation -----------------------------------------------------------------------------

int32_t ZnxFieldStream::GetFieldNameCount() const { return mState->current ? mState->current->NameCount() : 0; }

const char* ZnxFieldStream::GetFieldName(int32_t index) const {
  if (!mState->current) return "";
  const int32_t e = mState->current->SortedEntry(index);
  return e < 0 ? "" : mState->current->EntryName(e);
}

int32_t ZnxFieldStream::GetFieldCount(const char* name) const {
  if (!mState->current) return 0;
  const int32_t e = mState->current->FindEntry(name ? name : "");
  return e < 0 ? 0 : mState->current->entries[static_cast<size_t>(e)].count;
}

bool ZnxFieldStream::OpenField(const char* name) {
  ZnxFieldBlock* b = mState->current;
  if (!b) return false;
  const int32_t found = b->FindEntry(name ? name : "");
  if (found < 0) return false;
  ZnxFieldEntry& e = b->entries[static_cast<size_t>(found)];
  if (e.readIndex >= e.count) return false;
  return OpenEntryOccurrence(b, found, e.readIndex);
}

bool ZnxFieldStream::OpenEntryOccurrence(ZnxFieldBlock* b, int32_t entry, int32_t occurrence) {
  if (entry < 0) return false;
  ZnxFieldEntry& e = b->entries[static_cast<size_t>(entry)];
  if (occurrence < 0 || occurrence >= e.count) return false;
  ZnxFieldValues* v = OpenRecord(b, entry, b->OccurrenceRecord(e, occurrence));
  if (!v) {
    b->currentEntry = nullptr;
    b->currentValues = nullptr;
    return false;
  }
  e.readIndex = occurrence;
  b->currentEntry = &e;
  b->currentValues = v;
  v->cursor = 0;
  return true;
}

bool ZnxFieldStream::OpenFieldOccurrence(const char* name, int32_t occurrence) {
  ZnxFieldBlock* b = mState->current;
  if (!b) return false;
  return OpenEntryOccurrence(b, b->FindEntry(name ? name : ""), occurrence);
}

bool ZnxFieldStream::OpenFieldAt(int32_t nameIndex, int32_t occurrence) {
  ZnxFieldBlock* b = mState->current;
  if (!b) return false;
  return OpenEntryOccurrence(b, b->SortedEntry(nameIndex), occurrence);
}

void ZnxFieldStream::CloseField() {
  ZnxFieldBlock* b = mState->current;
  if (!b || !b->currentEntry) return;
  b->currentEntry->readIndex++;
  b->currentEntry = nullptr;
  b->currentValues = nullptr;
}

void ZnxFieldStream::RewindBlock() {
  if (mState->current) mState->current->Rewind();
}

bool ZnxFieldStream::HasBlock() const {
  ZnxFieldValues* v = Current();
  return v && v->blockPosition > 0;
}

bool ZnxFieldStream::EnterBlock() {
  ZnxFieldStreamState* s = mState;
  ZnxFieldBlock* b = s->current;
  ZnxFieldValues* v = Current();
  if (!v || v->blockPosition <= 0) return false;
  if (b->depth + 1 >= FR::kMaxDepth) {
    Corrupted();
    return false;
  }
  if (b->child) s->RecycleBlock(b->child);
  b->child = nullptr;
  ZnxFieldBlock* child = b == s->keptTop ? s->TakeKeptChild(v->blockPosition) : nullptr;
  if (!child && !ParseBlock(v->blockPosition, false, &child)) {
    Corrupted();
    return false;
  }
  child->parent = b;
  child->depth = b->depth + 1;
  b->child = child;
  s->current = child;
  return true;
}

bool ZnxFieldStream::LeaveBlock() {
  ZnxFieldStreamState* s = mState;
  ZnxFieldBlock* b = s->current;
  if (!b || b == s->top || !b->parent) return false;
  ZnxFieldBlock* parent = b->parent;
  parent->child = nullptr;
  if (!s->KeepChild(b)) s->RecycleBlock(b);
  s->current = parent;
  return true;
}

int32_t ZnxFieldStream::GetBlockDepth() const { return mState->current ? mState->current->depth : -1; }

ZnxFieldValues* ZnxFieldStream::Current() const { return mState->current ? mState->current->currentValues : nullptr; }

