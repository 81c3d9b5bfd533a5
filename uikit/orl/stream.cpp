/*
 * Buffers a File's bytes in a 512-byte block. filePos_ is where the file stands and so marks the
 * end of the buffered bytes: the buffer covers filePos_ - dataSize_ up to filePos_, and pos_
 * indexes into it. Reads past the end of the data give zeros.
 */
#include "uikit/orl/stream.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/log.h"

#include <cstring>

namespace Calyxa::Orl {

Stream::Stream(File* file, Log* log) : file_(file), log_(log) {
  if (file_) {
    file_->AddRef();
    const int32_t position = file_->Tell();
    // A negative Tell is taken as 0.
    filePos_ = position < 0 ? 0 : position;
  }
  if (log_) log_->AddRef();
}

Stream::~Stream() {
  if (file_) file_->Release();
  if (log_) log_->Release();
}

bool Stream::FillBuffer() {
  pos_ = 0;
  dataSize_ = 0;
  if (!file_) return false;
  const int32_t read = file_->Read(buffer_, int32_t(kBufferSize));
  if (read <= 0) return false;
  dataSize_ = uint32_t(read);
  filePos_ += read;
  return true;
}

uint8_t Stream::ReadU8() {
  if (pos_ >= dataSize_ && !FillBuffer()) return 0;
  return buffer_[pos_++];
}

int32_t Stream::ReadToBuffer(uint8_t* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t delivered = 0;
  const uint32_t buffered = dataSize_ - pos_;
  if (buffered > 0) {
    delivered = uint32_t(count) < buffered ? count : int32_t(buffered);
    std::memcpy(buffer, buffer_ + pos_, size_t(delivered));
    pos_ += uint32_t(delivered);
  }
  // A short buffer is topped up straight from the file, bypassing the buffer.
  if (delivered < count && file_) {
    const int32_t read = file_->Read(buffer + delivered, count - delivered);
    if (read > 0) {
      // The buffer no longer ends where the file stands.
      pos_ = 0;
      dataSize_ = 0;
      filePos_ += read;
      delivered += read;
    }
  }
  if (delivered < count) std::memset(buffer + delivered, 0, size_t(count - delivered));
  return delivered;
}

void Stream::SetPosition(int32_t position) {
  const int32_t bufferStart = filePos_ - int32_t(dataSize_);
  // position == filePos_ is accepted and sets pos_ to dataSize_, so the next read refills. With
  // bytes 0 to 512 buffered, 300 sets pos_ to 300.
  if (position >= bufferStart && position <= filePos_) {
    pos_ = uint32_t(position - bufferStart);
    return;
  }
  if (!file_ || file_->Seek(position, 0) != position) return;
  filePos_ = position;
  pos_ = 0;
  dataSize_ = 0;
}

}  // namespace Calyxa::Orl
