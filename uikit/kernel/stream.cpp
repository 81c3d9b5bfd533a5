#include "uikit/kernel/stream.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/loader_options_state.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/swf_records.h"

#include <cstring>

namespace Calyxa::Orl {

Stream::Stream(File* file, Log* log, LoaderOptionsState* parseControl) : buffer_(internal_), capacity_(kBufferSize) {
  Initialize(file, log, parseControl);
}

Stream::Stream(const uint8_t* data, uint32_t length, Log* log, LoaderOptionsState* parseControl)
    : buffer_(internal_), capacity_(kBufferSize) {
  Initialize(nullptr, log, parseControl);
  if (data && length > 0) {
    const uint32_t size = length > uint32_t(kNoLimit) ? uint32_t(kNoLimit) : length;
    // Never written: only a file stream fills its buffer.
    buffer_ = const_cast<uint8_t*>(data);
    capacity_ = size;
    dataSize_ = size;
    bufEnd_ = int32_t(size);
    dataLimit_ = int32_t(size);
  } else {
    dataLimit_ = 0;
  }
  UpdateReadable();
}

Stream::~Stream() { ShutDown(); }

void Stream::ResetState() {
  bitBuffer_ = 0;
  unusedBits_ = 0;
  tagDepth_ = 0;
  bufPos_ = 0;
  dataSize_ = 0;
  readable_ = 0;
  bufEnd_ = 0;
  dataLimit_ = kNoLimit;
  needsSeek_ = false;
  readPastEnd_ = false;
  atFileEnd_ = false;
  buffer_ = internal_;
  capacity_ = kBufferSize;
}

void Stream::Initialize(File* file, Log* log, LoaderOptionsState* parseControl) {
  // References first: the new ones may be the ones held now.
  if (file) file->AddRef();
  if (log) log->AddRef();
  if (parseControl) parseControl->AddRef();
  ShutDown();
  file_ = file;
  log_ = log;
  parseControl_ = parseControl;
  parseFlags_ = parseControl ? uint32_t(parseControl->Value) : 0;
  ResetState();
  if (file_) {
    const int32_t position = file_->Tell();
    bufEnd_ = position < 0 ? 0 : position;
    if (const char* path = file_->GetFilePath()) fileName_ = path;
  }
}

void Stream::ShutDown() {
  fileName_.Clear();
  if (file_) file_->Release();
  if (log_) log_->Release();
  if (parseControl_) parseControl_->Release();
  file_ = nullptr;
  log_ = nullptr;
  parseControl_ = nullptr;
}

void Stream::SetDataLimit(int32_t limit) {
  if (limit < 0) limit = 0;
  if (limit < dataLimit_) dataLimit_ = limit;
  UpdateReadable();
}

void Stream::UpdateReadable() {
  const int64_t bufStart = int64_t(bufEnd_) - int64_t(dataSize_);
  const int64_t room = int64_t(CurrentLimit()) - bufStart;
  readable_ = room <= 0 ? 0 : (room >= int64_t(dataSize_) ? dataSize_ : uint32_t(room));
}

bool Stream::PopulateBuffer(uint32_t count) {
  if (!file_) return bufPos_ + count <= dataSize_;
  if (count > capacity_) count = capacity_;
  if (bufPos_ >= dataSize_) {
    bufPos_ = dataSize_;
    AdoptFilePosition();
  }
  const uint32_t unread = dataSize_ - bufPos_;
  if (unread > 0 && bufPos_ > 0) std::memmove(buffer_, buffer_ + bufPos_, unread);
  dataSize_ = unread;
  bufPos_ = 0;
  bool enough = true;
  const int32_t want = int32_t(capacity_ - dataSize_);
  const int32_t got = want > 0 ? file_->Read(buffer_ + dataSize_, want) : 0;
  const uint32_t arrived = got > 0 ? uint32_t(got) : 0;
  dataSize_ += arrived;
  bufEnd_ += int32_t(arrived);
  atFileEnd_ = false;
  if (arrived < uint32_t(want)) {
    std::memset(buffer_ + dataSize_, 0, capacity_ - dataSize_);
    if (dataSize_ < count) {
      // The zeros are read as data: the stream moves on past the end of the file.
      bufEnd_ += int32_t(count - dataSize_);
      dataSize_ = count;
      readPastEnd_ = true;
      atFileEnd_ = true;
      enough = false;
    }
  }
  UpdateReadable();
  return enough;
}

uint32_t Stream::SkipZerosPastFileEnd(uint32_t count) {
  // The file stays behind the stream once it has ended (AdoptFilePosition), so every fill from
  // here would find it ended again: one zero byte buffered, read, and the stream one further on.
  if (!atFileEnd_ || needsSeek_ || !file_ || bufPos_ < dataSize_ || count == 0) return 0;
  const int32_t position = GetPosition();
  const int64_t room = int64_t(CurrentLimit()) - position;
  if (room <= 0) return 0;
  const uint32_t skipped = room < int64_t(count) ? uint32_t(room) : count;
  unusedBits_ = 0;
  std::memset(buffer_, 0, capacity_);
  bufEnd_ = position + int32_t(skipped);
  dataSize_ = bufPos_ = 1;
  UpdateReadable();
  return skipped;
}

void Stream::AdoptFilePosition() {
  // Past the end of the file the stream has gone on with zeros: the file, which stopped at its
  // end, stands behind the stream, and the stream must not step back there (it would read the
  // same zeros at the same positions for ever).
  const int32_t position = file_->Tell();
  if (position >= 0 && !(readPastEnd_ && position < bufEnd_)) bufEnd_ = position;
  needsSeek_ = false;
}

void Stream::ReadSlow(uint8_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (GetPosition() >= CurrentLimit()) {
      // Past the innermost tag or the data: zeros, and the stream stays at the limit.
      if (tagDepth_ == 0) readPastEnd_ = true;
      std::memset(out + i, 0, count - i);
      break;
    }
    if (bufPos_ >= dataSize_ && !PopulateBuffer(1) && bufPos_ >= dataSize_) {
      std::memset(out + i, 0, count - i);
      break;
    }
    out[i] = buffer_[bufPos_++];
  }
  UpdateReadable();
}

