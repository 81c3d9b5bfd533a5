#pragma once
// The object interface to IFF chunk files: qvIffFile with one virtual operation per thing a
// caller does to a chunk file, and qvIffFile4 and qvIffFile8 over the two stream builds (8-byte
// headers and FOR4 groups; 16-byte headers and FOR8 groups). Sizes cross the interface in 32
// bits in both; positions in 64.
//
// Besides forwarding to the stream layer the classes add: buffered group writing (a whole group
// written once with exact sizes, process-wide and off unless switched on), the chunk walker
// with its callbacks or handler, prefixed chunks and the group-id query. A broken buffered-group
// protocol ends the process with one line on standard error, as the library's assertions do.

#include <cstdint>

#include "sdk/cache/iff/iff_chunk_handler.h"
#include "sdk/cache/iff/iff_stream.h"

class qvIffFile;

using qvIffGroupCallback = int32_t (*)(qvIffFile* file, IffTag id, IffTag type);
using qvIffChunkCallback = int32_t (*)(qvIffFile* file, IffTag id, uint32_t size);

class qvIffFile {
 public:
  qvIffFile() = default;
  virtual ~qvIffFile() = default;
  qvIffFile(const qvIffFile&) = delete;
  qvIffFile& operator=(const qvIffFile&) = delete;

  virtual bool open(const char* spec, const char* mode) = 0;
  virtual bool reopen(const char* spec, const char* mode) = 0;
  virtual bool isOpen() const = 0;
  virtual bool hasError() const = 0;
  // -1 when no stream was held.
  virtual int close() = 0;
  virtual int closeUnfinished() = 0;
  // Writes the write-behind buffer out; the C runtime's error number.
  virtual int flush() = 0;
  virtual int seek(int64_t offset, int whence) = 0;
  virtual int64_t tell() const = 0;
  virtual uint32_t size() const = 0;
  virtual void setRemoveOnClose(bool on) = 0;
  virtual bool hasNoSniffFlag() const = 0;
  virtual int32_t readBytes(void* buffer, int32_t n) = 0;
  virtual int32_t readChunkBytes(void* buffer, int32_t n) = 0;
  virtual void* readInPlace(int32_t n) = 0;
  virtual int32_t unreadBytes(const void* bytes, int32_t n) = 0;
  virtual int32_t unreadChunkBytes(const void* bytes, int32_t n) = 0;
  virtual int32_t writeBytes(const void* bytes, int32_t n) = 0;
  // Into the open chunk (buffered while a buffered group is written).
  virtual int32_t write(const void* bytes, int32_t n) = 0;
  virtual void* reserveOutput(int32_t n) = 0;
  virtual int commitOutput(int32_t n) = 0;
  virtual void* insertBytes(int32_t n) = 0;
  // 0 plain chunk, 1 end of group, 31 group header, else an error.
  virtual int nextChunk(IffTag* id, uint32_t* size) = 0;
  virtual int endChunkRead() = 0;
  virtual void* readChunkData(int32_t n) = 0;
  virtual int beginChunkUnsized(IffTag id) = 0;
  // A negative size is unknown.
  virtual int beginChunk(IffTag id, int64_t size) = 0;
  virtual int endChunk() = 0;
  // The next chunk's data, valid until the next read; null at the end of the group or on error.
  virtual void* readChunk(IffTag* id, uint32_t* size) = 0;
  // The next chunk's data in a ZnxMalloc block the caller frees.
  virtual void* readChunkAlloc(IffTag* id, uint32_t* size) = 0;
  virtual int writeChunk(IffTag id, uint32_t size, const void* data) = 0;
  // A prefixed chunk holds a 4-byte value (stored as it is in memory) and then size bytes. The
  // read forms deliver the value and the block's size and return the block (for the Alloc
  // form inside the ZnxMalloc block, which starts 4 bytes before it).
  virtual void* readChunkPrefixed(IffTag* id, uint32_t* size, uint32_t* value) = 0;
  virtual void* readChunkPrefixedAlloc(IffTag* id, uint32_t* size, uint32_t* value) = 0;
  virtual int writeChunkPrefixed(IffTag id, uint32_t size, const void* data, uint32_t value) = 0;
  virtual void* reserveChunk(IffTag id, uint32_t size) = 0;
  virtual int commitChunk(uint32_t size) = 0;
  // 0 entered, 32 the next chunk is no group, 1 end of the enclosing group, else an error.
  virtual int enterGroup(IffTag* id, IffTag* type) = 0;
  virtual int leaveGroup() = 0;
  virtual int beginGroup(IffTag id, IffTag type) = 0;
  virtual int endGroup() = 0;
  virtual int skipGroup() = 0;
  virtual char* readLine(char* buffer, int32_t n) = 0;
  virtual int writeText(const char* text, int32_t n) = 0;
  virtual int writeString(const char* text) = 0;
  virtual uint64_t memoryUsage(uint64_t* overhead) const = 0;
  // kind 1: CAT, kind 2: LIST, anything else: FORM, of this build's alignment.
  virtual IffTag groupId(int32_t kind) const = 0;
  virtual void setUserFlags(int32_t flags) = 0;
  virtual int32_t userFlags() const = 0;
  // Walks the chunks of the current level in file order, into groups, delivering events to the
  // handler or the callbacks; 1 at the end.
  virtual int walk() = 0;
  virtual int32_t bufferWrite(const void* data, int32_t n) = 0;
  virtual int flushBuffer(int32_t index, bool leaveOpen) = 0;
  virtual int flushBufferedGroup(bool overflow) = 0;
  // Opens a plain file whatever its name holds (no spec prefix is read, no input decoded): the
  // open of the cache data files.
  virtual bool openFile(const char* path, const char* mode) = 0;

