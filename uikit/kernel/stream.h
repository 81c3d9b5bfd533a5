#pragma once
// The movie-data stream every tag of a movie is read through: a little-endian byte reader with a
// buffer over a kit File (or over a block of memory), a most-significant-bit-first bit
// reader for SWF's packed records, tag headers with a two-level stack of tag ends, and the
// readers of the common SWF records.
//
// Movie data is untrusted, so the stream never fails a read and never reads out of bounds:
// bytes past the end of the file read as zeros, and so do bytes past the end of the innermost
// open tag (a reader that asks for more than its tag holds gets zeros there and stays at the
// tag's end instead of eating the next tag). A tag's length is clipped to the data it can lie in.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa {

class File;
class Log;
class LoaderOptionsState;
class MemoryHeap;

namespace Orl {

// The loader's rectangles are the render core's, in twips: left x1, top y1, right x2, bottom y2.
using RectF = Render::RectF;

struct TagInfo {
  uint32_t TagType = 0;
  int32_t TagOffset = 0;      // position of the tag header
  uint32_t TagLength = 0;     // body length, clipped to the data the tag can lie in
  int32_t TagDataOffset = 0;  // position of the body
};

class Stream {
 public:
  // A compressed movie is inflated as the buffer fills: a larger buffer means fewer, longer
  // inflate calls, which is most of the cost of reading one.
  static constexpr uint32_t kBufferSize = 4096;
  static constexpr int32_t kNoLimit = 0x7FFFFFFF;
  // Parse-control flags.
  enum ParseFlags : uint32_t { Parse_Verbose = 0x1, Parse_VerboseShape = 0x10 };

  // Over a file (references kept to the file, log and parse control; any may be null). The stream
  // starts at the file's current position.
  Stream(File* file, Log* log, LoaderOptionsState* parseControl = nullptr);
  // Over the caller's block, which must outlive the stream.
  Stream(const uint8_t* data, uint32_t length, Log* log, LoaderOptionsState* parseControl = nullptr);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Starts over on another file: bit buffer, tag stack, buffer and read limit are reset.
  void Initialize(File* file, Log* log, LoaderOptionsState* parseControl);
  // Forgets file, log and parse control.
  void ShutDown();

  File* GetFile() const { return file_; }
  Log* GetLog() const { return log_; }
  const char* GetFileName() const { return fileName_.ToCStr(); }
  bool IsVerboseParse() const { return (parseFlags_ & Parse_Verbose) != 0; }
  bool IsVerboseParseShape() const { return (parseFlags_ & Parse_VerboseShape) != 0; }
  // The tag readers' dump lines; this system writes none of them.
  void LogParse(const char* format, ...) const __attribute__((format(printf, 2, 3))) { (void)format; }

  // No byte at or past `limit` is read: the movie header sets it to the end of the movie's data,
  // and tag ends are clipped to it. It can only shrink.
  void SetDataLimit(int32_t limit);
  int32_t GetDataLimit() const { return dataLimit_; }
  // True once a read was answered with zeros because the file or block had ended (not because a
  // tag had).
  bool HasReadPastEnd() const { return readPastEnd_; }

  int32_t GetPosition() const { return bufEnd_ - int32_t(dataSize_) + int32_t(bufPos_); }
  // Within the buffered bytes only the buffer position moves; otherwise the file seeks, and a seek
  // the file refuses leaves the stream where it was.
  void SetPosition(int32_t position);
  // Seeks the file to the stream's position and empties the buffer; the seek's result.
  int32_t SyncFileToPosition();
  // For readers that used the file directly: the buffer no longer matches the file.
  void SetNeedsSeek() { needsSeek_ = true; }

