/*
 * Wraps either a stdio FILE opened by path or a caller-supplied ZnxStream behind one read, write
 * and seek interface, choosing the branch in each method from mStreamMode. Most operations first
 * check mOpen and return 0, false or nullptr on a closed object. Open and OpenStream close any
 * previous target before taking the new one, and the destructor closes too. ReadAt uses pread on
 * read-only files so the stdio position stays put, and otherwise falls back to Seek plus Read.
 */
#include "sdk/foundation/znx_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <climits>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_stream.h"

namespace {

// Matches the C-locale whitespace set: space, plus tab through carriage return.
bool IsBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The stream interface counts in signed 32-bit units.
int32_t StreamCount(uint64_t size) {
  // A request above INT32_MAX bytes asks the stream for INT32_MAX, so one call can move fewer
  // bytes than requested.
  return size > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}

}  // namespace

ZnxFile::ZnxFile() = default;

ZnxFile::~ZnxFile() { Close(); }

bool ZnxFile::OpenStream(ZnxStream* stream, void* data) {
  if (!stream) return false;
  if (mOpen) Close();
  mStream = stream;
  mStreamMode = true;
  // On failure mOpen is false, but mStream and mStreamMode stay set.
  mOpen = stream->Open(data);
  return mOpen;
}

bool ZnxFile::Open(const char* path, int32_t mode, bool binary) {
  static const char* const kModeTexts[] = {"r", "r+", "w", "w+", "a"};
  if (mode < kRead || mode > kAppend || !path) return false;
  // Only read mode checks for existence here.
  if (mode == kRead && !ZnxFileUtils::Exist(path)) return false;
  if (ZnxPathUtils::Exist(path)) return false;
  // All checks come before this, so a rejected call leaves any open file untouched.
  if (mOpen) Close();
  // The mode value minus one picks the fopen text, and 'b' or 't' is appended, e.g. "r+" becomes
  // "r+b".
  ZnxString modeText(kModeTexts[mode - 1]);
  modeText += binary ? 'b' : 't';
  FILE* file = ZnxFileUtils::OpenStdio(path, modeText.CStr());
  if (!file) return false;
  mFile = file;
  mStream = nullptr;
  mStreamMode = false;
  mOpen = true;
  mMode = mode;
  mFileName = path;
  return true;
}

bool ZnxFile::Close() {
  // Closing a closed object succeeds, so the destructor's call after an explicit Close is
  // harmless.
  if (!mOpen) return true;
  mOpen = false;
  if (mStreamMode) return mStream ? mStream->Close() : true;
  // Returns false if fclose fails; the FILE is dropped either way.
  bool closed = mFile && std::fclose(mFile) == 0;
  mFile = nullptr;
  mMode = 0;
  mFileName.Clear();
  return closed;
}

void ZnxFile::Seek(int64_t offset, int32_t origin) {
  if (!mOpen) return;
  if (mStreamMode) {
    // The stream receives origin untranslated.
    if (mStream) mStream->Seek(&offset, &origin);
    return;
  }
  // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other value is ignored without
  // error.
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (mFile && origin >= 0 && origin <= 2) fseeko(mFile, offset, kWhence[origin]);
}

int64_t ZnxFile::Tell() {
  if (!mOpen) return 0;
  if (mStreamMode) return mStream ? mStream->GetPosition() : 0;
  if (!mFile) return 0;
  off_t position = ftello(mFile);
  // ftello's error value -1 is reported as 0, the same as the start of the file.
  return position < 0 ? 0 : position;
}

uint64_t ZnxFile::Read(void* buffer, uint64_t size) {
  if (!mOpen || !buffer) return 0;
  if (mStreamMode) {
    int32_t n = mStream ? mStream->Read(buffer, StreamCount(size)) : 0;
    // Negative stream counts are reported as 0 bytes.
    return n > 0 ? static_cast<uint64_t>(n) : 0;
  }
  return mFile ? std::fread(buffer, 1, size, mFile) : 0;
}

