/*
 * A read-only file over a byte range in memory, with one position kept inside 0..size that Read,
 * SkipBytes and Seek all move.
 */
#include "uikit/kernel/memory_file.h"

#include <cstring>

namespace Calyxa {

// A negative size clamps to 0, and the file is valid only with data and a size above 0; the
// owner's reference taken here is dropped in the destructor.
MemoryFile::MemoryFile(const char* name, const uint8_t* data, int32_t size, MemoryBuffer* owner)
    : name_(name ? name : ""), data_(data), owner_(owner), size_(size > 0 ? size : 0), valid_(data && size > 0) {
  if (owner_) owner_->AddRef();
}

MemoryFile::~MemoryFile() {
  if (owner_) owner_->Release();
}

int32_t MemoryFile::Read(uint8_t* buffer, int32_t count) {
  if (!valid_) return -1;
  if (count <= 0 || !buffer) return 0;
  // Copies the smaller of count and what remains: size 10 at position 8 with count 5 gives 2.
  const int32_t n = count < size_ - position_ ? count : size_ - position_;
  std::memcpy(buffer, data_ + position_, size_t(n));
  position_ += n;
  return n;
}

int32_t MemoryFile::SkipBytes(int32_t count) {
  const int32_t before = position_;
  // A skip past either end is refused whole: at position 8 of 10, skipping 5 returns 0 and leaves
  // the position where it was.
  return Seek(count, Seek_Cur) < 0 ? 0 : position_ - before;
}

int64_t MemoryFile::LSeek(int64_t offset, int32_t origin) {
  if (!valid_) return -1;
  int64_t target = offset;
  if (origin == Seek_Cur) target += position_;
  else if (origin == Seek_End) target += size_;
  // The sum is taken in 64 bits, and the end itself (target equal to size) is allowed.
  if (target < 0 || target > size_) return -1;
  position_ = int32_t(target);
  return position_;
}

int32_t MemoryFile::Seek(int32_t offset, int32_t origin) { return int32_t(LSeek(offset, origin)); }

bool MemoryFile::Close() {
  valid_ = false;
  position_ = 0;
  return true;
}

}  // namespace Calyxa
