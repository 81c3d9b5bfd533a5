/*
 * Wraps a stream of either build in qvIffFileOf<S>, forwarding reads, writes, chunk and group
 * calls to the stream layer, and fails with error 24 when no stream is open. walk reads headers
 * level by level and hands each chunk and group either to an IffChunkHandler, whose kind 1 to 4
 * picks one family of methods, or to plain callbacks. With buffering on, beginGroup records the
 * group, each beginChunk inside it takes the next process-wide buffer, and writes land there
 * instead of in the stream. endGroup then writes the group header with exact sizes and each chunk
 * padded to the build's alignment. A group whose buffered bytes would pass kMaxBuffered switches
 * to unbuffered writing mid-group.
 */
#include "sdk/cache/iff/qv_iff_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sdk/cache/iff/iff_stream_internal.h"
#include "sdk/foundation/znx_alloc.h"

namespace ii = iff_internal;

// ---- the chunk handler ----

void IffAssertFailed(const char* source, int line, const char* expression) {
  // Reports source and line on stderr and ends the process; it never returns.
  std::fprintf(stderr, "%s:%d assertion failed (%s)\n", source, line, expression);
  std::fflush(stderr);
  std::abort();
}

void IffChunkHandler::setKind(int32_t kind) {
  // Only kinds 1 to 4 are accepted; anything else aborts, so dispatch never sees an out-of-range
  // kind set here.
  if (!(kind > 0 && kind < 5)) IffAssertFailed("components/iff/VROK/qvIffFile", __LINE__, "i>0 && i<5");
  mKind = kind;
}

int32_t IffChunkHandler::DispatchCatList(qvIffFile* file, IffTag id, IffTag type) {
  switch (mKind) {
    case 1: return BeginCatList1(file, id, type);
    case 2: return BeginCatList2(file, id, type);
    case 3: return BeginCatList3(file, id, type);
    case 4: return BeginCatList4(file, id, type);
    // A kind other than 1 to 4 calls nothing and returns 0.
    default: return 0;
  }
}

int32_t IffChunkHandler::DispatchFormProp(qvIffFile* file, IffTag id, IffTag type) {
  switch (mKind) {
    case 1: return BeginFormProp1(file, id, type);
    case 2: return BeginFormProp2(file, id, type);
    case 3: return BeginFormProp3(file, id, type);
    case 4: return BeginFormProp4(file, id, type);
    default: return 0;
  }
}

int32_t IffChunkHandler::DispatchChunk(qvIffFile* file, IffTag id, uint32_t size) {
  switch (mKind) {
    case 1: return Chunk1(file, id, size);
    case 2: return Chunk2(file, id, size);
    case 3: return Chunk3(file, id, size);
    case 4: return Chunk4(file, id, size);
    default: return 0;
  }
}

// ---- buffered group writing: one process-wide state shared by both builds ----

namespace {

// The body of one buffered chunk; used counts the bytes stored in data, and capacity is its
// allocated length.
struct qvIffBuffer {
  IffTag id = 0;
  uint8_t* data = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
};

// Limit on the bytes buffered for one group, counted across all of its chunks in
// BufferedState::total.
constexpr int32_t kMaxBuffered = 65536;

// Buffers are reused from group to group and freed only by releaseBuffers. index is -1 when no
// chunk is open, and total counts bytes buffered in the current group.
struct BufferedState {
  bool on = false;
  std::vector<qvIffBuffer*> buffers;
  int32_t index = -1;  // qvIffBuffer::fsIndex: the buffer of the chunk opened last
  int32_t total = 0;
};

// A function-local static, so both builds and every file object share one buffering state.
BufferedState& Buffered() {
  static BufferedState state;
  return state;
}

// Per build: the buffered group being written.
template <class S>
struct BufferedGroup {
  // Static inline members give each build its own group flag and tags, while the buffers
  // themselves are shared.
  static inline bool inGroup = false;
  static inline IffTag id = 0;
  static inline IffTag type = 0;
};

template <class S>
const char* SourcePath() {
  // Chooses the source label used in assertion messages by the width of the size field.
  return S::Width::kSizeField == 8 ? "components/iff/VROK8/qvIffFile8" : "components/iff/VROK/qvIffFile4";
}

template <class S>
constexpr int32_t kAlign = S::Width::kSizeField == 8 ? 8 : 4;

// Rounds n up to a multiple of align, which must be a power of two: Padded(5, 4) = 8, Padded(8, 4)
// = 8, Padded(0, 8) = 0.
int32_t Padded(int32_t n, int32_t align) { return (n + align - 1) & ~(align - 1); }

}  // namespace