uint64_t ZnxFile::ReadAt(int64_t position, void* buffer, uint64_t size) {
  if (!mOpen || !buffer || position < 0) return 0;
  // A file open for writing may hold bytes in its stdio buffer that the descriptor has not
  // seen yet; only a read-only file may be read past it.
  if (mStreamMode || !mFile || mMode != kRead) {
    // Origin 0 seeks from the start of the file.
    Seek(position, 0);
    return Read(buffer, size);
  }
  const int descriptor = fileno(mFile);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t total = 0;
  while (total < size) {
    // Each pass resumes at the position plus the bytes already read.
    const off_t at = static_cast<off_t>(position + static_cast<int64_t>(total));
    const ssize_t n = pread(descriptor, out + total, size - total, at);
    // An interrupted pread is retried; any other error, or 0 at end of file, stops with the count
    // so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<uint64_t>(n);
  }
  return total;
}

char* ZnxFile::ReadString(char* buffer, int32_t size, bool word) {
  if (!mOpen || !buffer) return nullptr;
  if (mStreamMode) return mStream ? mStream->ReadString(buffer, size, word) : nullptr;
  if (!mFile) return nullptr;
  if (!word) return ZnxFileUtils::ReadLine(buffer, size, mFile);
  if (size <= 0) return nullptr;
  // One blank-delimited word, as a width-limited "%s" conversion reads it: leading blanks
  // skipped, the delimiter left unread.
  flockfile(mFile);
  int c;
  while ((c = getc_unlocked(mFile)) != EOF && IsBlank(c)) {
  }
  int32_t n = 0;
  while (c != EOF && !IsBlank(c)) {
    buffer[n++] = static_cast<char>(c);
    if (n == size) break;
    c = getc_unlocked(mFile);
  }
  // The blank that ended the word is pushed back for the next read; a word that hit the size limit
  // pushes nothing back.
  if (c != EOF && n < size) ungetc(c, mFile);
  funlockfile(mFile);
  // Only blanks before end of file, or a file already at its end, yield nullptr.
  if (n == 0) return nullptr;
  buffer[n] = '\0';
  return buffer;
}

uint64_t ZnxFile::Write(const void* buffer, uint64_t size) {
  if (!mOpen || !buffer) return 0;
  if (mStreamMode) {
    int32_t n = mStream ? mStream->Write(buffer, StreamCount(size)) : 0;
    return n > 0 ? static_cast<uint64_t>(n) : 0;
  }
  return mFile ? std::fwrite(buffer, 1, size, mFile) : 0;
}

bool ZnxFile::Printf(const char* format, ...) {
  if (!mOpen || mStreamMode || !mFile || !format) return false;
  char local[512];
  va_list args;
  va_start(args, format);
  // The first pass formats into the 512-byte stack buffer; vsnprintf returns the full length
  // needed even when it truncates.
  int length = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (length < 0) return false;
  const char* text = local;
  ZnxAutoFreePtr block;
  // Longer output, e.g. 700 characters, is formatted again into a heap block of length + 1 bytes,
  // with va_start restarting the arguments that the first pass used up.
  if (static_cast<size_t>(length) >= sizeof local) {
    block.Reset(ZnxMalloc(static_cast<size_t>(length) + 1));
    va_start(args, format);
    std::vsnprintf(block.As<char>(), static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    text = block.As<char>();
  }
  // Succeeds only if every formatted byte is written; the terminating NUL is not written.
  return std::fwrite(text, 1, static_cast<size_t>(length), mFile) == static_cast<size_t>(length);
}

bool ZnxFile::Truncate(int64_t size) {
  if (!mOpen || mStreamMode || !mFile || size < 0) return false;
  // Flushing pushes buffered writes to the descriptor before its length changes.
  std::fflush(mFile);
  return ftruncate(fileno(mFile), size) == 0;
}

bool ZnxFile::Eof() {
  if (!mOpen || mStreamMode || !mFile) return false;
  return std::feof(mFile) != 0;
}

int64_t ZnxFile::GetSize() {
  if (!mOpen) return 0;
  int64_t position = Tell();
  // Seeks to the end (origin 2) and then back to the saved position; in stream mode the size is
  // whatever position the stream reports at its end.
  Seek(0, 2);
  int64_t size = Tell();
  Seek(position, 0);
  return size;
}

void ZnxFile::GetMemoryBlock(void** /*block*/) {}

int32_t ZnxFile::GetError() {
  if (!mOpen) return 0;
  if (mStreamMode) return mStream ? mStream->GetError() : 0;
  return mFile ? std::ferror(mFile) : 0;
}

void ZnxFile::ClearError() {
  if (!mOpen) return;
  if (mStreamMode) {
    if (mStream) mStream->ClearError();
    return;
  }
  if (mFile) std::clearerr(mFile);
}
