#pragma once
// The front of the file library's object layer: the process-wide registry that turns a path
// into a transport (registered factories first, the local disk last), the owning FileHandle
// with its checked operations, and path queries built on them.

#include <cstdint>
#include <vector>

#include "sdk/cache/iff/file_status.h"
#include "sdk/cache/iff/file_transport.h"

class qvFilePath;

class FileTransportFactory {
 public:
  virtual ~FileTransportFactory() = default;
  // A new transport for the path (ZnxNew), or null. index is the factory's place in the
  // registry.
  virtual FileTransport* Create(const qvWString& path, int32_t index) = 0;
};

// Every path: "file:" and the rest (one "/" kept in front of an absolute rest), or the path as
// it is.
class LocalFileTransportFactory : public FileTransportFactory {
 public:
  FileTransport* Create(const qvWString& path, int32_t index) override;
};

class FileHandle;

class FileSystem {
 public:
  static FileSystem& Instance();
  virtual ~FileSystem();

  FileHandle* NewFileHandle(const qvWString& path);
  FileHandle* NewFileHandle(const qvString& utf8Path);
  FileHandle* NewFileHandle(const char* utf8Path);
  FileTransport* CreateTransport(const qvWString& path);
  FileTransport* CreateTransport(const qvString& utf8Path);
  FileTransport* CreateTransport(const char* utf8Path);
  // The registry keeps the factory (not owned) for the rest of the process.
  void RegisterFactory(FileTransportFactory* factory);

 private:
  FileSystem() = default;
  std::vector<FileTransportFactory*> mFactories;
  LocalFileTransportFactory mDefault;
};

class FileHandle : public FileIOBase {
 public:
  explicit FileHandle(const qvWString& path);
  // Takes the transport (ZnxNew).
  explicit FileHandle(FileTransport* transport);
  ~FileHandle() override;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  FileStatus Read(void* buffer, size_t count, size_t* read) override;
  FileStatus Write(const void* bytes, size_t count, size_t* written) override;
  FileStatus Open(uint32_t flags);
  FileStatus SetMode(int32_t mode);
  FileStatus Close();
  FileStatus MakeDirectory();
  FileStatus Unimplemented(int32_t argument);
  FileStatus MakeDirectories();
  // 10 when the handle names no folder (the names left as they were).
  FileStatus List(std::vector<qvWString>& names, bool fullPath);
  FileStatus CopyTo(FileHandle& other);
  FileStatus MoveTo(FileHandle& other);
  // A folder goes with its contents unless flag 0x40 asks for the folder alone. Links are
  // removed, never followed.
  FileStatus Remove(uint32_t flags);
  FileStatus GetInfo(FileInfo& info, bool withOwnerGroup);

  bool IsValid() const { return mTransport != nullptr; }
  bool IsDirectory();
  bool IsOpen() const;
  qvWString GetPath() const;
  qvWString GetDirectory() const;
  qvWString GetFileName() const;
  char16_t GetSeparator() const;
  qvWString GetTransportName() const;
  FileTransport* GetTransport() const { return mTransport; }

 private:
  FileStatus RemoveRecursively();
  FileTransport* mTransport;
};

// Path queries; narrow paths are UTF-8.
FileStatus FileQueryInfo(const qvWString& path, FileInfo& info);
FileStatus FileQueryInfo(const char* path, FileInfo& info);
bool FileExists(const qvWString& path);
bool FileExists(const char* path);
bool FileIsWritable(const qvWString& path);
bool FileIsWritable(const char* path);
// The bytes read, or -1 (also for a file shorter than count).
int64_t FileReadHead(const qvWString& path, void* buffer, int64_t count);
int64_t FileReadHead(const char* path, void* buffer, int64_t count);
// True when the copy failed; false when it succeeded or no handle was made.
bool FileCopy(const qvWString& from, const qvWString& to);
bool FileCopy(const char* from, const char* to);
// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, in any case and with any extension.
bool FileIsDeviceName(const qvFilePath& path);
