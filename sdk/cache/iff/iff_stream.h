#pragma once
// The file library's streams and IFF chunk files, in two builds from one source: IffStream
// with 32-bit sizes and positions and 8-byte chunk headers (the "FOR4" files of the point
// caches), and IffStream8 with 64-bit ones and 16-byte headers ("FOR8"). Every operation takes
// the stream first and works on either; the opening functions take the stream type as a
// template argument (IffStream by default).
//
// What a spec may open: a plain file; "stdin", "stdout", "stderr"; "mmap:" and any other
// prefix before the first ":" (but a drive letter) name the plain file after it. Specs that
// would run a command ("|", "pipe:"), reach a descriptor ("fd:") or raw memory ("mem:") are
// refused (IffError 10); memory streams come from IffOpenMemory with a length, and pipes from
// the explicit calls of iff_pipe.h. Input that starts 1F 9D (the compress format) is decoded
// in process; outputs named ".Z" are refused (10). IffOpenFile opens a plain file whatever its
// name holds and never decodes: the cache back end opens its data files with it.
//
// Failures return null, 0, a short count or an error code and leave IffError set; the codes
// are listed in iff_stream_codes.h. Nothing is locked: a stream belongs to one thread.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sdk/cache/iff/iff_error.h"
#include "sdk/cache/iff/iff_list.h"

// The widths of the two builds.
struct IffWidth4 {
  using Offset = int32_t;  // positions and the high-water mark
  using Size = uint32_t;   // sizes, declared chunk sizes and used counts
  static constexpr int kSizeField = 4;
  static constexpr int kHeaderBytes = 8;
  static constexpr Size kTopBit = 0x80000000u;
  static constexpr Size kUnknownSeekable = 0x80000001u;
  static constexpr Size kUnknownStreamed = 0x80000002u;
  static constexpr Size kUnknownLast = 0x80000003u;
  static constexpr Offset kTopRoom = 0x7FFFFFF0;
  // A streamed chunk is padded to its alignment and then to a multiple of this; groups too
  // when kPadStreamedGroups.
  static constexpr int kStreamedMultiple = 4;
  static constexpr bool kPadStreamedGroups = true;
};

struct IffWidth8 {
  using Offset = int64_t;
  using Size = uint64_t;
  static constexpr int kSizeField = 8;
  static constexpr int kHeaderBytes = 16;
  static constexpr Size kTopBit = 0x8000000000000000ull;
  static constexpr Size kUnknownSeekable = 0x8000000000000001ull;
  static constexpr Size kUnknownStreamed = 0x8000000000000002ull;
  static constexpr Size kUnknownLast = 0x8000000000000003ull;
  static constexpr Offset kTopRoom = 0x7FFFFFFFFFFFFFF0ll;
  static constexpr int kStreamedMultiple = 8;
  static constexpr bool kPadStreamedGroups = false;
};

// Stream flags (the root context's flags word).
enum : uint32_t {
  kIffRead = 0x1,
  kIffWrite = 0x2,
  kIffNotSeekable = 0x10,
  kIffTested = 0x20,
  kIffMemory = 0x80,
  kIffMemoryView = 0x100,
  kIffCopiedInput = 0x200,
  kIffNoSniff = 0x400,
  kIffBorrowed = 0x800,
  kIffRemoveOnClose = 0x1000,
  kIffDriver = 0x2000,
  kIffWrittenSinceFlush = 0x4000000,
  kIffReadSinceFlush = 0x8000000,
};

// Context flags of a chunk or group level.
enum : uint32_t {
  kIffOrdinary = 0x10000,
  kIffReserved = 0x20000,
  kIffTopLevel = 0x40000,
  kIffHoldsProperties = 0x80000,
  kIffFormFamily = 0x100000,
  kIffCatFamily = 0x200000,
  kIffListFamily = 0x400000,
  kIffPropFamily = 0x800000,
  kIffGroup = 0x1000000,
  kIffHeaderWritten = 0x20000000,
  kIffHeaderRead = 0x40000000,
  kIffClassBits = 0x1FF0000,
};

// One nesting level: the chunk open at it and, for a group level, where its members end.
template <class W>
struct IffGroupContextT {
  IffGroupContextT* next;
  IffGroupContextT* parent;  // null for the root
  uint32_t flags;
  IffTag id;                  // 0 when no chunk is open at this level
  typename W::Size size;      // declared size of the open chunk
  IffTag type;                // of a group
  typename W::Size used;      // bytes of the chunk's data read or written so far
  typename W::Offset position;
  typename W::Offset align;   // alignment mask: 1, 3 or 7
  int32_t depth;
  typename W::Offset end;     // end of the group whose members this level reads
  uint8_t* buffer;
  typename W::Offset dataStart;  // where the open chunk's data begin
};

class IffLzwDecoder;