float Stream::ReadFloat() {
  const uint32_t bits = ReadU32();
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

uint32_t Stream::ReadEncodedU32() {
  uint32_t value = 0;
  for (unsigned shift = 0; shift < 35; shift += 7) {
    const uint8_t b = ReadU8();
    value |= uint32_t(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
  }
  return value;
}

int32_t Stream::ReadToBuffer(uint8_t* dest, int32_t count) {
  unusedBits_ = 0;
  if (count <= 0 || !dest) return 0;
  if (file_ && bufPos_ >= dataSize_) {
    // An empty buffer: the stream goes on where the file stands (a reader that used the file
    // directly left it there).
    bufPos_ = dataSize_ = 0;
    AdoptFilePosition();
  }
  const int64_t room = int64_t(CurrentLimit()) - int64_t(GetPosition());
  const uint32_t allowed = room <= 0 ? 0 : (room < count ? uint32_t(room) : uint32_t(count));
  uint32_t supplied = 0;
  const uint32_t buffered = dataSize_ - bufPos_;
  if (allowed > 0 && buffered > 0) {
    supplied = allowed < buffered ? allowed : buffered;
    std::memcpy(dest, buffer_ + bufPos_, supplied);
    bufPos_ += supplied;
  }
  if (supplied < allowed && file_) {
    // The buffer is used up, so the file stands where the stream does.
    bufPos_ = dataSize_ = 0;
    atFileEnd_ = false;
    const int32_t got = file_->Read(dest + supplied, int32_t(allowed - supplied));
    if (got > 0) {
      supplied += uint32_t(got);
      bufEnd_ += got;
    }
  }
  if (supplied < uint32_t(count)) {
    std::memset(dest + supplied, 0, size_t(uint32_t(count) - supplied));
    if (supplied < allowed || (tagDepth_ == 0 && allowed < uint32_t(count))) readPastEnd_ = true;
  }
  UpdateReadable();
  return int32_t(supplied);
}

void Stream::SetPosition(int32_t position) {
  unusedBits_ = 0;
  const int32_t bufStart = bufEnd_ - int32_t(dataSize_);
  if (position >= bufStart && position <= bufEnd_) {
    bufPos_ = uint32_t(position - bufStart);
  } else if (file_ && (needsSeek_ || position != GetPosition())) {
    if (file_->Seek(position, File::Seek_Set) != position) return;
    needsSeek_ = false;
    atFileEnd_ = false;
    bufEnd_ = position;
    bufPos_ = dataSize_ = 0;
  }
  UpdateReadable();
}

int32_t Stream::SyncFileToPosition() {
  if (!file_) return -1;
  const int32_t position = GetPosition();
  const int32_t result = file_->Seek(position, File::Seek_Set);
  if (result == position) {
    bufEnd_ = position;
    bufPos_ = dataSize_ = 0;
    needsSeek_ = false;
    atFileEnd_ = false;
    UpdateReadable();
  }
  return result;
}

uint32_t Stream::ReadUInt(unsigned bits) {
  if (bits > 32) bits = 32;
  uint64_t value = 0;
  while (bits > 0) {
    if (unusedBits_ == 0) {
      bitBuffer_ = FetchBitByte();
      unusedBits_ = 8;
    }
    const unsigned take = bits < unusedBits_ ? bits : unusedBits_;
    const unsigned shift = unusedBits_ - take;
    value = (value << take) | ((bitBuffer_ >> shift) & ((1u << take) - 1));
    unusedBits_ = uint8_t(shift);
    bits -= take;
  }
  return uint32_t(value);
}

int32_t Stream::ReadSInt(unsigned bits) {
  if (bits > 32) bits = 32;
  uint32_t value = ReadUInt(bits);
  if (bits > 0 && bits < 32 && (value & (1u << (bits - 1)))) value |= ~0u << bits;
  return int32_t(value);
}

void Stream::ReadRect(RectF* rect) {
  Align();
  const unsigned bits = ReadUInt(5);
  rect->x1 = float(ReadSInt(bits));
  rect->x2 = float(ReadSInt(bits));
  rect->y1 = float(ReadSInt(bits));
  rect->y2 = float(ReadSInt(bits));
}

void Stream::ReadMatrix(Render::Matrix2x4* matrix) {
  Align();
  ReadSwfMatrix(*this, matrix);
}

void Stream::ReadCxformRgba(Render::Cxform* cxform) {
  Align();
  ReadSwfCxform(*this, cxform, 4);
}

uint32_t Stream::ReadRgb() {
  uint8_t b[3];
  ReadFixed(b, 3);
  return 0xFF000000u | (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | b[2];
}

uint32_t Stream::ReadRgba() {
  uint8_t b[4];
  ReadFixed(b, 4);
  return (uint32_t(b[3]) << 24) | (uint32_t(b[0]) << 16) | (uint32_t(b[1]) << 8) | b[2];
}

bool Stream::ReadString(String* out) {
  out->Clear();
  char chunk[64];
  size_t used = 0;
  for (;;) {
    const char c = char(ReadU8());
    if (c == 0) break;
    chunk[used++] = c;
    if (used == sizeof(chunk)) {
      out->AppendText(chunk, ptrdiff_t(used));
      used = 0;
    }
    // A string running into the end of its tag or of the data ends there.
    if (GetPosition() >= CurrentLimit()) break;
  }
  if (used > 0) out->AppendText(chunk, ptrdiff_t(used));
  return true;
}

bool Stream::ReadStringWithLength(String* out) {
  out->Clear();
  const uint8_t length = ReadU8();
  if (length == 0) return false;
  char text[256];
  ReadToBuffer(reinterpret_cast<uint8_t*>(text), length);
  out->AssignText(text, length);
  return true;
}

char* Stream::ReadStringWithLength(MemoryHeap* heap) {
  const uint8_t length = ReadU8();
  if (length == 0 || !heap) return nullptr;
  auto* text = static_cast<char*>(heap->Alloc(size_t(length) + 1));
  if (!text) {
    // Still step over the bytes, so the next field is read from its place.
    uint8_t skip[256];
    ReadToBuffer(skip, length);
    return nullptr;
  }
  ReadToBuffer(reinterpret_cast<uint8_t*>(text), length);
  text[length] = 0;
  return text;
}

uint32_t Stream::ReadTagHeader(TagInfo* info) {
  Align();
  const int32_t offset = GetPosition();
  const uint16_t code = ReadU16();
  const uint32_t type = code >> 6;
  uint32_t length = code & 0x3F;
  if (length == 0x3F) length = ReadU32();
  const int32_t dataOffset = GetPosition();
  // The tag lies within the data (or the enclosing tag) that holds it.
  const int64_t room = int64_t(CurrentLimit()) - int64_t(dataOffset);
  if (int64_t(length) > room) length = room > 0 ? uint32_t(room) : 0;
  if (info) {
    info->TagType = type;
    info->TagOffset = offset;
    info->TagLength = length;
    info->TagDataOffset = dataOffset;
  }
  // Tags nest two deep at most (a tag inside a sprite); a deeper one is read but not tracked,
  // and reads stay bounded by the enclosing tag.
  if (tagDepth_ < 2) {
    tagEnds_[tagDepth_++] = int32_t(int64_t(dataOffset) + length);
    UpdateReadable();
  }
  if (IsVerboseParse()) {
    LogParse("---------------Tag type = %u, Tag length = %u, offset = %d\n", type, length, offset);
  }
  return type;
}

uint32_t Stream::ReadTagHeaderType() { return ReadTagHeader(nullptr); }

void Stream::CloseTag() {
  Align();
  if (tagDepth_ == 0) return;
  const int32_t end = tagEnds_[--tagDepth_];
  SetPosition(end);
  UpdateReadable();
}

}  // namespace Calyxa::Orl
