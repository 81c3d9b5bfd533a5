#pragma once
// The field stream's state and its parsed blocks. Only the field stream's own sources include
// this header.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_array_compressor.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_native_container.h"
#include "sdk/io/native/znx_std_allocator.h"
#include "sdk/object/znx_name_map.h"

#include "sdk/io/znx_byte_stream.h"

class ZnxStatus;

// The layer between an encrypted stream and the plain stream: closing the encrypted stream
// stores its last block but leaves the plain stream open, so that a memory file can still
// hand back its block before it is closed.
class ZnxKeepOpenLayer : public ZnxByteStream {
 public:
  explicit ZnxKeepOpenLayer(ZnxByteStream* plain, int32_t direction) : ZnxByteStream(0, plain, direction, false) {}
  bool Close() override { return true; }
};


// The reader's largest buffers (the property lists of a block, inflated arrays), kept for the
// next block instead of going back to the C library. With its default settings glibc serves
// blocks above 32 MiB by mmap whatever it has seen, so each such buffer went back to the system
// when freed and every page of the next one faulted in again; smaller ones it already reuses.
class ZnxFieldBufferCache {
 public:
  static constexpr int64_t kMinCachedBytes = int64_t{32} << 20;
  // Fresh buffers from this size on have their pages mapped at once.
  static constexpr int64_t kPreparedBytes = int64_t{2} << 20;

  ZnxFieldBufferCache() = default;
  ~ZnxFieldBufferCache() { Clear(); }
  ZnxFieldBufferCache(const ZnxFieldBufferCache&) = delete;
  ZnxFieldBufferCache& operator=(const ZnxFieldBufferCache&) = delete;

  // A buffer of at least size bytes, null when out of memory; *capacity receives its size.
  void* Take(int64_t size, int64_t* capacity) { return TakeBuffer(size, capacity, false); }
  // The same, for a caller about to write all size bytes at once: a fresh large buffer gets
  // its pages mapped before.
  void* TakeToFill(int64_t size, int64_t* capacity) { return TakeBuffer(size, capacity, true); }
  // Takes back a buffer from Take, keeping the largest ones.
  void Give(void* buffer, int64_t capacity);
  void Clear();

 private:
  void* TakeBuffer(int64_t size, int64_t* capacity, bool fill);

  static constexpr int32_t kSlots = 4;
  void* mBuffers[kSlots] = {};
  int64_t mCapacities[kSlots] = {};
};

// A view of one record's part of a block's flat array.
template <typename T>
struct ZnxFieldSpan {
  const T* data = nullptr;
  int64_t count = 0;
  size_t size() const { return static_cast<size_t>(count); }
  bool empty() const { return count == 0; }
  const T& operator[](int64_t i) const { return data[i]; }
};

// One occurrence of a field name: one record of a parsed block. Its values live in the block's
// flat arrays, so that a record costs no heap block of its own, and it is kept small: a large
// block holds one per record, all of it memory first touched by the parse.
struct ZnxFieldValues {
  // Binary: the property list and the offset of each value's type byte within it. A long list
  // of values of one fixed size (the numbers of the older layouts) keeps no offsets: its
  // offsets span points at kUniform, and value i starts at i times the first value's size.
  struct Binary {
    const uint8_t* list;
    int64_t listLength;
    ZnxFieldSpan<int64_t> offsets;
    bool IsUniform() const { return offsets.data == &kUniform; }
    int64_t Offset(int64_t i) const {
      return IsUniform() ? i * (1 + ZnxFieldRecord::ScalarSize(static_cast<char>(list[0]))) : offsets[i];
    }
  };
  static const int64_t kUniform;
  // ASCII: the value texts, unescaped, and the position of the block that follows each value
  // (0 for none), so that every array of a field finds its own entries; while the block is
  // parsed, where the texts start in the block's array.
  struct Ascii {
    ZnxFieldSpan<char*> texts;
    const int64_t* valueBlocks;
    int64_t firstText;
  };

