#pragma once
// An 8184-byte read/write buffer over another file: the loader's many small reads become few
// large ones. Transfers over 4096 bytes bypass the buffer, so big blocks are copied once.

#include "uikit/kernel/file.h"

namespace Calyxa {

class BufferedFile : public File {
 public:
  static constexpr uint32_t kBufferSize = 8184;
  static constexpr int32_t kDirectThreshold = 4096;

  // Keeps a reference to `inner`.
  explicit BufferedFile(File* inner);

  const char* GetFilePath() override { return inner_ ? inner_->GetFilePath() : nullptr; }
  bool IsValid() override { return inner_ && inner_->IsValid(); }
  bool IsWritable() override { return inner_ && inner_->IsWritable(); }
  int32_t Tell() override { return Narrow(LTell()); }
  int64_t LTell() override;
  int32_t GetLength() override { return Narrow(LGetLength()); }
  int64_t LGetLength() override;
  int32_t GetErrorCode() override { return inner_ ? inner_->GetErrorCode() : int32_t(Error_FileNotFound); }
  int32_t Write(const uint8_t* data, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t count) override;
  int32_t SkipBytes(int32_t count) override;
  int32_t BytesAvailable() override;
  // False too when buffered bytes could not all be written.
  bool Flush() override;
  int32_t Seek(int32_t offset, int32_t origin = Seek_Set) override { return Narrow(LSeek(offset, origin)); }
  int64_t LSeek(int64_t offset, int32_t origin = Seek_Set) override;
  bool ChangeSize(int32_t newSize) override;
  int32_t CopyFromStream(File* source, int32_t count) override { return CopyStream(this, source, count); }
  bool Close() override;

  // What the buffer holds, for tests of when it is used.
  uint32_t GetBufferedBytes() const { return mode_ == Mode_Read ? dataSize_ - pos_ : pos_; }

 protected:
  ~BufferedFile() override;

 private:
  enum Mode { Mode_None, Mode_Read, Mode_Write };
  // Read mode: gives unread bytes back to the inner file. Write mode: writes the buffer out;
  // bytes the inner file refuses stay buffered and the result is false.
  bool EmptyBuffer();

  File* inner_;
  uint8_t* buffer_;
  Mode mode_ = Mode_None;
  uint32_t pos_ = 0;
  uint32_t dataSize_ = 0;
  int64_t innerPos_ = 0;
};

}  // namespace Calyxa
