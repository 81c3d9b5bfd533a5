/*
 * Puts one heap buffer in front of ZnxFile. Reads fill the buffer in blocks and serve copies from
 * it. Writes gather in the buffer and go to the file when it is full, on a seek outside it, or on
 * close. mFileOffset follows the real file position, and Tell is derived from it: it is
 * mFileOffset - mFill + mPosition while reading and mFileOffset + mPosition while writing. Moving
 * from writing to reading settles pending bytes first, and mReadLast makes the next write seek
 * first. Each call gives a neutral result until Open succeeds.
 */
#include "sdk/io/znx_buffered_file.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/io/znx_printf_buffer.h"

ZnxBufferedFile::ZnxBufferedFile() = default;

ZnxBufferedFile::~ZnxBufferedFile() { Close(); }

bool ZnxBufferedFile::Open(const char* path, int32_t mode, bool /*binary*/) {
  if (!path || mode < kRead || mode > kWriteRead) return false;
  if (mode == kRead && !ZnxFileUtils::Exist(path)) return false;
  if (mode == kReadWrite) mode = kRead;
  if (mOpen) Close();
  if (!ZnxFile::Open(path, mode, true)) return false;
  int64_t size = mBufferSize;
  if (size <= 0) size = kDefaultBufferSize;
  // A size above kLargestPlainBufferSize is replaced by kLargeBufferSize, not kept.
  if (size > kLargestPlainBufferSize) size = kLargeBufferSize;
  mBufferSize = size;
  // Never read before it is filled (reads serve filled bytes, writes extend the fill), so it
  // is not cleared: that cost 8 KiB of stores at every open.
  mBuffer = static_cast<uint8_t*>(ZnxMalloc(static_cast<size_t>(size)));
  mPosition = mFill = mFileOffset = 0;
  // A buffer opened for writing is served at once, so reads after writes can take bytes still
  // waiting in it.
  mServe = mode != kRead;
  mReadLast = false;
  return true;
}

void ZnxBufferedFile::TurnToWriting() {
  // The C library wants a seek between reading and writing on the same file.
  if (mReadLast) ZnxFile::Seek(mFileOffset, 0);
  mReadLast = false;
}

bool ZnxBufferedFile::Flush() {
  if (mFill <= 0) return true;
  TurnToWriting();
  // All mFill bytes are written, not only those up to mPosition, because a seek back inside the
  // buffer can leave the cursor below the fill; mFileOffset advances by what was written even on a
  // short write.
  uint64_t written = ZnxFile::Write(mBuffer, static_cast<uint64_t>(mFill));
  mFileOffset += static_cast<int64_t>(written);
  bool ok = written == static_cast<uint64_t>(mFill);
  mPosition = mFill = 0;
  return ok;
}

bool ZnxBufferedFile::SettleWrite() {
  // The file must sit at the cursor, not at the end of the flushed bytes: with offset 0, fill 100
  // and position 40, the flush leaves the file at 100 and the seek brings it back to 40.
  int64_t logical = mFileOffset + mPosition;
  bool ok = Flush();
  ZnxFile::Seek(logical, 0);
  mFileOffset = logical;
  mReadLast = false;
  return ok;
}

bool ZnxBufferedFile::Close() {
  if (!mOpen) return true;
  bool ok = true;
  if (Buffered()) {
    // Only a buffer that is not Reading() holds unwritten bytes.
    if (!Reading()) ok = Flush();
    ZnxFree(mBuffer);
    mBuffer = nullptr;
  }
  mServe = false;
  mPosition = mFill = mFileOffset = 0;
  return ZnxFile::Close() && ok;
}

void ZnxBufferedFile::Seek(int64_t offset, int32_t origin) {
  if (!mOpen) return;
  if (!Buffered()) return ZnxFile::Seek(offset, origin);
  if (origin == 1) {
    offset += Tell();
    origin = 0;
  }
  // A seek from the end drops the read window or flushes the writes, then takes mFileOffset from
  // the real file.
  if (origin == 2) {
    if (Reading()) mServe = false;
    else Flush();
    mPosition = mFill = 0;
    ZnxFile::Seek(offset, 2);
    mFileOffset = ZnxFile::Tell();
    mReadLast = false;
    return;
  }
  if (Reading()) {
    // A target inside the window read last only moves the cursor: with mFileOffset 8192 and mFill
    // 8192, a seek to 100 sets mPosition to 100.
    if (mServe && offset >= mFileOffset - mFill && offset < mFileOffset) {
      mPosition = offset - (mFileOffset - mFill);
      return;
    }
    mServe = false;
    mPosition = mFill = 0;
    ZnxFile::Seek(offset, 0);
    mFileOffset = offset;
    return;
  }
  // Any target from the buffer's start to its fill moves the cursor without a flush, so later
  // writes overwrite bytes still in the buffer.
  if (offset >= mFileOffset && offset <= mFileOffset + mFill) {
    mPosition = offset - mFileOffset;
    return;
  }
  Flush();
  ZnxFile::Seek(offset, 0);
  mFileOffset = offset;
  mReadLast = false;
}

int64_t ZnxBufferedFile::Tell() {
  if (!mOpen) return 0;
  if (!Buffered()) return ZnxFile::Tell();
  if (Reading()) return mServe ? mFileOffset - mFill + mPosition : mFileOffset;
  return mFileOffset + mPosition;
}