  int64_t cursor = 0;
  // Which of the two applies is the stream's: a block is binary or ASCII as a whole.
  union {
    Binary binary;
    Ascii ascii;
  };
  // Position of the nested block; 0 when there is none.
  int64_t blockPosition = 0;
  // Binary: the record's end offset, the limit of its nested block.
  int64_t blockEnd = 0;
  int32_t entry = 0;
  // The record's last converted string, array or decoded raw value in the block's pools; -1
  // for none.
  int32_t pool = -1;

  ZnxFieldValues() : binary{nullptr, 0, {}} {}
};

// Where a record of a lazily opened block lies. A lazy block keeps this for every
// ZnxFieldBlock::kLazyStride-th record only: the records between follow each other, each
// header giving the next one's place. A record's name is kept as a run of the block (most
// blocks hold a few runs of one name each) and its converted values in a list made only when
// a record converts one. Its values are indexed when it is opened, into the block's open slot,
// so that a block of many records costs well under a byte per record.
struct ZnxFieldLazyRecord {
  int64_t position;
};

// Records [first, next run's first) of a lazy block have the entry.
struct ZnxFieldRun {
  int32_t first;
  int32_t entry;
};

// Record places of a lazy block. The first chunk grows by doubling; past it the places go into
// further chunks of the same size, which never move: a list of millions grows without copying
// them, and each chunk's pages are mapped at once.
class ZnxFieldLazyRecords {
 public:
  static constexpr size_t kChunkShift = 18;  // 2 MiB of places per chunk
  static constexpr size_t kChunkRecords = size_t{1} << kChunkShift;

  size_t size() const { return mSize; }
  ZnxFieldLazyRecord& operator[](size_t i) { return mChunks[i >> kChunkShift][i & (kChunkRecords - 1)]; }
  const ZnxFieldLazyRecord& operator[](size_t i) const {
    return mChunks[i >> kChunkShift][i & (kChunkRecords - 1)];
  }
  void push_back(const ZnxFieldLazyRecord& record);
  // Empties the list, keeping the first chunk's room.
  void clear();
  size_t CapacityBytes() const;

 private:
  ZnxVec<ZnxVec<ZnxFieldLazyRecord>> mChunks;
  size_t mSize = 0;
};

// One field name of a block and its occurrences, in file order.
struct ZnxFieldEntry {
  int64_t nameOffset = 0;  // into the block's name text
  uint32_t hash = 0;       // of the name folded to lower case; set once the block hashes names
  // Bytes of the name: a name of another length is told apart without reading it.
  uint32_t nameLength = 0;
  // Into the block's occurrence list; when the block is grouped, the first record itself.
  int32_t firstOccurrence = 0;
  int32_t count = 0;
  int32_t readIndex = 0;
};

// A parsed block. Its arrays keep their room when the stream recycles the block for the next
// one, so that entering and leaving small blocks costs no heap traffic.
struct ZnxFieldBlock {
  ZnxFieldBlock() = default;
  ~ZnxFieldBlock();
  ZnxFieldBlock(const ZnxFieldBlock&) = delete;
  ZnxFieldBlock& operator=(const ZnxFieldBlock&) = delete;

