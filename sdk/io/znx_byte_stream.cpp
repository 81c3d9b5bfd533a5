/*
 * Moves bytes either through a file object of its own in mFile (a plain ZnxFile, a buffered file,
 * a memory file, or an attached host stream) or, when built over an inner stream, by forwarding to
 * that inner stream. Each open-style call on a layered stream delegates to the inner stream and
 * copies its direction, so a layered stream never gets a file object itself. The queries that walk
 * down (open state, error, file name) look at the innermost stream's file object. mOwnsInner is
 * fixed by the constructor; mOwnsFile is true except after Attach.
 */
#include "sdk/io/znx_byte_stream.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/io/znx_buffered_file.h"
#include "sdk/io/znx_memory_file.h"
#include "sdk/io/znx_printf_buffer.h"

ZnxByteStream::ZnxByteStream(int64_t baseOffset, ZnxByteStream* inner, int32_t direction,
                             bool ownsInner)
    : mBaseOffset(baseOffset), mInner(inner), mDirection(direction), mOwnsInner(ownsInner) {}

ZnxByteStream::~ZnxByteStream() {
  // The inner stream is destroyed before this stream's own file object.
  if (mOwnsInner) ZnxDelete(mInner);
  mInner = nullptr;
  DropFile();
}

void ZnxByteStream::DropFile() {
  // Resetting mOwnsFile to true means every file object this class creates is owned by default;
  // Attach clears the flag again after calling this.
  if (mOwnsFile) ZnxDelete(mFile);
  mFile = nullptr;
  mOwnsFile = true;
}

bool ZnxByteStream::OpenStream(ZnxUserStream* stream, void* data, const char* mode) {
  if (mInner) {
    bool ok = mInner->OpenStream(stream, data, mode);
    mDirection = mInner->mDirection;
    return ok;
  }
  DropFile();
  mFile = ZnxNew<ZnxFile>();
  // On failure the new file object stays in mFile, still owned, and the direction becomes kNone.
  if (!mFile->OpenStream(stream, data)) {
    mDirection = kNone;
    return false;
  }
  // Rewinds to the start after the host stream is attached. A null mode, or one without 'r' such
  // as "wb", gives kWriting.
  mFile->Seek(0, 0);
  mDirection = mode && std::strchr(mode, 'r') ? kReading : kWriting;
  return true;
}

bool ZnxByteStream::Open(const char* path, int32_t mode, bool binary, int32_t cacheKiB) {
  if (mInner) {
    bool ok = mInner->Open(path, mode, binary, cacheKiB);
    mDirection = mInner->mDirection;
    return ok;
  }
  DropFile();
  // The cache size is in KiB: 8 gives an 8192-byte buffer; 0 or a negative value gives a plain
  // ZnxFile.
  if (cacheKiB > 0) {
    ZnxBufferedFile* buffered = ZnxNew<ZnxBufferedFile>();
    buffered->SetBufferSize(static_cast<int64_t>(cacheKiB) * 1024);
    mFile = buffered;
  } else {
    mFile = ZnxNew<ZnxFile>();
  }
  if (!mFile->Open(path, mode, binary)) {
    mDirection = kNone;
    return false;
  }
  // Any mode other than kRead, including a write-only one, is reported as kReadWrite.
  mDirection = mode == ZnxFile::kRead ? kReading : kReadWrite;
  return true;
}

bool ZnxByteStream::OpenMemory(void* block, int64_t size) {
  if (mInner) {
    bool ok = mInner->OpenMemory(block, size);
    mDirection = mInner->mDirection;
    return ok;
  }
  DropFile();
  ZnxMemoryFile* memory = ZnxNew<ZnxMemoryFile>();
  mFile = memory;
  bool ok = memory->OpenOnMemory(block, size);
  // A memory file is reported as reading, even though writes can still grow its block.
  mDirection = ok ? kReading : kNone;
  return ok;
}

bool ZnxByteStream::Attach(ZnxFile* file) {
  if (mInner) {
    // The inner stream's result is ignored, so a layered Attach always reports success.
    mInner->Attach(file);
    mDirection = mInner->mDirection;
    return true;
  }
  DropFile();
  mFile = file;
  mOwnsFile = false;
  // Only kRead and the modes from kWrite to kAppend map to a direction; any other mode gives
  // kNone.
  int32_t mode = file ? file->GetMode() : 0;
  if (mode == ZnxFile::kRead) mDirection = kReading;
  else if (mode >= ZnxFile::kWrite && mode <= ZnxFile::kAppend) mDirection = kReadWrite;
  else mDirection = kNone;
  return true;
}

