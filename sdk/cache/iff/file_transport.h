#pragma once
// File transports: objects bound to one path that open, read, write and close the file, make,
// list and remove folders, copy, move and remove entries and report status, owner and group.
// LocalFileTransport is the local disk. Paths keep the library's "\" form (GetSeparator) and
// accept "/" as well; "\" becomes "/" where a path reaches the system.
//
// System failures carry strerror's text (code 14); owner and group are account names without a
// domain part. Listings hold "." and ".." as the system lists them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "sdk/cache/iff/file_status.h"
#include "sdk/cache/qv/qv_string.h"
#include "sdk/cache/qv/qv_wstring.h"

struct FileInfo {
  bool exists = false;
  bool readable = false;
  bool writable = false;
  bool isDirectory = false;
  bool isFile = false;
  bool isLink = false;
  bool spare = false;
  int64_t size = 0;
  int64_t creationTime = 0;   // seconds since 1970
  int64_t lastWriteTime = 0;
  qvString owner;
  qvString group;
  void Reset() { *this = FileInfo(); }
};

// Open flags.
enum : uint32_t { kFileText = 0x1, kFileRead = 0x4, kFileWrite = 0x8, kFileAppend = 0x10 };

class FileIOBase {
 public:
  virtual ~FileIOBase() = default;
  virtual FileStatus Read(void* buffer, size_t count, size_t* read) = 0;
  virtual FileStatus Write(const void* bytes, size_t count, size_t* written) = 0;
};

class FileTransport : public FileIOBase {
 public:
  FileStatus Read(void* buffer, size_t count, size_t* read) override = 0;
  FileStatus Write(const void* bytes, size_t count, size_t* written) override = 0;
  virtual FileStatus Open(uint32_t flags) = 0;
  virtual FileStatus SetMode(int32_t mode);
  virtual FileStatus Close() = 0;
  virtual FileStatus MakeDirectory() = 0;
  virtual FileStatus Unimplemented(int32_t argument);
  virtual FileStatus MakeDirectories();
  virtual FileStatus List(std::vector<qvWString>& names, bool fullPath) = 0;
  virtual FileStatus CopyTo(FileTransport& other);
  virtual FileStatus MoveTo(FileTransport& other);
  virtual FileStatus Remove() = 0;
  virtual bool IsDirectory() = 0;
  virtual bool IsOpen() const = 0;
  virtual qvWString GetPath() const = 0;
  virtual qvWString GetDirectory() const = 0;
  virtual qvWString GetFileName() const = 0;
  virtual char16_t GetSeparator() const = 0;
  virtual qvWString GetTransportName() const = 0;
  virtual FileStatus GetInfo(FileInfo& info) = 0;
  virtual FileStatus GetOwnerGroup(FileInfo& info);

 protected:
  // The entries of a folder copied into another folder, each removed after when moving.
  FileStatus CopyContents(FileTransport& destination, bool move);
};

class LocalFileTransport : public FileTransport {
 public:
  explicit LocalFileTransport(const char* utf8Path);
  explicit LocalFileTransport(const qvString& utf8Path);
  explicit LocalFileTransport(const qvWString& path);
  ~LocalFileTransport() override;

  FileStatus Read(void* buffer, size_t count, size_t* read) override;
  FileStatus Write(const void* bytes, size_t count, size_t* written) override;
  FileStatus Open(uint32_t flags) override;
  FileStatus Close() override;
  FileStatus MakeDirectory() override;
  FileStatus MakeDirectories() override;
  FileStatus List(std::vector<qvWString>& names, bool fullPath) override;
  FileStatus MoveTo(FileTransport& other) override;
  FileStatus Remove() override;
  bool IsDirectory() override;
  bool IsOpen() const override { return mFile != nullptr; }
  qvWString GetPath() const override { return mPath; }
  qvWString GetDirectory() const override;
  qvWString GetFileName() const override;
  char16_t GetSeparator() const override { return u'\\'; }
  qvWString GetTransportName() const override { return qvWString(u"LocalFileTransport"); }
  FileStatus GetInfo(FileInfo& info) override;
  FileStatus GetOwnerGroup(FileInfo& info) override;

 private:
  qvWString mPath;
  std::FILE* mFile = nullptr;
  bool mDirectoryKnown = false;
  bool mIsDirectory = false;
};

// A status for a failed system call: code 14 with strerror's text.
FileStatus SystemCallStatus(int error);