  // The entry of a name, added when absent; -1 when the block cannot hold more names.
  int32_t FindOrAddEntry(const char* name, size_t length);
  // The entry whose name equals name without regard to ASCII case; -1 when absent.
  int32_t FindEntry(const char* name) const;
  const char* EntryName(int32_t entry) const { return names.data() + entries[entry].nameOffset; }
  // The record (index in file order) of an entry's occurrence; a lazy block's record is opened
  // by the stream, which reads its values.
  int32_t OccurrenceRecord(const ZnxFieldEntry& e, int32_t index) const {
    return grouped ? e.firstOccurrence + index : occurrences[static_cast<size_t>(e.firstOccurrence + index)];
  }
  ZnxFieldValues* Occurrence(const ZnxFieldEntry& e, int32_t index) {
    return &records[static_cast<size_t>(OccurrenceRecord(e, index))];
  }
  size_t RecordCount() const { return lazy ? lazyCount : records.size(); }
  // Lazy: one record in kLazyStride has its place kept. A record between is found by walking
  // the headers from the kept one before it (or from the last record opened, when nearer): at
  // most kLazyStride - 1 headers, and none when records are opened in file order, as readers
  // do.
  static constexpr size_t kLazyStride = 64;
  // Lazy: adds a record of the entry at position.
  void AddLazyRecord(int64_t position, int32_t entry);
  // Names in sorted order (case-insensitive), as callers walk them by index; sorted on first use.
  int32_t NameCount() const { return static_cast<int32_t>(entries.size()); }
  int32_t SortedEntry(int32_t index);
  // A list buffer up to this size stays with the block when it is recycled.
  static constexpr int64_t kKeptListBytes = 4096;
  // Room for a binary block's records and values, known before they are read; the pages of
  // the first preparedValues offsets are mapped at once (the rest may never be written: lists
  // of one fixed size keep none).
  void Reserve(size_t recordCount, size_t valueCount, size_t preparedValues);
  // After the records are in: groups them by entry and points ASCII records at their texts.
  void FinishParse(bool ascii);
  // Gives a record's value pool a new block (data, from cache when not null, with its
  // capacity), freeing the one before; returns data.
  void* ReplacePool(ZnxFieldValues* v, void* data, ZnxFieldBufferCache* cache, int64_t capacity);
  void ClearPool(ZnxFieldValues* v) { ReplacePool(v, nullptr, nullptr, 0); }
  // A copy of size bytes kept until the block is left (no record's pool); null when out of
  // memory.
  const void* KeepCopy(const void* bytes, int64_t size);
  // The name and values of the block's first record, in file order.
  const char* FirstName() const { return records.empty() ? "" : EntryName(records[0].entry); }
  ZnxFieldValues* FirstValues() { return records.empty() ? nullptr : &records[0]; }
  void Rewind();
  // Empties the block for reuse; frees what it owns, keeps the room of its arrays and of a
  // small list buffer.
  void Reset();
  void ReleaseBuffer();
  // Bytes of room the block keeps across a Reset.
  int64_t KeptBytes() const;

  ZnxVec<ZnxFieldValues> records;  // file order; empty when lazy
  // A lazy block keeps lazyMarks and lazyRuns instead, and the values of the one record open in `opened`
  // (its list in `buffer`, its value offsets in `offsets`).
  bool lazy = false;
  size_t lazyCount = 0;             // records
  ZnxFieldLazyRecords lazyMarks;    // the place of records 0, kLazyStride, 2 kLazyStride ...
  ZnxVec<ZnxFieldRun> lazyRuns;     // file order
  ZnxVec<int32_t> lazyPools;        // each record's pool (as ZnxFieldValues::pool); empty until one converts
  ZnxFieldValues opened;
  int32_t openedRecord = -1;
  // The record after the last one opened, and its place: where the next record in file order
  // is found without a walk. -1 for none.
  int32_t nextRecord = -1;
  int64_t nextPosition = 0;
  int64_t limit = 0;  // lazy: the end its records were checked against
  ZnxVec<ZnxFieldEntry> entries;   // first-seen order
  ZnxVec<int32_t> occurrences;     // record indices grouped by entry, each group in file order
  bool grouped = false;            // each entry's records are one run: no occurrence list
  ZnxVec<int32_t> sorted;          // entries in name order; empty until asked
  ZnxVec<int32_t> table;           // hash slots of entries (entry + 1, 0 for none); large blocks only
  ZnxVec<char> names;              // the entries' names, each closed by a NUL
  ZnxVec<int64_t> offsets;         // binary: every record's value offsets
  ZnxVec<char*> texts;             // ASCII: every record's value texts, in textBytes
  // ASCII: the texts one after another, each closed by a NUL, and where each starts (the
  // bytes may move while the block is parsed; texts points into them once all are in). One
  // buffer for all texts instead of a heap block each.
  ZnxVec<char> textBytes;
  ZnxVec<int64_t> textStarts;
  ZnxVec<int64_t> textBlocks;      // ASCII: the block following each text, 0 for none
  // Converted values handed to callers, kept until the record converts another or the block
  // is left.
  struct Pool {
    void* data;
    ZnxFieldBufferCache* cache;
    int64_t capacity;
  };
  ZnxVec<Pool> pools;