uint64_t ZnxBufferedFile::Read(void* buffer, uint64_t size) {
  if (!mOpen || !buffer) return 0;
  if (!Buffered()) return ZnxFile::Read(buffer, size);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t total = 0;
  uint64_t bufferSize = static_cast<uint64_t>(mBufferSize);
  for (;;) {
    uint64_t rest = size - total;
    if (mServe && mPosition < mFill) {
      uint64_t held = static_cast<uint64_t>(mFill - mPosition);
      uint64_t n = rest < held ? rest : held;
      std::memcpy(out + total, mBuffer + mPosition, n);
      mPosition += static_cast<int64_t>(n);
      total += n;
      if (total == size) return total;
      rest = size - total;
    }
    if (!Reading()) {
      // Pending bytes must reach the file before it is read behind them.
      if (!SettleWrite()) return total;
      // After settling, the buffer is empty, so the rest is read straight from the file, and
      // mReadLast makes the next write seek first.
      uint64_t n = ZnxFile::Read(out + total, rest);
      mFileOffset += static_cast<int64_t>(n);
      mReadLast = true;
      return total + n;
    }
    mServe = false;
    if (ZnxFile::Eof()) return total;
    // A request at least as large as the buffer skips it; smaller ones refill it and loop back to
    // serve.
    if (rest >= bufferSize) {
      uint64_t n = ZnxFile::Read(out + total, rest);
      mFileOffset += static_cast<int64_t>(n);
      return total + n;
    }
    uint64_t filled = ZnxFile::Read(mBuffer, bufferSize);
    if (filled == 0) return total;
    mFill = static_cast<int64_t>(filled);
    mFileOffset += mFill;
    mPosition = 0;
    mServe = true;
  }
}

char* ZnxBufferedFile::ReadString(char* buffer, int32_t size, bool stopAtSpace) {
  if (!mOpen) return nullptr;
  if (!Buffered()) return ZnxFile::ReadString(buffer, size, stopAtSpace);
  if (Reading()) {
    if (mServe) {
      // The text read works on the real file, so the file is moved to the logical position and the
      // window is dropped.
      ZnxFile::Seek(mFileOffset - mFill + mPosition, 0);
      mServe = false;
      mPosition = mFill = 0;
    }
  } else if (!SettleWrite()) {
    return nullptr;
  } else {
    mReadLast = true;
  }
  char* result = ZnxFile::ReadString(buffer, size, stopAtSpace);
  mFileOffset = ZnxFile::Tell();
  return result;
}

uint64_t ZnxBufferedFile::Write(const void* buffer, uint64_t size) {
  if (!mOpen || !buffer) return 0;
  if (!Buffered()) return ZnxFile::Write(buffer, size);
  if (Reading()) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  uint64_t bufferSize = static_cast<uint64_t>(mBufferSize);
  uint64_t done = 0;
  uint64_t copied = 0;
  // Small requests, or any request while bytes are waiting, first fill the rest of the buffer.
  if (size < bufferSize || mFill > 0) {
    uint64_t room = bufferSize - static_cast<uint64_t>(mPosition);
    copied = size < room ? size : room;
    std::memcpy(mBuffer + mPosition, in, copied);
    mPosition += static_cast<int64_t>(copied);
    if (mFill < mPosition) mFill = mPosition;
    done = copied;
    if (done == size) return size;
  }
  if (mPosition == mBufferSize) {
    int64_t fill = mFill;
    int64_t before = mFileOffset;
    if (!Flush()) {
      // The bytes of this request sat at the end of the buffer: count those that reached
      // the file.
      uint64_t reached = static_cast<uint64_t>(mFileOffset - before);
      uint64_t lost = static_cast<uint64_t>(fill) - reached;
      // The request's bytes were the last copied of fill: with fill 8192, copied 100 and 8150
      // bytes reached, 42 are lost and 58 are reported.
      return lost >= copied ? 0 : copied - lost;
    }
  }
  uint64_t rest = size - done;
  // After a flush, a remainder smaller than the buffer starts a new buffer; a larger one goes
  // straight to the file.
  if (rest < bufferSize) {
    std::memcpy(mBuffer, in + done, rest);
    mPosition = mFill = static_cast<int64_t>(rest);
    return size;
  }
  TurnToWriting();
  uint64_t n = ZnxFile::Write(in + done, rest);
  mFileOffset += static_cast<int64_t>(n);
  return done + n;
}

bool ZnxBufferedFile::Printf(const char* format, ...) {
  if (!mOpen) return false;
  ZnxPrintfBuffer text;
  va_list args;
  va_start(args, format);
  bool formatted = text.Format(format, args);
  va_end(args);
  // True only when the whole formatted text was accepted.
  return formatted && Write(text.Text(), text.Length()) == text.Length();
}

bool ZnxBufferedFile::Truncate(int64_t) { return false; }

bool ZnxBufferedFile::Eof() {
  if (!mOpen) return false;
  if (!Buffered()) return ZnxFile::Eof();
  if (!mServe) return ZnxFile::Eof();
  // While a window is served, the end is reached only when every buffered byte is taken and the
  // file is at its end.
  return mPosition == mFill && ZnxFile::Eof();
}

int64_t ZnxBufferedFile::GetSize() { return 0; }
