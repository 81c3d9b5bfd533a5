#pragma once
// Bytes in memory as a kit File: movies handed over as a byte block, and movies fetched from
// the network, are read through it like any file. MemoryBuffer is the counted block such bytes
// live in.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/file.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa {

// A counted byte block; its bytes go with its last reference.
class MemoryBuffer : public RefCountBase {
 public:
  const uint8_t* GetData() const { return Bytes.GetData(); }
  size_t GetSize() const { return Bytes.GetSize(); }

  ArrayBuf<uint8_t> Bytes;
};

// A read-only file over `size` bytes at `data`. It is valid only when data is present and size
// is above 0. The bytes must outlive the file, unless `owner` (kept counted) holds them.
class MemoryFile : public File {
 public:
  MemoryFile(const char* name, const uint8_t* data, int32_t size, MemoryBuffer* owner = nullptr);

  const char* GetFilePath() override { return name_.ToCStr(); }
  bool IsValid() override { return valid_; }
  bool IsWritable() override { return false; }
  int32_t Tell() override { return valid_ ? position_ : -1; }
  int64_t LTell() override { return Tell(); }
  int32_t GetLength() override { return valid_ ? size_ : 0; }
  int64_t LGetLength() override { return GetLength(); }
  int32_t GetErrorCode() override { return valid_ ? int32_t(Error_None) : int32_t(Error_IOError); }
  int32_t Write(const uint8_t*, int32_t) override { return -1; }
  int32_t Read(uint8_t* buffer, int32_t count) override;
  int32_t SkipBytes(int32_t count) override;
  int32_t BytesAvailable() override { return valid_ ? size_ - position_ : 0; }
  bool Flush() override { return true; }
  // Positions outside 0..length are refused (-1) and leave the position as it was.
  int32_t Seek(int32_t offset, int32_t origin = Seek_Set) override;
  int64_t LSeek(int64_t offset, int32_t origin = Seek_Set) override;
  bool ChangeSize(int32_t) override { return false; }
  int32_t CopyFromStream(File*, int32_t) override { return -1; }
  bool Close() override;

 protected:
  ~MemoryFile() override;

 private:
  String name_;
  const uint8_t* data_;
  MemoryBuffer* owner_;
  int32_t size_;
  int32_t position_ = 0;
  bool valid_;
};

}  // namespace Calyxa