  // Bytes and integers, little-endian; each byte read ends any bit reading.
  uint8_t ReadU8() {
    unusedBits_ = 0;
    if (bufPos_ < readable_) return buffer_[bufPos_++];
    uint8_t b;
    ReadSlow(&b, 1);
    return b;
  }
  int8_t ReadS8() { return int8_t(ReadU8()); }
  uint16_t ReadU16() {
    uint8_t b[2];
    ReadFixed(b, 2);
    return uint16_t(b[0] | (b[1] << 8));
  }
  int16_t ReadS16() { return int16_t(ReadU16()); }
  uint32_t ReadU32() {
    uint8_t b[4];
    ReadFixed(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  }
  int32_t ReadS32() { return int32_t(ReadU32()); }
  float ReadFloat();
  // Up to five bytes of 7 bits, the least significant group first; bits above 32 are dropped.
  uint32_t ReadEncodedU32();
  // Copies `count` bytes from the buffer, then straight from the file; what the file or the open
  // tag does not hold is zero-filled. Returns the bytes actually supplied.
  int32_t ReadToBuffer(uint8_t* dest, int32_t count);
  // Makes at least `count` bytes available at the buffer position.
  bool PopulateBuffer(uint32_t count);
  // Past the end of the file, where every byte reads as zero and moves the stream on by one:
  // steps over up to `count` bytes (not past the open tag or the data limit) exactly as that many
  // ReadU8 calls would, and returns how many. Elsewhere (bytes still buffered, the file not found
  // at its end by the last fill) it does nothing and returns 0.
  uint32_t SkipZerosPastFileEnd(uint32_t count);

  // Bits, most significant first.
  uint32_t ReadUInt1() { return ReadUInt(1); }
  // 0 to 32 bits; 0 reads nothing.
  uint32_t ReadUInt(unsigned bits);
  // Sign-extended from bit bits - 1.
  int32_t ReadSInt(unsigned bits);
  void Align() { unusedBits_ = 0; }

  // Records.
  void ReadRect(RectF* rect);
  void ReadMatrix(Render::Matrix2x4* matrix);
  void ReadCxformRgba(Render::Cxform* cxform);
  // 0xAARRGGBB; an RGB colour gets alpha 0xFF.
  uint32_t ReadRgb();
  uint32_t ReadRgba();
  // Bytes up to a zero byte (or the end of the open tag).
  bool ReadString(String* out);
  // A u8 length, then that many bytes; length 0 gives an empty string and false.
  bool ReadStringWithLength(String* out);
  // The same into a zero-terminated block of length + 1 bytes from `heap`; null for length 0.
  char* ReadStringWithLength(MemoryHeap* heap);

  // Tags. Reads the header, pushes the tag's end and returns its type.
  uint32_t ReadTagHeader(TagInfo* info);
  uint32_t ReadTagHeaderType();
  // Pops the innermost tag end and moves there.
  void CloseTag();
  // The innermost open tag's end, or 0 when no tag is open.
  int32_t GetTagEndPosition() const { return tagDepth_ > 0 ? tagEnds_[tagDepth_ - 1] : 0; }
  unsigned GetTagDepth() const { return tagDepth_; }

 private:
  void ReadFixed(uint8_t* out, uint32_t count) {
    unusedBits_ = 0;
    if (bufPos_ + count <= readable_) {
      for (uint32_t i = 0; i < count; ++i) out[i] = buffer_[bufPos_ + i];
      bufPos_ += count;
    } else {
      ReadSlow(out, count);
    }
  }
  // One byte for the bit reader, which keeps its own bit buffer.
  uint8_t FetchBitByte() {
    if (bufPos_ < readable_) return buffer_[bufPos_++];
    uint8_t b;
    ReadSlow(&b, 1);
    return b;
  }
  void ReadSlow(uint8_t* out, uint32_t count);
  // With the buffer used up, the stream goes on where the file stands.
  void AdoptFilePosition();
  int32_t CurrentLimit() const { return tagDepth_ > 0 ? tagEnds_[tagDepth_ - 1] : dataLimit_; }
  void UpdateReadable();
  void ResetState();

  Log* log_ = nullptr;
  LoaderOptionsState* parseControl_ = nullptr;
  uint32_t parseFlags_ = 0;
  uint8_t bitBuffer_ = 0;
  uint8_t unusedBits_ = 0;
  File* file_ = nullptr;
  String fileName_;
  int32_t tagEnds_[2] = {0, 0};
  unsigned tagDepth_ = 0;
  uint32_t bufPos_ = 0;
  uint32_t dataSize_ = 0;
  uint32_t readable_ = 0;  // buffered bytes before the read limit
  int32_t bufEnd_ = 0;     // stream position of the end of the buffered data
  int32_t dataLimit_ = kNoLimit;
  bool needsSeek_ = false;
  bool readPastEnd_ = false;
  // The last fill found the file at its end and stood zeros in for its data.
  bool atFileEnd_ = false;
  uint8_t* buffer_;
  uint32_t capacity_;
  uint8_t internal_[kBufferSize];
};

}  // namespace Orl
}  // namespace Calyxa