// Only sets the shared flag, so it affects file objects of both builds.
void qvIffFile::setBuffered(bool on) { Buffered().on = on; }

// Frees every buffer and its data and empties the list, so the next buffered beginChunk allocates
// afresh; index is left as it was.
void qvIffFile::releaseBuffers() {
  BufferedState& b = Buffered();
  for (qvIffBuffer* buffer : b.buffers) {
    ZnxFree(buffer->data);
    ZnxDelete(buffer);
  }
  b.buffers.clear();
  b.buffers.shrink_to_fit();
  b.total = 0;
}

int32_t qvIffFile::lastError() { return IffError; }
void qvIffFile::setLastError(int32_t code) { IffError = code; }

// The value is true only for a byte of exactly 1. When no byte is left, byte stays 0, so value
// becomes false rather than being left unchanged.
const uint8_t* qvIffFile::readBool(const uint8_t* data, int64_t& left, bool& value) {
  uint8_t byte = 0;
  data = readByte(data, left, byte);
  value = byte == 1;
  return data;
}

const uint8_t* qvIffFile::readByte(const uint8_t* data, int64_t& left, uint8_t& value) {
  // With a null pointer or nothing left, value and left stay unchanged and the same pointer comes
  // back, so a caller can chain reads and check left afterwards.
  if (!data || left < 1) return data;
  value = *data;
  --left;
  return data + 1;
}

const uint8_t* qvIffFile::readInt32(const uint8_t* data, int64_t& left, int32_t& value) {
  // Needs four bytes; otherwise nothing is read or consumed.
  if (!data || left < 4) return data;
  value = static_cast<int32_t>(ii::GetBig(data, 4));
  left -= 4;
  return data + 4;
}

// ---- the file objects ----

namespace {

// An operation on an object without a stream fails as an open without a spec does, instead of
// handing the stream layer a null stream.
int FailWithoutStream() {
  IffError = 24;
  return 24;
}

}  // namespace

template <class S>
qvIffFileOf<S>::~qvIffFileOf() {
  // close() and closeUnfinished() null mStream, so a closed object is not closed again here.
  if (mStream) IffClose(mStream);
}

template <class S>
bool qvIffFileOf<S>::open(const char* spec, const char* mode) {
  mStream = IffOpen<S>(spec, mode);
  return mStream != nullptr;
}

template <class S>
bool qvIffFileOf<S>::openFile(const char* path, const char* mode) {
  mStream = IffOpenFile<S>(path, mode);
  return mStream != nullptr;
}

template <class S>
bool qvIffFileOf<S>::reopen(const char* spec, const char* mode) {
  // The current stream is passed in; reopening with a null spec rewinds the same stream instead of
  // opening another.
  mStream = IffReopen(spec, mode, mStream);
  return mStream != nullptr;
}

template <class S>
bool qvIffFileOf<S>::hasError() const {
  // False when there is no stream or the stream has no FILE.
  return mStream && mStream->file && std::ferror(mStream->file) != 0;
}

template <class S>
int qvIffFileOf<S>::close() {
  if (!mStream) return -1;
  const int result = IffClose(mStream);
  mStream = nullptr;
  return result;
}

template <class S>
int qvIffFileOf<S>::closeUnfinished() {
  if (!mStream) return -1;
  const int result = IffCloseNoFinish(mStream);
  mStream = nullptr;
  return result;
}

template <class S>
int qvIffFileOf<S>::flush() {
  // errno is cleared first, so the result reflects only this flush; 0 when no stream is open.
  errno = 0;
  if (mStream) IffFlushWriteBuffer(mStream);
  return errno;
}

