#pragma once
// Files on the file system: the stdio-backed file, the stand-in for a file that did not open,
// and SysFile, which the file opener hands out and which holds either of them (wrapped in a
// BufferedFile when asked).

#include "uikit/kernel/file.h"
#include "uikit/kernel/kit_string.h"

#include <cstdio>

namespace Calyxa {

class StdioFile : public File {
 public:
  StdioFile() = default;
  // The mode (permission bits) is taken for the interface's sake; the system's default applies.
  bool Open(const char* path, int32_t flags, int32_t mode = 0666);

  const char* GetFilePath() override { return path_.ToCStr(); }
  bool IsValid() override { return open_; }
  bool IsWritable() override { return open_ && (flags_ & Open_Write); }
  int32_t Tell() override { return Narrow(LTell()); }
  int64_t LTell() override;
  int32_t GetLength() override { return Narrow(LGetLength()); }
  int64_t LGetLength() override;
  int32_t GetErrorCode() override { return errorCode_; }
  int32_t Write(const uint8_t* data, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t count) override;
  int32_t SkipBytes(int32_t count) override;
  int32_t BytesAvailable() override;
  bool Flush() override;
  int32_t Seek(int32_t offset, int32_t origin = Seek_Set) override { return Narrow(LSeek(offset, origin)); }
  int64_t LSeek(int64_t offset, int32_t origin = Seek_Set) override;
  bool ChangeSize(int32_t newSize) override;
  int32_t CopyFromStream(File* source, int32_t count) override { return CopyStream(this, source, count); }
  bool Close() override;

 protected:
  ~StdioFile() override;

 private:
  enum LastOp { Op_None, Op_Read, Op_Write };
  void SetErrorFromErrno();

  String path_;
  bool open_ = false;
  FILE* file_ = nullptr;
  int32_t flags_ = 0;
  int32_t errorCode_ = 0;
  LastOp lastOp_ = Op_None;
};

// Stands in for a file that did not open: harmless answers to everything.
class UnopenedFile : public File {
 public:
  const char* GetFilePath() override { return nullptr; }
  bool IsValid() override { return false; }
  bool IsWritable() override { return false; }
  int32_t Tell() override { return 0; }
  int64_t LTell() override { return 0; }
  int32_t GetLength() override { return 0; }
  int64_t LGetLength() override { return 0; }
  int32_t GetErrorCode() override { return Error_FileNotFound; }
  int32_t Write(const uint8_t*, int32_t) override { return -1; }
  int32_t Read(uint8_t*, int32_t) override { return -1; }
  int32_t SkipBytes(int32_t) override { return 0; }
  int32_t BytesAvailable() override { return 0; }
  bool Flush() override { return false; }
  int32_t Seek(int32_t, int32_t = Seek_Set) override { return -1; }
  int64_t LSeek(int64_t, int32_t = Seek_Set) override { return -1; }
  int32_t SeekToBegin() override { return -1; }
  bool ChangeSize(int32_t) override { return false; }
  int32_t CopyFromStream(File*, int32_t) override { return -1; }
  bool Close() override { return false; }
};

class SysFile : public File {
 public:
  SysFile();
  SysFile(const char* path, int32_t flags = Open_Read, int32_t mode = 0666);
  // Opens anew; on failure the file stands unopened and answers 0x1001 as its error code.
  bool Open(const char* path, int32_t flags = Open_Read, int32_t mode = 0666);

  const char* GetFilePath() override { return inner_->GetFilePath(); }
  bool IsValid() override { return inner_ && inner_->IsValid(); }
  bool IsWritable() override { return inner_->IsWritable(); }
  int32_t Tell() override { return inner_->Tell(); }
  int64_t LTell() override { return inner_->LTell(); }
  int32_t GetLength() override { return inner_->GetLength(); }
  int64_t LGetLength() override { return inner_->LGetLength(); }
  int32_t GetErrorCode() override { return inner_ ? inner_->GetErrorCode() : int32_t(Error_FileNotFound); }
  int32_t Write(const uint8_t* data, int32_t count) override { return inner_->Write(data, count); }
  int32_t Read(uint8_t* buffer, int32_t count) override { return inner_->Read(buffer, count); }
  int32_t SkipBytes(int32_t count) override { return inner_->SkipBytes(count); }
  int32_t BytesAvailable() override { return inner_->BytesAvailable(); }
  bool Flush() override { return inner_->Flush(); }
  int32_t Seek(int32_t offset, int32_t origin = Seek_Set) override { return inner_->Seek(offset, origin); }
  int64_t LSeek(int64_t offset, int32_t origin = Seek_Set) override { return inner_->LSeek(offset, origin); }
  int32_t SeekToBegin() override { return inner_->SeekToBegin(); }
  bool ChangeSize(int32_t newSize) override { return inner_->ChangeSize(newSize); }
  int32_t CopyFromStream(File* source, int32_t count) override { return inner_->CopyFromStream(source, count); }
  bool Close() override;

  // The file this one forwards to (a BufferedFile, a StdioFile or an UnopenedFile).
  File* GetInner() const { return inner_; }

 protected:
  ~SysFile() override;

 private:
  void SetUnopened();

  File* inner_ = nullptr;
};

}  // namespace Calyxa