  int64_t start = 0;
  uint8_t* buffer = nullptr;  // property lists of all records of the block
  // Where buffer came from (null: the heap), and its capacity.
  ZnxFieldBufferCache* bufferCache = nullptr;
  int64_t bufferCapacity = 0;
  ZnxFieldEntry* currentEntry = nullptr;
  ZnxFieldValues* currentValues = nullptr;
  ZnxFieldBlock* child = nullptr;
  ZnxFieldBlock* parent = nullptr;
  int32_t depth = 0;
  // Handed out again from the stream's kept children: left again, it goes (see KeepChild).
  bool reentered = false;
  // Binary: the position just past the block's null record.
  int64_t endPosition = 0;

 private:
  void RebuildTable();
  int32_t Lookup(const char* name, size_t length, uint32_t* hash) const;
  // Whether the entry's name equals name (length bytes, no NUL) without regard to ASCII case.
  bool NameIs(int32_t entry, const char* name, size_t length) const;

  int32_t lastAdded = -1;  // the entry of the last record parsed
  // The names of the block last parsed into this one, still at the start of `names`, each
  // ending (past its NUL) at keptNameEnds[i]: nested blocks of one kind repeat their names in
  // one order, and a name found again there is not copied again.
  static constexpr int32_t kKeptNames = 8;
  uint32_t keptNameEnds[kKeptNames] = {};
  int32_t keptNameCount = 0;
};

// The bytes of a stream opened for reading, a window at a time: block headers, names and
// property lists are read from here, so that walking records costs no call into the stream
// and no system call per record. A stream opened for reading only never changes under it.
class ZnxFieldReadWindow {
 public:
  static constexpr int64_t kSize = 65536;

  ZnxFieldReadWindow() = default;
  ~ZnxFieldReadWindow();
  ZnxFieldReadWindow(const ZnxFieldReadWindow&) = delete;
  ZnxFieldReadWindow& operator=(const ZnxFieldReadWindow&) = delete;

  // The bytes [position, position + size) of stream, whose size is streamSize; null when size
  // exceeds the window or the stream cannot give them. A refill reads ahead up to `ahead`
  // bytes from position (at least size, at most the window).
  const uint8_t* Get(ZnxByteStream* stream, int64_t streamSize, int64_t position, int64_t size, int64_t ahead);
  // Whether [position, position + size) of stream is in the window now.
  bool Holds(ZnxByteStream* stream, int64_t position, int64_t size) const {
    return stream == mStream && position >= mBase && size >= 0 && position - mBase <= mLength - size;
  }
  void Forget() { mStream = nullptr; mLength = 0; }
  void Release();

 private:
  ZnxByteStream* mStream = nullptr;
  int64_t mBase = 0;
  int64_t mLength = 0;
  uint8_t* mBytes = nullptr;
};

struct ZnxFieldStreamState {
  ZnxFieldStreamState() = default;
  ~ZnxFieldStreamState();
  ZnxFieldStreamState(const ZnxFieldStreamState&) = delete;
  ZnxFieldStreamState& operator=(const ZnxFieldStreamState&) = delete;
  void ResetForFile();
  // A block to parse into: a recycled one when there is one.
  ZnxFieldBlock* NewBlock();
  // Takes back a block that is left, with its children; small ones are kept for NewBlock.
  void RecycleBlock(ZnxFieldBlock* block);
  void ReleaseSpareBlocks();
  // A block of section 0's kept top that a reader leaves is kept once, so that entering it
  // again (an open-time look at "Definitions" or "Objects", then the read) does not parse it
  // again. Kept only when the stream is open for reading alone and the block was not handed
  // out again before; false when the caller is to recycle it.
  bool KeepChild(ZnxFieldBlock* block);
  // The kept child of the kept top that starts at position, rewound, now the caller's; null
  // when none is kept there.
  ZnxFieldBlock* TakeKeptChild(int64_t position);
  void ReleaseKeptChildren();