template <class S>
int qvIffFileOf<S>::seek(int64_t offset, int whence) {
  // Without a stream this returns 0, the same value a successful IffSeek returns.
  return mStream ? IffSeek(mStream, static_cast<typename S::Width::Offset>(offset), whence) : 0;
}

template <class S>
int64_t qvIffFileOf<S>::tell() const {
  return mStream ? IffTell(mStream) : 0;
}

template <class S>
uint32_t qvIffFileOf<S>::size() const {
  // Truncated to 32 bits: a 5 GiB IffStream8 file reports 1 GiB.
  return mStream ? static_cast<uint32_t>(mStream->size) : 0;
}

template <class S>
void qvIffFileOf<S>::setRemoveOnClose(bool on) {
  if (mStream) IffSetRemoveOnClose(mStream, on ? 1 : 0);
}

template <class S>
bool qvIffFileOf<S>::hasNoSniffFlag() const {
  return mStream && IffHasNoSniffFlag(mStream);
}

template <class S>
int32_t qvIffFileOf<S>::readBytes(void* buffer, int32_t n) {
  // The comma operator records error 24 and still returns the caller's failure value of 0 or null.
  if (!mStream) return FailWithoutStream(), 0;
  return static_cast<int32_t>(IffReadBytes(mStream, buffer, n));
}

template <class S>
int32_t qvIffFileOf<S>::readChunkBytes(void* buffer, int32_t n) {
  if (!mStream) return FailWithoutStream(), 0;
  return static_cast<int32_t>(IffReadChunkBytes(mStream, buffer, n));
}

template <class S>
void* qvIffFileOf<S>::readInPlace(int32_t n) {
  if (!mStream) return FailWithoutStream(), nullptr;
  return IffReadInPlace(mStream, n);
}

template <class S>
int32_t qvIffFileOf<S>::unreadBytes(const void* bytes, int32_t n) {
  if (!mStream) return FailWithoutStream(), 0;
  return static_cast<int32_t>(IffUnreadBytes(mStream, bytes, n));
}

template <class S>
int32_t qvIffFileOf<S>::unreadChunkBytes(const void* bytes, int32_t n) {
  if (!mStream) return FailWithoutStream(), 0;
  return static_cast<int32_t>(IffUnreadChunkBytes(mStream, bytes, n));
}

template <class S>
int32_t qvIffFileOf<S>::writeBytes(const void* bytes, int32_t n) {
  if (!mStream) return FailWithoutStream(), 0;
  return static_cast<int32_t>(IffWriteBytes(mStream, bytes, n));
}

template <class S>
int32_t qvIffFileOf<S>::write(const void* bytes, int32_t n) {
  if (!mStream) return FailWithoutStream(), 0;
  // With buffering on, bytes go to the open buffered chunk instead of the stream.
  if (Buffered().on) return bufferWrite(bytes, n);
  return static_cast<int32_t>(IffWriteChunkBytes(mStream, bytes, n));
}

template <class S>
void* qvIffFileOf<S>::reserveOutput(int32_t n) {
  if (!mStream) return FailWithoutStream(), nullptr;
  return IffReserveOutput(mStream, n);
}

template <class S>
int qvIffFileOf<S>::commitOutput(int32_t n) {
  if (!mStream) return FailWithoutStream();
  return IffCommitOutput(mStream, n);
}

template <class S>
void* qvIffFileOf<S>::insertBytes(int32_t n) {
  if (!mStream) return FailWithoutStream(), nullptr;
  return IffInsertBytes(mStream, n);
}

template <class S>
int qvIffFileOf<S>::nextChunk(IffTag* id, uint32_t* size) {
  if (!mStream) return FailWithoutStream();
  typename S::Width::Size wide = 0;
  // The size is read at the build's width and truncated to 32 bits. The result is 0 for a chunk, 1
  // at the end of a level and 31 for a group, as walkLevel uses them.
  const int result = IffReadChunkHeader(mStream, id, &wide);
  if (size) *size = static_cast<uint32_t>(wide);
  return result;
}

