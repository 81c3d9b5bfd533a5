#pragma once
// The field stream's state and its parsed blocks. Only the field stream's own sources include
// this header.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_array_compressor.h"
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

  ZnxFieldBufferCache() = default;
  ~ZnxFieldBufferCache() { Clear(); }
  ZnxFieldBufferCache(const ZnxFieldBufferCache&) = delete;
  ZnxFieldBufferCache& operator=(const ZnxFieldBufferCache&) = delete;

  // A buffer of at least size bytes, null when out of memory; *capacity receives its size.
  void* Take(int64_t size, int64_t* capacity);
  // Takes back a buffer from Take, keeping the largest ones.
  void Give(void* buffer, int64_t capacity);
  void Clear();

 private:
  static constexpr int32_t kSlots = 4;
  void* mBuffers[kSlots] = {};
  int64_t mCapacities[kSlots] = {};
};

// One occurrence of a field name.
struct ZnxFieldValues {
  ~ZnxFieldValues();
  void ClearPool();

  int64_t cursor = 0;
  // ASCII: the value texts, unescaped (ZnxStrDup copies).
  ZnxVec<char*> texts;
  // Binary: the property list and the offset of each value's type byte within it.
  const uint8_t* list = nullptr;
  int64_t listLength = 0;
  bool ownsList = false;
  ZnxVec<int64_t> offsets;
  // Position of the nested block; 0 when there is none.
  int64_t blockPosition = 0;
  // ASCII: the position of the block that follows each value (0 for none), so that every
  // array of a field finds its own entries.
  ZnxVec<int64_t> valueBlocks;
  // Binary: the record's end offset, the limit of its nested block.
  int64_t blockEnd = 0;
  // The last converted string, array or decoded raw value.
  void* pool = nullptr;
  // Set when pool came from this cache (binary arrays), with the pool's capacity.
  ZnxFieldBufferCache* poolCache = nullptr;
  int64_t poolCapacity = 0;
};

struct ZnxFieldEntry {
  ~ZnxFieldEntry();
  ZnxVec<ZnxFieldValues*> occurrences;
  int32_t readIndex = 0;
};

struct ZnxFieldBlock {
  ZnxFieldBlock() : names(20) {}
  ~ZnxFieldBlock();
  ZnxFieldEntry* GetOrCreate(const char* name);
  void Rewind();

  ZnxNameMap names;  // field name -> ZnxFieldEntry*, case-insensitive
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
  // Binary: the position just past the block's null record.
  int64_t endPosition = 0;
  // The name of the block's first field, in file order.
  ZnxString firstName;
  ZnxFieldValues* firstValues = nullptr;
};

struct ZnxFieldStreamState {
  void ResetForFile();

  ZnxStatus* status = nullptr;
  bool wide = false;
  ZnxByteStream* plain = nullptr;
  ZnxByteStream* active = nullptr;
  ZnxFieldBlock* top = nullptr;
  ZnxFieldBlock* current = nullptr;
  ZnxFieldBlock* keptTop = nullptr;  // section 0's top block, kept while the file is open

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
  int32_t version = 7500;
  int32_t openMode = -1;  // 0 read, 1 write, 2 read and write; -1 closed
  // Reading: the size of the stream it was measured on, taken once; measuring means seeking to
  // the end, which costs system calls and drops the read buffer.
  ZnxByteStream* sizedStream = nullptr;
  int64_t sizedBytes = 0;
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