  ZnxStatus* status = nullptr;
  bool wide = false;
  ZnxByteStream* plain = nullptr;
  ZnxByteStream* active = nullptr;
  ZnxFieldBlock* top = nullptr;
  ZnxFieldBlock* current = nullptr;
  ZnxFieldBlock* keptTop = nullptr;  // section 0's top block, kept while the file is open
  ZnxVec<ZnxFieldBlock*> keptChildren;  // blocks of keptTop left once (KeepChild)

  // Writing.
  int32_t fieldOpen = 0;
  int32_t level = 0;
  int32_t tabDepth = 0;
  int32_t wrapIndent = 0;
  int32_t column = 0;
  int64_t levels[201][4] = {};

  ZnxVec<int64_t> sectionStarts;
  ZnxVec<int32_t> sectionVersions;
  int32_t currentSection = -1;
  bool sectionWritten = false;

  bool version2000 = false;
  bool binary = false;
  bool swap = false;
  bool encrypted = false;
  int32_t cacheKiB = 8;
  bool v7Mode = false;
  bool compression = false;
  int64_t compressionThreshold = 1024;
  int32_t compressionLevel = 3;
  // Reading: one inflate state for every compressed array, and the large buffers kept
  // between blocks. The cache outlives every block, which hand their buffers back to it.
  ZnxArrayCompressor inflater;
  ZnxFieldBufferCache buffers;
  // Reading: bytes the file's compressed arrays inflated to so far, and the cap of their sum.
  int64_t inflatedBytes = 0;
  int64_t inflatedCap = int64_t(2) << 30;
  int32_t version = 7500;
  int32_t openMode = -1;  // 0 read, 1 write, 2 read and write; -1 closed
  // Reading: the size of the stream it was measured on, taken once; measuring means seeking to
  // the end, which costs system calls and drops the read buffer.
  ZnxByteStream* sizedStream = nullptr;
  int64_t sizedBytes = 0;
  // Reading: the file's bytes around the last block read, and blocks kept for reuse.
  ZnxFieldReadWindow window;
  ZnxVec<ZnxFieldBlock*> spareBlocks;
  // Reading ASCII: the read buffer and the text of the block being parsed, kept for the next
  // block; a file of many small blocks took a fresh 64 KiB buffer for each.
  ZnxAutoFreePtr asciiChunk;
  ZnxVec<char> asciiText;
  ZnxVec<int64_t> asciiBraces;
  bool sideDataRedirect = false;
  bool callerFile = false;  // the plain stream sits on a caller's ZnxFile, which stays open

  ZnxString folder;       // where relative paths start
  ZnxString givenName;    // the path as given
  ZnxString fileName;     // the file name with extension
  ZnxString fullPath;     // for messages
  void* readUser = nullptr;
  void* writeUser = nullptr;
  ZnxString mediaFolder;
  void* xrefManager = nullptr;

  ZnxCreationTime created;
  bool passwordPresent = false;
  ZnxBytes storedPassword;
  bool passwordWritten = false;
  ZnxNameMap embedded{20};
  // Reading: the files written so far (for unique names) and the owned target texts that the
  // embedded-file map points at.
  ZnxNameMap usedTargets{20};
  ZnxVec<char*> embeddedTargets;
  bool mediaExtracted = false;
  bool noDefinitions = false;
  // A read-only copy of a caller's memory buffer.
  void* memoryCopy = nullptr;
};