template <class S>
int qvIffFileOf<S>::endChunkRead() {
  if (!mStream) return FailWithoutStream();
  return IffEndReadChunk(mStream);
}

template <class S>
void* qvIffFileOf<S>::readChunkData(int32_t n) {
  if (!mStream) return FailWithoutStream(), nullptr;
  return IffReadChunkDataInPlace(mStream, n);
}

template <class S>
int qvIffFileOf<S>::beginChunk(IffTag id, int64_t size) {
  if (!mStream) return FailWithoutStream();
  // Any negative size is passed as -1.
  if (!Buffered().on) return IffBeginChunk(mStream, id, static_cast<typename S::Width::Offset>(size < 0 ? -1 : size));
  BufferedState& b = Buffered();
  ++b.index;
  // A new 1024-byte buffer is allocated only when the depth passes the list; otherwise an earlier
  // buffer is reused with its count reset.
  if (b.index >= static_cast<int32_t>(b.buffers.size())) {
    qvIffBuffer* buffer = ZnxNew<qvIffBuffer>();
    buffer->data = static_cast<uint8_t*>(ZnxMalloc(1024));
    buffer->capacity = 1024;
    b.buffers.push_back(buffer);
  }
  b.buffers[static_cast<size_t>(b.index)]->id = id;
  b.buffers[static_cast<size_t>(b.index)]->used = 0;
  return 0;
}

template <class S>
int qvIffFileOf<S>::endChunk() {
  if (!mStream) return FailWithoutStream();
  if (!Buffered().on) return IffEndChunk(mStream);
  // Inside a buffered group the chunk stays in its buffer and the index is not stepped back, so
  // the next chunk takes a new buffer and endGroup writes them all.
  if (BufferedGroup<S>::inGroup) return 0;
  BufferedState& b = Buffered();
  // Outside a group, buffer 0 is written as a complete chunk and the index steps back; going below
  // -1 aborts.
  const int result = flushBuffer(0, false);
  if (--b.index < -1) IffAssertFailed(SourcePath<S>(), __LINE__, "qvIffBuffer::fsIndex >= -1");
  return result;
}

template <class S>
void* qvIffFileOf<S>::readChunk(IffTag* id, uint32_t* size) {
  if (!mStream) return FailWithoutStream(), nullptr;
  typename S::Width::Size wide = 0;
  void* data = IffReadChunk(mStream, id, &wide);
  if (size) *size = static_cast<uint32_t>(wide);
  return data;
}

template <class S>
void* qvIffFileOf<S>::readChunkAlloc(IffTag* id, uint32_t* size) {
  if (!mStream) return FailWithoutStream(), nullptr;
  typename S::Width::Size wide = 0;
  void* data = IffReadChunkAlloc(mStream, id, &wide);
  if (size) *size = static_cast<uint32_t>(wide);
  return data;
}

template <class S>
int qvIffFileOf<S>::writeChunk(IffTag id, uint32_t size, const void* data) {
  if (!mStream) return FailWithoutStream();
  return IffWriteChunk(mStream, id, static_cast<typename S::Width::Offset>(size), data);
}

template <class S>
void* qvIffFileOf<S>::readChunkPrefixed(IffTag* id, uint32_t* size, uint32_t* value) {
  uint32_t whole = 0;
  // The first four bytes are copied raw into value, and the pointer and size skip them: a 10-byte
  // chunk yields size 6. Chunks shorter than four bytes give null.
  uint8_t* data = static_cast<uint8_t*>(readChunk(id, &whole));
  if (!data || whole < 4) return nullptr;
  if (value) std::memcpy(value, data, 4);
  if (size) *size = whole - 4;
  return data + 4;
}

template <class S>
void* qvIffFileOf<S>::readChunkPrefixedAlloc(IffTag* id, uint32_t* size, uint32_t* value) {
  uint32_t whole = 0;
  uint8_t* data = static_cast<uint8_t*>(readChunkAlloc(id, &whole));
  if (!data) return nullptr;
  // A chunk too short for the prefix has its block freed here and returns null.
  if (whole < 4) {
    ZnxFree(data);
    return nullptr;
  }
  if (value) std::memcpy(value, data, 4);
  if (size) *size = whole - 4;
  return data + 4;
}