// What both builds' records begin with: their entry in the list of open streams (the value
// word, then the serial number, and the text that named the stream as its name), their tracked buffers and the
// record size.
struct IffStreamCommon {
  IffNode node;
  IffList buffers;   // tracked blocks behind the work and push-back buffers
  IffList attached;  // tracked blocks callers attach and release by value
  size_t recordSize;
};

template <class W>
struct IffStreamT {
  using Width = W;
  IffStreamCommon common;
  std::FILE* file;           // the data handle of a file stream
  uint8_t* memory;           // ... of a memory stream
  size_t memoryCapacity;     // the length given with the memory: nothing is read or written past it
  typename W::Size size;     // the data's extent, or -16 when unknown
  typename W::Offset highWater;
  IffGroupContextT<W>* current;
  IffGroupContextT<W> root;
  char* foundDirectory;
  const char* path;          // into the naming text, after any prefix
  uint8_t* work;
  typename W::Size workReserved;
  uint8_t* pushed;
  size_t pushedCount;
  std::FILE* realOutput;     // a non-seekable output behind a temporary file ("w+")
  pid_t helper;              // a process served by the stream, or -1
  int32_t userAreaSize;
  uint8_t* writeBuffer;
  size_t writeCapacity;
  size_t writeFilled;
  size_t writeOffset;
  IffLzwDecoder* decoder;    // compressed input, decoded as it is read
};

using IffStream = IffStreamT<IffWidth4>;
using IffStream8 = IffStreamT<IffWidth8>;
using IffGroupContext = IffGroupContextT<IffWidth4>;
using IffGroupContext8 = IffGroupContextT<IffWidth8>;

// The list of open streams of both builds, newest first.
IffList* IffOpenStreamList();

// Opening and closing.
template <class S = IffStream>
S* IffOpen(const char* spec, const char* mode);
// The same; the two integers are ignored.
template <class S = IffStream>
S* IffOpen(const char* spec, const char* mode, int, int);
// recordSize at least sizeof(S): the bytes beyond the record are a zeroed user area.
template <class S = IffStream>
S* IffOpenSized(const char* spec, const char* mode, size_t recordSize);
template <class S = IffStream>
S* IffOpenFile(const char* path, const char* mode);
// The caller's bytes: length of them hold data, capacity (at least the length) may be written;
// reads and writes stay inside them.
template <class S = IffStream>
S* IffOpenMemory(void* address, size_t length, const char* mode, size_t capacity = 0);
template <class W>
IffStreamT<W>* IffReopen(const char* spec, const char* mode, IffStreamT<W>* stream);
template <class W>
int IffClose(IffStreamT<W>* stream);
// Leaves open write groups unfinished.
template <class W>
int IffCloseNoFinish(IffStreamT<W>* stream);
template <class W>
void IffSetWriteBuffer(IffStreamT<W>* stream, size_t capacity);
template <class W>
void IffSetRemoveOnClose(IffStreamT<W>* stream, int on);
template <class W>
int IffHasNoSniffFlag(const IffStreamT<W>* stream);
template <class W>
int IffReleaseFile(IffStreamT<W>* stream);
template <class W>
void IffCopyInputToTemp(IffStreamT<W>* stream);
// A descriptor on a new temporary file whose name is already removed; -1 on failure.
int IffOpenTempFile();
// The terminal test on "stdin", "stdout", "stderr" or a file opened read-only for the test.
int IffIsTerminal(const char* spec);
bool IffCanCreate(const char* name);
// Bytes held in the stream's buffers (all open streams' for null); overhead: 32 bytes an entry
// plus each stream's record size.
uint64_t IffMemoryUsage(const void* streamOrNull, uint64_t* overhead);
// The attached-block lookups: free the entry of that value (0, else 35); 10 when it exists,
// else 35.
template <class W>
int IffFreeStreamBuffer(IffStreamT<W>* stream, uint32_t value);
template <class W>
int IffCheckStreamBuffer(IffStreamT<W>* stream, uint32_t value);

// Bytes (iff_stream_io.cpp).
template <class W>
typename W::Offset IffReadBytes(IffStreamT<W>* stream, void* buffer, typename W::Offset n);
template <class W>
typename W::Offset IffReadChunkBytes(IffStreamT<W>* stream, void* buffer, typename W::Offset n);
template <class W>
typename W::Offset IffUnreadBytes(IffStreamT<W>* stream, const void* bytes, typename W::Offset n);
template <class W>
typename W::Offset IffUnreadChunkBytes(IffStreamT<W>* stream, const void* bytes, typename W::Offset n);
template <class W>
void* IffReadInPlace(IffStreamT<W>* stream, typename W::Offset n);
template <class W>
typename W::Offset IffWriteBytes(IffStreamT<W>* stream, const void* bytes, typename W::Offset n);
template <class W>
typename W::Offset IffWriteChunkBytes(IffStreamT<W>* stream, const void* bytes, typename W::Offset n);
template <class W>
typename W::Offset IffBufferedWrite(IffStreamT<W>* stream, const void* bytes, int32_t n);
template <class W>
int IffSeek(IffStreamT<W>* stream, typename W::Offset offset, int whence);
template <class W>
int IffSeekFile(IffStreamT<W>* stream, typename W::Offset offset, int whence);
template <class W>
typename W::Offset IffTell(const IffStreamT<W>* stream);
template <class W>
int IffFlush(IffStreamT<W>* stream);
template <class W>
void IffFlushWriteBuffer(IffStreamT<W>* stream);
template <class W>
void* IffReserveOutput(IffStreamT<W>* stream, typename W::Offset n);
template <class W>
int IffCommitOutput(IffStreamT<W>* stream, typename W::Offset n);
template <class W>
void* IffInsertBytes(IffStreamT<W>* stream, int32_t n);
template <class W>
char* IffGetLine(IffStreamT<W>* stream, char* buffer, int32_t capacity);
template <class W>
int IffPutString(IffStreamT<W>* stream, const char* text);

