/*
 * Implements a file over a C stdio stream, plus the SysFile holder that owns one through reference
 * counting. StdioFile keeps an open flag, the last error code and the kind of the last transfer,
 * and it flushes between a read and a write because stdio needs a flush or seek when the direction
 * changes. SysFile holds an UnopenedFile after construction, after a failed Open and after Close.
 * Otherwise it holds the stdio file, wrapped in a BufferedFile when asked, and the old inner file
 * is released only after the new one is in place.
 */
#include "uikit/kernel/sys_file.h"

#include "uikit/kernel/buffered_file.h"

#include <cerrno>

namespace Calyxa {

namespace {

const char* StdioModeFor(int32_t flags) {
  // Truncate wins over Create, and Create over Write. Create opens for appending, so writes go to
  // the end, while Write alone needs an existing file.
  if (flags & File::Open_Truncate) return (flags & File::Open_Read) ? "w+b" : "wb";
  if (flags & File::Open_Create) return (flags & File::Open_Read) ? "a+b" : "ab";
  if (flags & File::Open_Write) return "r+b";
  return "rb";
}

}  // namespace

StdioFile::~StdioFile() {
  if (open_) Close();
}

void StdioFile::SetErrorFromErrno() { errorCode_ = ErrorCodeFromErrno(errno); }

bool StdioFile::Open(const char* path, int32_t flags, int32_t mode) {
  (void)mode;
  // Reopening closes the current stream first.
  if (open_) Close();
  path_ = path ? path : "";
  flags_ = flags;
  lastOp_ = Op_None;
  // Cleared so that the code taken below comes from this fopen only.
  errno = 0;
  file_ = path ? std::fopen(path, StdioModeFor(flags)) : nullptr;
  if (!file_) {
    // A null path never reaches fopen and reports file-not-found.
    errorCode_ = path ? ErrorCodeFromErrno(errno) : int32_t(Error_FileNotFound);
    open_ = false;
    return false;
  }
  // Puts the position at offset 0 whatever the chosen mode left it at.
  std::rewind(file_);
  open_ = true;
  errorCode_ = Error_None;
  return true;
}

int64_t StdioFile::LTell() {
  if (!open_) return -1;
  const int64_t position = ftello(file_);
  if (position < 0) SetErrorFromErrno();
  return position;
}

int64_t StdioFile::LGetLength() {
  const int64_t position = LTell();
  if (position < 0) return -1;
  // Measures the length by seeking to the end, then back to the saved position.
  if (fseeko(file_, 0, SEEK_END) != 0) {
    SetErrorFromErrno();
    return -1;
  }
  const int64_t length = ftello(file_);
  fseeko(file_, position, SEEK_SET);
  // The seeks count as positioning, so the next read or write needs no flush.
  lastOp_ = Op_None;
  return length;
}

int32_t StdioFile::Write(const uint8_t* data, int32_t count) {
  if (!open_) return -1;
  if (count <= 0) return 0;
  // Under stdio rules, switching from reading to writing needs a flush.
  if (lastOp_ == Op_Read) std::fflush(file_);
  lastOp_ = Op_Write;
  errno = 0;
  const size_t written = std::fwrite(data, 1, size_t(count), file_);
  if (written < size_t(count)) SetErrorFromErrno();
  return int32_t(written);
}

int32_t StdioFile::Read(uint8_t* buffer, int32_t count) {
  if (!open_) return -1;
  if (count <= 0) return 0;
  if (lastOp_ == Op_Write) std::fflush(file_);
  lastOp_ = Op_Read;
  errno = 0;
  const size_t read = std::fread(buffer, 1, size_t(count), file_);
  // Reaching the end is no error; only a failing read sets the code.
  if (read < size_t(count) && std::ferror(file_)) {
    SetErrorFromErrno();
    std::clearerr(file_);
  }
  return int32_t(read);
}

int64_t StdioFile::LSeek(int64_t offset, int32_t origin) {
  if (!open_) return -1;
  int result;
  if (origin == Seek_Cur) {
    result = fseeko(file_, offset, SEEK_CUR);
  } else if (origin == Seek_End) {
    result = fseeko(file_, offset, SEEK_END);
  } else {
    // A seek to where the file stands costs nothing: no fseek call.
    if (offset == LTell()) return offset;
    result = fseeko(file_, offset, SEEK_SET);
  }
  if (result != 0) {
    SetErrorFromErrno();
    return -1;
  }
  // After a successful seek, either direction may follow without a flush.
  lastOp_ = Op_None;
  return LTell();
}

int32_t StdioFile::SkipBytes(int32_t count) {
  const int64_t before = LTell();
  if (before < 0) return -1;
  const int64_t after = LSeek(count, Seek_Cur);
  if (after < 0) return -1;
  // Returns how far the position actually moved; stdio allows a seek past the end, so the full
  // count comes back then.
  return int32_t(after - before);
}

int32_t StdioFile::BytesAvailable() {
  const int64_t position = LTell();
  const int64_t length = position < 0 ? -1 : LGetLength();
  if (position < 0 || length < 0) {
    SetErrorFromErrno();
    return 0;
  }
  errorCode_ = Error_None;
  const int64_t available = length - position;
  // Clamped to 0..INT32_MAX, so a position past the end gives 0 and more than INT32_MAX bytes left
  // gives INT32_MAX.
  return available < 0 ? 0 : available > INT32_MAX ? INT32_MAX : int32_t(available);
}

bool StdioFile::Flush() { return open_ && std::fflush(file_) == 0; }

bool StdioFile::ChangeSize(int32_t) {
  // Resizing is not supported, and every call fails with an I/O error.
  errorCode_ = Error_IOError;
  return false;
}

bool StdioFile::Close() {
  if (!open_) return false;
  if (std::fclose(file_) != 0) {
    SetErrorFromErrno();
    // The stream is gone whatever fclose answered.
    file_ = nullptr;
    open_ = false;
    return false;
  }
  file_ = nullptr;
  open_ = false;
  errorCode_ = Error_None;
  return true;
}

SysFile::SysFile() { SetUnopened(); }

SysFile::SysFile(const char* path, int32_t flags, int32_t mode) { Open(path, flags, mode); }

SysFile::~SysFile() {
  if (inner_) inner_->Release();
}

void SysFile::SetUnopened() {
  File* old = inner_;
  inner_ = new UnopenedFile;
  if (old) old->Release();
}

bool SysFile::Open(const char* path, int32_t flags, int32_t mode) {
  StdioFile* file = new StdioFile;
  if (file && file->Open(path, flags, mode)) {
    File* inner = file;
    // The stdio file is wrapped only after it opened, and only when Open_Buffered is set.
    if (flags & Open_Buffered) {
      if (BufferedFile* buffered = new BufferedFile(file)) {
        // Only the BufferedFile is kept in inner_, and the reference taken by new here is
        // released.
        file->Release();
        inner = buffered;
      }
    }
    File* old = inner_;
    inner_ = inner;
    if (old) old->Release();
    return true;
  }
  // A failed open releases the stdio file and leaves an UnopenedFile in place.
  if (file) file->Release();
  SetUnopened();
  return false;
}

bool SysFile::Close() {
  // Closing an unopened file returns false and changes nothing.
  if (!IsValid()) return false;
  // A buffered file that cannot write out its last bytes says so here.
  const bool closed = inner_->Close();
  SetUnopened();
  return closed;
}

}  // namespace Calyxa