template <class S>
int qvIffFileOf<S>::writeChunkPrefixed(IffTag id, uint32_t size, const void* data, uint32_t value) {
  if (!mStream) return FailWithoutStream();
  // The size passed on counts the four-byte value as well as the data.
  return IffWriteChunkPrefixed(mStream, id, static_cast<typename S::Width::Offset>(size) + 4, data, value);
}

template <class S>
void* qvIffFileOf<S>::reserveChunk(IffTag id, uint32_t size) {
  if (!mStream) return FailWithoutStream(), nullptr;
  return IffReserveChunk(mStream, id, size);
}

template <class S>
int qvIffFileOf<S>::commitChunk(uint32_t size) {
  if (!mStream) return FailWithoutStream();
  return IffCommitChunk(mStream, size);
}

template <class S>
int qvIffFileOf<S>::enterGroup(IffTag* id, IffTag* type) {
  if (!mStream) return FailWithoutStream();
  return IffReadGroupHeader(mStream, id, type);
}

template <class S>
int qvIffFileOf<S>::leaveGroup() {
  if (!mStream) return FailWithoutStream();
  return IffEndReadGroup(mStream);
}

template <class S>
int qvIffFileOf<S>::beginGroup(IffTag id, IffTag type) {
  if (!mStream) return FailWithoutStream();
  if (!Buffered().on) return IffBeginGroup(mStream, id, type);
  if (BufferedGroup<S>::inGroup) IffAssertFailed(SourcePath<S>(), __LINE__, "!fInGroup");
  if (Buffered().index != -1) IffAssertFailed(SourcePath<S>(), __LINE__, "qvIffBuffer::fsIndex == -1");
  BufferedGroup<S>::inGroup = true;
  BufferedGroup<S>::id = id;
  BufferedGroup<S>::type = type;
  Buffered().total = 0;
  return 0;
}

template <class S>
int qvIffFileOf<S>::endGroup() {
  if (!mStream) return FailWithoutStream();
  if (!Buffered().on) return IffEndGroup(mStream);
  if (!BufferedGroup<S>::inGroup) IffAssertFailed(SourcePath<S>(), __LINE__, "fInGroup");
  BufferedGroup<S>::inGroup = false;
  return flushBufferedGroup(false);
}

template <class S>
int qvIffFileOf<S>::skipGroup() {
  if (!mStream) return FailWithoutStream();
  return IffSkipGroup(mStream);
}

template <class S>
char* qvIffFileOf<S>::readLine(char* buffer, int32_t n) {
  if (!mStream) return FailWithoutStream(), nullptr;
  return IffGetLine(mStream, buffer, n);
}

template <class S>
int qvIffFileOf<S>::writeText(const char* text, int32_t n) {
  if (!mStream) return FailWithoutStream();
  if (Buffered().on) return bufferWrite(text, n + 1), 0;
  return IffPutString(mStream, text);
}

template <class S>
int qvIffFileOf<S>::writeString(const char* text) {
  if (!mStream) return FailWithoutStream();
  if (Buffered().on) return bufferWrite(text, static_cast<int32_t>(std::strlen(text)) + 1), 0;
  return IffPutString(mStream, text);
}

template <class S>
uint64_t qvIffFileOf<S>::memoryUsage(uint64_t* overhead) const {
  return IffMemoryUsage(mStream, overhead);
}

template <class S>
IffTag qvIffFileOf<S>::groupId(int32_t kind) const {
  // The last letter of the tag names the build: kind 1 gives CAT, kind 2 gives LIS, and any other
  // kind gives FOR.
  const char last = S::Width::kSizeField == 8 ? '8' : '4';
  if (kind == 1) return IffMakeTag('C', 'A', 'T', last);
  if (kind == 2) return IffMakeTag('L', 'I', 'S', last);
  return IffMakeTag('F', 'O', 'R', last);
}

template <class S>
int qvIffFileOf<S>::walk() {
  const int result = walkLevel();
  // Results 1 and 47 leave IffError as it is; any other result is recorded there.
  if (result != 1 && result != 47) IffError = result;
  return result;
}