  // Buffered group writing, for the whole process.
  static void setBuffered(bool on);
  static void releaseBuffers();
  static int32_t lastError();
  static void setLastError(int32_t code);
  // Parsing helpers over data and a remaining-bytes count.
  static const uint8_t* readBool(const uint8_t* data, int64_t& left, bool& value);
  static const uint8_t* readByte(const uint8_t* data, int64_t& left, uint8_t& value);
  static const uint8_t* readInt32(const uint8_t* data, int64_t& left, int32_t& value);

  qvIffGroupCallback formPropCallback = nullptr;
  qvIffGroupCallback catListCallback = nullptr;
  qvIffChunkCallback chunkCallback = nullptr;
  IffChunkHandler* handler = nullptr;
};

// The two builds' file objects; one template body.
template <class S>
class qvIffFileOf : public qvIffFile {
 public:
  qvIffFileOf() = default;
  qvIffFileOf(const char* spec, const char* mode) { open(spec, mode); }
  ~qvIffFileOf() override;

  bool open(const char* spec, const char* mode) override;
  bool reopen(const char* spec, const char* mode) override;
  bool isOpen() const override { return mStream != nullptr; }
  bool hasError() const override;
  int close() override;
  int closeUnfinished() override;
  int flush() override;
  int seek(int64_t offset, int whence) override;
  int64_t tell() const override;
  uint32_t size() const override;
  void setRemoveOnClose(bool on) override;
  bool hasNoSniffFlag() const override;
  int32_t readBytes(void* buffer, int32_t n) override;
  int32_t readChunkBytes(void* buffer, int32_t n) override;
  void* readInPlace(int32_t n) override;
  int32_t unreadBytes(const void* bytes, int32_t n) override;
  int32_t unreadChunkBytes(const void* bytes, int32_t n) override;
  int32_t writeBytes(const void* bytes, int32_t n) override;
  int32_t write(const void* bytes, int32_t n) override;
  void* reserveOutput(int32_t n) override;
  int commitOutput(int32_t n) override;
  void* insertBytes(int32_t n) override;
  int nextChunk(IffTag* id, uint32_t* size) override;
  int endChunkRead() override;
  void* readChunkData(int32_t n) override;
  int beginChunkUnsized(IffTag id) override { return beginChunk(id, -1); }
  int beginChunk(IffTag id, int64_t size) override;
  int endChunk() override;
  void* readChunk(IffTag* id, uint32_t* size) override;
  void* readChunkAlloc(IffTag* id, uint32_t* size) override;
  int writeChunk(IffTag id, uint32_t size, const void* data) override;
  void* readChunkPrefixed(IffTag* id, uint32_t* size, uint32_t* value) override;
  void* readChunkPrefixedAlloc(IffTag* id, uint32_t* size, uint32_t* value) override;
  int writeChunkPrefixed(IffTag id, uint32_t size, const void* data, uint32_t value) override;
  void* reserveChunk(IffTag id, uint32_t size) override;
  int commitChunk(uint32_t size) override;
  int enterGroup(IffTag* id, IffTag* type) override;
  int leaveGroup() override;
  int beginGroup(IffTag id, IffTag type) override;
  int endGroup() override;
  int skipGroup() override;
  char* readLine(char* buffer, int32_t n) override;
  int writeText(const char* text, int32_t n) override;
  int writeString(const char* text) override;
  uint64_t memoryUsage(uint64_t* overhead) const override;
  IffTag groupId(int32_t kind) const override;
  void setUserFlags(int32_t flags) override { mUserFlags = flags; }
  int32_t userFlags() const override { return mUserFlags; }
  int walk() override;
  int32_t bufferWrite(const void* data, int32_t n) override;
  int flushBuffer(int32_t index, bool leaveOpen) override;
  int flushBufferedGroup(bool overflow) override;
  bool openFile(const char* path, const char* mode) override;

  S* stream() const { return mStream; }

 protected:
  S* mStream = nullptr;

 private:
  int walkLevel();
  int32_t mUserFlags = 0;
};

class qvIffFile4 : public qvIffFileOf<IffStream> {
 public:
  using qvIffFileOf<IffStream>::qvIffFileOf;
  // Replaces the held stream; the old one is neither closed nor freed.
  virtual void setStream(IffStream* stream) { mStream = stream; }
};

class qvIffFile8 : public qvIffFileOf<IffStream8> {
 public:
  using qvIffFileOf<IffStream8>::qvIffFileOf;
};