bool ZnxByteStream::Close() {
  bool ok = true;
  // Close keeps the file object in mFile; it is freed only by the next open or by the destructor.
  // With neither an inner stream nor a file, Close returns true.
  if (mInner) ok = mInner->Close();
  else if (mFile) ok = mFile->Close();
  mDirection = kNone;
  return ok;
}

void ZnxByteStream::Seek(int64_t offset, int32_t origin) {
  if (mInner) mInner->Seek(offset, origin);
  else if (mFile) mFile->Seek(offset, origin);
}

int64_t ZnxByteStream::Tell() {
  if (mInner) return mInner->Tell();
  return mFile ? mFile->Tell() : 0;
}

uint64_t ZnxByteStream::Read(void* buffer, uint64_t size) {
  if (mInner) return mInner->Read(buffer, size);
  return mFile ? mFile->Read(buffer, size) : 0;
}

uint64_t ZnxByteStream::ReadAt(int64_t position, void* buffer, uint64_t size) {
  // Without an inner stream or a file, Seek does nothing and Read returns 0. On a layered stream,
  // the seek and the virtual Read go through this stream, so a subclass's Read override sees the
  // bytes.
  if (!mInner && mFile) return mFile->ReadAt(position, buffer, size);
  Seek(position, 0);
  return Read(buffer, size);
}

char* ZnxByteStream::ReadString(char* buffer, int32_t size, bool stopAtSpace) {
  if (mInner) return mInner->ReadString(buffer, size, stopAtSpace);
  return mFile ? mFile->ReadString(buffer, size, stopAtSpace) : nullptr;
}

uint64_t ZnxByteStream::Write(const void* buffer, uint64_t size) {
  if (mInner) return mInner->Write(buffer, size);
  return mFile ? mFile->Write(buffer, size) : 0;
}

bool ZnxByteStream::Printf(const char* format, ...) {
  if (!IsOpen()) return false;
  ZnxPrintfBuffer text;
  va_list args;
  va_start(args, format);
  bool formatted = text.Format(format, args);
  va_end(args);
  if (!formatted) return false;
  // The inner stream's Write is called through its own virtual override, bypassing this layer's
  // Write.
  uint64_t written = mInner ? mInner->Write(text.Text(), text.Length())
                            : (mFile ? mFile->Write(text.Text(), text.Length()) : 0);
  // Partial writes return false even though the bytes that were written stay in the file.
  return written == text.Length();
}

bool ZnxByteStream::Truncate(int64_t size) {
  if (mInner) return mInner->Truncate(size);
  return mFile && mFile->Truncate(size);
}

bool ZnxByteStream::Eof() {
  if (mInner) return mInner->Eof();
  return mFile && mFile->Eof();
}

int64_t ZnxByteStream::GetSize() {
  if (mInner) return mInner->GetSize();
  return mFile ? mFile->GetSize() : 0;
}

void ZnxByteStream::GetMemoryBuffer(void** block) {
  // Only this stream's own file object is asked, so a layered stream leaves block untouched.
  if (mFile) mFile->GetMemoryBlock(block);
}

const ZnxByteStream* ZnxByteStream::Innermost() const {
  const ZnxByteStream* s = this;
  while (s->mInner) s = s->mInner;
  return s;
}

bool ZnxByteStream::IsOpen() const {
  const ZnxByteStream* s = Innermost();
  return s->mFile && s->mFile->IsOpen();
}

int32_t ZnxByteStream::GetError() const {
  const ZnxByteStream* s = Innermost();
  return s->mFile ? s->mFile->GetError() : 0;
}

void ZnxByteStream::ClearError() {
  const ZnxByteStream* s = Innermost();
  if (s->mFile) s->mFile->ClearError();
}

const char* ZnxByteStream::GetFileName() const {
  const ZnxByteStream* s = Innermost();
  return s->mFile ? s->mFile->GetFileName() : "";
}

// Unlike the walking queries, this reads only this stream's own file object, so a layered stream
// reports 0.
int32_t ZnxByteStream::GetFileMode() const { return mFile ? mFile->GetMode() : 0; }