template <class S>
int qvIffFileOf<S>::walkLevel() {
  // One level of the walk. A chunk goes to the handler or callback and is then ended. The end of a
  // level is announced as a GEND chunk of size 0. A group is entered, announced, walked
  // recursively and left. Result 8 at the root counts as a normal end of file.
  if (!mStream) return FailWithoutStream();
  for (;;) {
    IffTag id = 0;
    uint32_t size = 0;
    const int header = nextChunk(&id, &size);
    if (header == 0) {
      int32_t status = 0;
      if (handler)
        status = handler->DispatchChunk(this, id, size);
      else if (chunkCallback)
        status = chunkCallback(this, id, size);
      // A nonzero status from the handler or chunk callback stops the walk with that status.
      if (status != 0) return status;
      if (const int ended = IffEndReadChunk(mStream)) return ended;
    } else if (header == 1) {
      if (handler)
        handler->DispatchChunk(this, IffMakeTag('G', 'E', 'N', 'D'), 0);
      else if (chunkCallback)
        chunkCallback(this, IffMakeTag('G', 'E', 'N', 'D'), 0);
      // The GEND notice's own status is ignored; the level always ends with 1.
      return 1;
    } else if (header == 31) {
      IffTag type = 0;
      if (const int entered = IffReadGroupHeader(mStream, &id, &type)) return entered;
      // The group's own level holds its flags now; its parent held the chunk.
      const uint32_t flags = mStream->current->flags;
      const bool formOrProp = (flags & (kIffFormFamily | kIffPropFamily)) != 0;
      if (handler) {
        // The handler's result is ignored for groups, unlike a callback's.
        formOrProp ? handler->DispatchFormProp(this, id, type) : handler->DispatchCatList(this, id, type);
      } else {
        const qvIffGroupCallback callback = formOrProp ? formPropCallback : catListCallback;
        const int32_t status = callback ? callback(this, id, type) : 0;
        if (status != 0) return status;
      }
      const int inner = walkLevel();
      // The inner level must end with 1; any other result passes up unchanged.
      if (inner != 1) return inner;
      if (const int left = IffEndReadGroup(mStream)) return left;
    } else {
      if (header == 8 && mStream->current == &mStream->root) {
        IffError = 0;
        return 1;
      }
      return header;
    }
  }
}

template <class S>
int32_t qvIffFileOf<S>::bufferWrite(const void* data, int32_t n) {
  if (!mStream) return FailWithoutStream(), 0;
  BufferedState& b = Buffered();
  // Negative counts, and writes while no buffered chunk is open, store nothing and return 0.
  if (n < 0 || b.index < 0) return 0;
  // For example, with 65000 bytes already buffered, a 1000-byte write passes 65536. Buffering is
  // then turned off for every file object until setBuffered(true), and the group is written with
  // its last chunk left open before these bytes follow.
  if (b.total + static_cast<int64_t>(n) > kMaxBuffered) {
    // Too much for one pass: the group goes on unbuffered, its sizes patched at its end.
    b.on = false;
    BufferedGroup<S>::inGroup = false;
    if (const int failed = flushBufferedGroup(true)) return failed;
    return IffWriteChunkBytes(mStream, data, n) == n ? n : IffError;
  }
  qvIffBuffer* buffer = b.buffers[static_cast<size_t>(b.index)];
  // Keeps four spare bytes past the data and grows by max(n + 4, 1024): with capacity 1024, 1000
  // used and n = 30, 1034 > 1024, so the buffer grows to 2048.
  if (static_cast<int64_t>(buffer->used) + n + 4 > buffer->capacity) {
    const uint32_t grown = buffer->capacity + static_cast<uint32_t>(std::max(n + 4, 1024));
    uint8_t* block = static_cast<uint8_t*>(ZnxRealloc(buffer->data, grown));
    // If reallocation fails, the old block stays and the bytes are dropped.
    if (!block) return 0;
    buffer->data = block;
    buffer->capacity = grown;
  }
  std::memcpy(buffer->data + buffer->used, data, static_cast<size_t>(n));
  buffer->used += static_cast<uint32_t>(n);
  b.total += n;
  return n;
}

