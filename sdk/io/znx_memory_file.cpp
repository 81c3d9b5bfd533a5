/*
 * Presents a caller's byte block as a ZnxFile with one cursor, kept between 0 and the block's
 * size, that reads, line reads and writes all share. A write past the end enlarges the block with
 * ZnxRealloc instead of failing. Close and the destructor drop the pointer without freeing it.
 * Opening by path or stream and truncation always fail, so OpenOnMemory is the only way to open
 * one.
 */
#include "sdk/io/znx_memory_file.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/io/znx_printf_buffer.h"

ZnxMemoryFile::ZnxMemoryFile() = default;

ZnxMemoryFile::~ZnxMemoryFile() { Close(); }

bool ZnxMemoryFile::OpenOnMemory(void* block, int64_t size) {
  // A zero size is accepted; the first write then grows the block from that address.
  if (!block || size < 0) return false;
  Close();
  mBlock = static_cast<uint8_t*>(block);
  mSize = static_cast<uint64_t>(size);
  mPosition = 0;
  mOpen = true;
  mStreamMode = false;
  mMode = kWriteRead;
  return true;
}

bool ZnxMemoryFile::OpenStream(ZnxStream*, void*) { return false; }

bool ZnxMemoryFile::Open(const char*, int32_t, bool) { return false; }

bool ZnxMemoryFile::Close() {
  if (mOpen) {
    mBlock = nullptr;
    mSize = 0;
    mPosition = 0;
    mOpen = false;
    mMode = 0;
  }
  return true;
}

void ZnxMemoryFile::Seek(int64_t offset, int32_t origin) {
  if (!mOpen) return;
  uint64_t position;
  switch (origin) {
    // Offsets are added as unsigned numbers. From the end, -2 on a 10-byte block wraps round to 8,
    // while any result below zero wraps to a huge value that the clamp below turns into the size.
    case 0: position = static_cast<uint64_t>(offset); break;
    case 1: position = mPosition + static_cast<uint64_t>(offset); break;
    case 2: position = mSize + static_cast<uint64_t>(offset); break;
    default: return;
  }
  mPosition = position > mSize ? mSize : position;
}

int64_t ZnxMemoryFile::Tell() { return mOpen ? static_cast<int64_t>(mPosition) : 0; }

uint64_t ZnxMemoryFile::Read(void* buffer, uint64_t size) {
  if (!mOpen || !buffer) return 0;
  uint64_t left = mSize - mPosition;
  uint64_t n = size < left ? size : left;
  if (n) std::memcpy(buffer, mBlock + mPosition, n);
  mPosition += n;
  return n;
}

char* ZnxMemoryFile::ReadString(char* buffer, int32_t size, bool stopAtSpace) {
  if (!mOpen || !buffer || size < 1 || mPosition >= mSize) return nullptr;
  uint64_t left = mSize - mPosition;
  // One byte is kept for the terminator, so a size of 4 copies at most 3 characters.
  uint64_t limit = static_cast<uint64_t>(size - 1) < left ? static_cast<uint64_t>(size - 1) : left;
  uint64_t n = 0;
  while (n < limit) {
    char c = static_cast<char>(mBlock[mPosition + n]);
    if (stopAtSpace && c == ' ') break;
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  mPosition += n;
  return buffer;
}

uint64_t ZnxMemoryFile::Write(const void* buffer, uint64_t size) {
  if (!mOpen || !buffer) return 0;
  // Only the part past the end needs room, and since Seek keeps the position within the size,
  // growth never leaves a gap. If position plus size overflows or exceeds size_t, nothing is
  // written.
  if (size > mSize - mPosition) {
    uint64_t end = mPosition + size;
    if (end < mPosition || end > SIZE_MAX) return 0;
    void* grown = ZnxRealloc(mBlock, static_cast<size_t>(end));
    if (!grown) return 0;
    mBlock = static_cast<uint8_t*>(grown);
    mSize = end;
  }
  if (size) std::memcpy(mBlock + mPosition, buffer, size);
  mPosition += size;
  return size;
}

bool ZnxMemoryFile::Printf(const char* format, ...) {
  if (!mOpen) return false;
  ZnxPrintfBuffer text;
  va_list args;
  va_start(args, format);
  bool formatted = text.Format(format, args);
  va_end(args);
  // True only when every formatted byte reached the block, so a failed growth makes Printf false.
  return formatted && Write(text.Text(), text.Length()) == text.Length();
}

bool ZnxMemoryFile::Truncate(int64_t) { return false; }

bool ZnxMemoryFile::Eof() { return mPosition >= mSize; }

int64_t ZnxMemoryFile::GetSize() { return static_cast<int64_t>(mSize); }

void ZnxMemoryFile::GetMemoryBlock(void** block) {
  if (block) *block = mBlock;
}
