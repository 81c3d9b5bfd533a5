/*
 * Puts a heap buffer in front of another File, used either for reading ahead or for collecting
 * writes, with mode_ saying which. Changing modes first empties the buffer through EmptyBuffer.
 * pos_ is the next byte in the buffer, dataSize_ the bytes read into it, and innerPos_ the inner
 * file's position, so read-mode LTell and seeks inside the buffer need no inner call. Without a
 * buffer, reads go straight through, and so do writes while not in write mode. In read and write
 * mode, transfers over 4096 bytes go to the inner file directly once the buffer is drained.
 */
#include "uikit/kernel/buffered_file.h"

#include "uikit/kernel/memory_heap.h"

#include <cstring>

namespace Calyxa {

BufferedFile::BufferedFile(File* inner) : inner_(inner) {
  if (inner_) inner_->AddRef();
  // If there is no GlobalHeap or the allocation fails, buffer_ stays null and the file works
  // unbuffered.
  buffer_ = GlobalHeap ? static_cast<uint8_t*>(GlobalHeap->Alloc(kBufferSize, size_t(1))) : nullptr;
  innerPos_ = inner_ ? inner_->LTell() : 0;
}

BufferedFile::~BufferedFile() {
  // Pending writes go out, and read-ahead is given back by seeking, before the buffer is freed.
  if (inner_) EmptyBuffer();
  if (buffer_) GlobalHeap->Free(buffer_);
  if (inner_) inner_->Release();
}

bool BufferedFile::EmptyBuffer() {
  if (mode_ == Mode_Read) {
    // Seeks back over the unread bytes: with dataSize_ 8184 and pos_ 100, the seek is -8084.
    if (pos_ < dataSize_) innerPos_ = inner_->LSeek(-int64_t(dataSize_ - pos_), Seek_Cur);
    pos_ = 0;
    dataSize_ = 0;
    return true;
  }
  if (mode_ == Mode_Write && pos_ > 0) {
    const int32_t written = inner_->Write(buffer_, int32_t(pos_));
    // A negative write result counts as nothing accepted.
    const uint32_t accepted = written > 0 ? uint32_t(written) : 0;
    innerPos_ += accepted;
    if (accepted < pos_) {
      // Moves the refused bytes to the front so the next attempt starts with them.
      std::memmove(buffer_, buffer_ + accepted, pos_ - accepted);
      pos_ -= accepted;
      return false;
    }
    pos_ = 0;
  }
  return true;
}

int32_t BufferedFile::Read(uint8_t* buffer, int32_t count) {
  if (!inner_) return -1;
  if (!buffer_) {
    const int32_t read = inner_->Read(buffer, count);
    if (read > 0) innerPos_ += read;
    return read;
  }
  if (count <= 0) return 0;
  if (mode_ != Mode_Read) {
    // Unwritten bytes would be lost by switching: fail the read instead.
    if (!EmptyBuffer()) return -1;
    mode_ = Mode_Read;
    pos_ = 0;
    dataSize_ = 0;
  }
  int32_t delivered = 0;
  // In read mode pos_ never exceeds dataSize_, so this cannot wrap.
  const uint32_t buffered = dataSize_ - pos_;
  if (buffered > 0) {
    delivered = uint32_t(count) < buffered ? count : int32_t(buffered);
    std::memcpy(buffer, buffer_ + pos_, size_t(delivered));
    pos_ += uint32_t(delivered);
  }
  const int32_t remaining = count - delivered;
  // With count 10000 and 3000 bytes buffered, 3000 are copied and the other 7000 are read
  // directly. The buffer is then cleared because its bytes lie behind the new position.
  if (remaining > kDirectThreshold) {
    const int32_t read = inner_->Read(buffer + delivered, remaining);
    if (read > 0) {
      pos_ = 0;
      dataSize_ = 0;
      innerPos_ += read;
      delivered += read;
    }
  } else if (remaining > 0) {
    // A short remainder refills the whole buffer: with remaining 100 and a full read of 8184, 100
    // bytes are delivered and pos_ becomes 100.
    int32_t read = inner_->Read(buffer_, int32_t(kBufferSize));
    if (read < 0) read = 0;
    innerPos_ += read;
    dataSize_ = uint32_t(read);
    const int32_t take = remaining < read ? remaining : read;
    std::memcpy(buffer + delivered, buffer_, size_t(take));
    pos_ = uint32_t(take);
    delivered += take;
  }
  return delivered;
}

int32_t BufferedFile::Write(const uint8_t* data, int32_t count) {
  if (!inner_) return -1;
  if (mode_ != Mode_Write) {
    // With no buffer, or an inner file that is not writable, the write passes straight through and
    // the mode stays as it was.
    if (!buffer_ || !inner_->IsWritable()) {
      const int32_t written = inner_->Write(data, count);
      if (written > 0) innerPos_ += written;
      return written;
    }
    EmptyBuffer();
    mode_ = Mode_Write;
    pos_ = 0;
  }
  if (count <= 0) return 0;
  if (uint32_t(count) <= kBufferSize - pos_) {
    std::memcpy(buffer_ + pos_, data, size_t(count));
    pos_ += uint32_t(count);
    return count;
  }
  if (!EmptyBuffer()) {
    // The inner file took only part of the buffer: accept what still fits, and say so.
    const uint32_t room = kBufferSize - pos_;
    const int32_t take = uint32_t(count) < room ? count : int32_t(room);
    std::memcpy(buffer_ + pos_, data, size_t(take));
    pos_ += uint32_t(take);
    return take;
  }
  // Once the buffer is empty, a small write starts a fresh buffer and a larger one goes straight
  // to the inner file.
  if (count <= kDirectThreshold) {
    std::memcpy(buffer_, data, size_t(count));
    pos_ = uint32_t(count);
    return count;
  }
  const int32_t written = inner_->Write(data, count);
  if (written > 0) innerPos_ += written;
  return written;
}

int64_t BufferedFile::LTell() {
  if (!inner_) return -1;
  // With innerPos_ 10000, dataSize_ 8184 and pos_ 100, the logical position is 1916.
  if (mode_ == Mode_Read) return innerPos_ - int64_t(dataSize_) + int64_t(pos_);
  const int64_t position = inner_->LTell();
  if (position == -1) return -1;
  return mode_ == Mode_Write ? position + int64_t(pos_) : position;
}

int64_t BufferedFile::LGetLength() {
  if (!inner_) return -1;
  const int64_t length = inner_->LGetLength();
  if (length == -1 || mode_ != Mode_Write) return length;
  const int64_t position = inner_->LTell();
  if (position == -1) return -1;
  // Pending bytes that reach past the inner file's end extend the reported length.
  const int64_t end = position + int64_t(pos_);
  return end > length ? end : length;
}

int32_t BufferedFile::BytesAvailable() {
  if (!inner_) return 0;
  const int32_t available = inner_->BytesAvailable();
  if (mode_ == Mode_Read) return available + int32_t(dataSize_ - pos_);
  if (mode_ == Mode_Write) return available > int32_t(pos_) ? available - int32_t(pos_) : 0;
  return available;
}

int32_t BufferedFile::SkipBytes(int32_t count) {
  if (!inner_) return -1;
  if (mode_ == Mode_Write && !EmptyBuffer()) return -1;
  int32_t consumed = 0;
  if (mode_ == Mode_Read && count > 0) {
    const uint32_t buffered = dataSize_ - pos_;
    consumed = uint32_t(count) < buffered ? count : int32_t(buffered);
    pos_ += uint32_t(consumed);
  }
  const int32_t remaining = count - consumed;
  if (remaining == 0) return consumed;
  const int32_t skipped = inner_->SkipBytes(remaining);
  // If the inner skip fails after some buffered bytes were consumed, those bytes are still
  // reported.
  if (skipped == -1) return consumed > 0 ? consumed : -1;
  pos_ = 0;
  dataSize_ = 0;
  innerPos_ += skipped;
  return consumed + skipped;
}

int64_t BufferedFile::LSeek(int64_t offset, int32_t origin) {
  if (!inner_) return -1;
  if (mode_ == Mode_Read && origin == Seek_Cur) {
    // A target equal to dataSize_ is allowed; it is the end of what was read.
    const int64_t target = int64_t(pos_) + offset;
    if (target >= 0 && target <= int64_t(dataSize_)) {
      pos_ = uint32_t(target);
      return LTell();
    }
    // LTell is taken before the buffer is dropped, while it still gives the logical position.
    offset += LTell();
    origin = Seek_Set;
    pos_ = 0;
    dataSize_ = 0;
    innerPos_ = inner_->LSeek(offset, Seek_Set);
    return innerPos_;
  }
  if (mode_ == Mode_Read && origin == Seek_Set) {
    const int64_t start = innerPos_ - int64_t(dataSize_);
    // The buffer holds the range [innerPos_ - dataSize_, innerPos_], so a target inside it only
    // moves pos_.
    if (offset >= start && offset <= innerPos_) {
      pos_ = uint32_t(offset - start);
      return offset;
    }
    pos_ = 0;
    dataSize_ = 0;
    innerPos_ = inner_->LSeek(offset, Seek_Set);
    return innerPos_;
  }
  // Bytes that cannot be written would land at the wrong place after the move.
  if (!EmptyBuffer()) return -1;
  innerPos_ = inner_->LSeek(offset, origin);
  return innerPos_;
}

bool BufferedFile::Flush() {
  if (!inner_) return false;
  const bool emptied = EmptyBuffer();
  return inner_->Flush() && emptied;
}

bool BufferedFile::ChangeSize(int32_t newSize) {
  if (!inner_ || !EmptyBuffer()) return false;
  return inner_->ChangeSize(newSize);
}

bool BufferedFile::Close() {
  if (!inner_) return false;
  bool emptied = true;
  // Read-ahead is dropped without seeking back because the file is closing.
  if (mode_ == Mode_Read) {
    mode_ = Mode_None;
    pos_ = 0;
    dataSize_ = 0;
  } else if (mode_ == Mode_Write) {
    emptied = EmptyBuffer();
    // The file is going: what it refused is lost, and the result says so.
    pos_ = 0;
  }
  const bool closed = inner_->Close();
  return closed && emptied;
}

}  // namespace Calyxa