template <class S>
int qvIffFileOf<S>::flushBuffer(int32_t index, bool leaveOpen) {
  if (!mStream) return FailWithoutStream();
  BufferedState& b = Buffered();
  qvIffBuffer* buffer = b.buffers[static_cast<size_t>(index)];
  // When leaveOpen is set, the chunk begins with size -1 and is not ended, so later unbuffered
  // writes extend it.
  int result = IffBeginChunk(mStream, buffer->id, leaveOpen ? -1 : static_cast<typename S::Width::Offset>(buffer->used));
  if (!result && buffer->used &&
      IffWriteChunkBytes(mStream, buffer->data, buffer->used) != static_cast<typename S::Width::Offset>(buffer->used))
    result = IffError ? IffError : 40;
  if (!result && !leaveOpen) result = IffEndChunk(mStream);
  // The buffer is emptied whether or not the write succeeded.
  buffer->used = 0;
  return result;
}

template <class S>
int qvIffFileOf<S>::flushBufferedGroup(bool overflow) {
  if (!mStream) return FailWithoutStream();
  BufferedState& b = Buffered();
  int result = 0;
  const int32_t last = b.index;
  if (overflow) {
    // Opens a real group and writes buffers 0 through last, leaving only the last chunk open.
    result = IffBeginGroup(mStream, BufferedGroup<S>::id, BufferedGroup<S>::type);
    for (int32_t i = 0; i <= last && !result; ++i) result = flushBuffer(i, i == last);
  } else {
    // The exact sizes: each chunk padded to the group's alignment. The group's header and
    // chunks are written as they will stand, without opening a level.
    constexpr int32_t header = S::Width::kHeaderBytes;
    // The 4 is the group's type tag. For example, with 8-byte headers and align 4, chunks of 5 and
    // 8 bytes give 4 + (8 + 8) + (8 + 8) = 36.
    int64_t size = 4;
    for (int32_t i = 0; i <= last; ++i)
      size += header + Padded(static_cast<int32_t>(b.buffers[static_cast<size_t>(i)]->used), kAlign<S>);
    // Buffering ends with the group; the next buffered group needs setBuffered(true) again.
    b.on = false;
    uint8_t bytes[16] = {};
    // Zeroes the header, puts the tag in its first four bytes and the value in its last kSizeField
    // bytes, then writes header bytes.
    auto put = [&](IffTag id, uint64_t value) {
      std::memset(bytes, 0, sizeof bytes);
      ii::PutBig(bytes, id, 4);
      ii::PutBig(bytes + header - S::Width::kSizeField, value, S::Width::kSizeField);
      return IffWriteBytes(mStream, bytes, header) == header;
    };
    uint8_t type[4];
    ii::PutBig(type, BufferedGroup<S>::type, 4);
    if (!put(BufferedGroup<S>::id, static_cast<uint64_t>(size)) || IffWriteBytes(mStream, type, 4) != 4) result = 40;
    static const uint8_t zeros[8] = {};
    for (int32_t i = 0; i <= last && !result; ++i) {
      qvIffBuffer* buffer = b.buffers[static_cast<size_t>(i)];
      const int32_t used = static_cast<int32_t>(buffer->used);
      const int32_t padding = Padded(used, kAlign<S>) - used;
      // Each chunk header carries the unpadded size, and the padding comes from zeros, at most 7
      // bytes.
      if (!put(buffer->id, buffer->used) || (used && IffWriteBytes(mStream, buffer->data, used) != used) ||
          (padding && IffWriteBytes(mStream, zeros, padding) != padding))
        result = IffError ? IffError : 40;
      buffer->used = 0;
    }
  }
  // The index and total reset whatever the result, so the next group starts from buffer 0.
  b.index = -1;
  b.total = 0;
  return result;
}

// Explicit instantiations for both builds, since the member definitions live only in this file.
template class qvIffFileOf<IffStream>;
template class qvIffFileOf<IffStream8>;
