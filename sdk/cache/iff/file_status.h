#pragma once
// The result of every file-object operation of the file library: a code (0 success) and an
// optional message. Standard codes carry the table's texts; -1 carries a free text; 14 carries
// the system's text for the failed call (strerror here).

#include <cstdarg>
#include <cstdint>
#include <string>

#include "sdk/cache/qv/qv_wstring.h"

class FileStatus {
 public:
  enum Code : int32_t {
    kOk = 0,
    kNotImplemented = 1,
    kFileExists = 2,
    kEndOfFile = 3,
    kIoProblem = 4,
    kNoWritePermission = 5,
    kNoReadPermission = 6,
    kNoOverwritePermission = 7,
    kFileNotOpen = 8,
    kFileOpen = 9,
    kNotADirectory = 10,
    kNotAFile = 11,
    kPathTooLong = 12,
    kDirectoryNotEmpty = 13,
    kSystemCall = 14,
    kInvalidUrl = 15,
    kPermissionDenied = 16,
    kAuthenticationFailed = 17,
    kFileDoesNotExist = 18,
    kParentOfRoot = 19,
  };

  FileStatus() = default;
  FileStatus(const FileStatus& other);
  // A standard code with its table text.
  explicit FileStatus(int32_t code);
  FileStatus(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  virtual ~FileStatus();
  FileStatus& operator=(const FileStatus& other);

  int32_t GetCode() const { return mCode; }
  bool IsOk() const { return mCode == 0; }
  // The message in the locale form; "" without one.
  const char* GetMessage() const;
  void Swap(FileStatus& other);
  bool operator==(const FileStatus& other) const;
  bool operator!=(const FileStatus& other) const { return !(*this == other); }
  // An empty or null format removes the message.
  void SetMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SetMessage(const qvWString& message);

  // The text of a standard code ("" for others).
  static const char* StandardText(int32_t code);
  // A status for the system error number: ENOENT 18, EEXIST 2, ENOTEMPTY 13, else `otherwise`.
  static FileStatus FromErrno(int error, int32_t otherwise);

 private:
  void SetFormattedMessage(const char* format, va_list arguments);

  int32_t mCode = 0;
  qvWString* mMessage = nullptr;
};