// Chunks and groups (iff_chunk.cpp). The header readers answer 0 for a plain chunk, 1 at the
// end of the enclosing group (or file), 31 for a group, 32 for a plain chunk where a group was
// asked for, or an error code.
template <class W>
int IffClassify(IffStreamT<W>* stream, IffTag id, typename W::Size size);
template <class W>
int IffReadChunkHeader(IffStreamT<W>* stream, IffTag* id, typename W::Size* size);
template <class W>
int IffEndReadChunk(IffStreamT<W>* stream);
template <class W>
int IffSkipChunkData(IffStreamT<W>* stream);
template <class W>
void* IffReadChunkDataInPlace(IffStreamT<W>* stream, typename W::Offset n);
template <class W>
void* IffReadChunk(IffStreamT<W>* stream, IffTag* id, typename W::Size* size);
// A ZnxMalloc block the caller frees.
template <class W>
void* IffReadChunkAlloc(IffStreamT<W>* stream, IffTag* id, typename W::Size* size);
template <class W>
int IffReadGroupHeader(IffStreamT<W>* stream, IffTag* id, IffTag* type);
template <class W>
int IffEndReadGroup(IffStreamT<W>* stream);
template <class W>
int IffSkipGroup(IffStreamT<W>* stream);
// A negative size writes a chunk of unknown size, patched or closed by an end marker.
template <class W>
int IffBeginChunk(IffStreamT<W>* stream, IffTag id, typename W::Offset size);
template <class W>
int IffEndChunk(IffStreamT<W>* stream);
template <class W>
int IffWriteChunk(IffStreamT<W>* stream, IffTag id, typename W::Offset size, const void* data);
template <class W>
int IffWriteChunkPrefixed(IffStreamT<W>* stream, IffTag id, typename W::Offset size, const void* data, uint32_t prefix);
template <class W>
void* IffReserveChunk(IffStreamT<W>* stream, IffTag id, typename W::Offset size);
template <class W>
int IffCommitChunk(IffStreamT<W>* stream, typename W::Offset size);
template <class W>
int IffBeginGroup(IffStreamT<W>* stream, IffTag id, IffTag type);
template <class W>
int IffEndGroup(IffStreamT<W>* stream);
// Finishes open write levels (end chunk, end group) until the root is current or one fails.
template <class W>
void IffFinishLevels(IffStreamT<W>* stream);
// Leaves every level above the root.
template <class W>
void IffLeaveAllLevels(IffStreamT<W>* stream);

// The entry points of the 32-bit build that take one more argument first, which they ignore.
inline int IffBeginChunk(void*, IffStream* s, IffTag id, int32_t size) { return IffBeginChunk(s, id, size); }
inline int IffEndChunk(void*, IffStream* s) { return IffEndChunk(s); }
inline int IffWriteChunk(void*, IffStream* s, IffTag id, int32_t size, const void* data) {
  return IffWriteChunk(s, id, size, data);
}
inline int IffWriteChunkPrefixed(void*, IffStream* s, IffTag id, int32_t size, const void* data, uint32_t prefix) {
  return IffWriteChunkPrefixed(s, id, size, data, prefix);
}
inline int IffBeginGroup(void*, IffStream* s, IffTag id, IffTag type) { return IffBeginGroup(s, id, type); }
inline int IffEndGroup(void*, IffStream* s) { return IffEndGroup(s); }
inline int IffReadChunkHeader(void*, IffStream* s, IffTag* id, uint32_t* size) {
  return IffReadChunkHeader(s, id, size);
}
inline void* IffReadChunk(void*, IffStream* s, IffTag* id, uint32_t* size) { return IffReadChunk(s, id, size); }
inline int IffReadGroupHeader(void*, IffStream* s, IffTag* id, IffTag* type) {
  return IffReadGroupHeader(s, id, type);
}
inline int IffSkipGroup(void*, IffStream* s) { return IffSkipGroup(s); }
