#pragma once
// The cache library's path value: a path text in its normal form ("\" as separator, runs of
// separators collapsed, no trailing separator but for a root, "x\..\" steps resolved) and its
// split into drive, folder, file name, base name and extension, made on first request.
//
// The value stays in the Windows form that scenes written on Windows carry; "\" becomes "/"
// only where a path reaches the system (the current folder, making folders). A path that
// starts with one separator (a POSIX root, "/home/x" or "\home\x") counts as absolute, beside
// the drive ("C:\") and network ("\\server") forms.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/cache/qv/qv_wstring.h"

struct qvFilePathParts;

class qvFilePath {
 public:
  qvFilePath();
  qvFilePath(const char16_t* text);  // NOLINT: paths are made from texts everywhere
  qvFilePath(const char* text, char16_t separator);
  qvFilePath(const qvString& text, char16_t separator);
  qvFilePath(const char16_t* text, char16_t separator);
  // folder and name joined by combine.
  qvFilePath(const qvFilePath& folder, const qvFilePath& name);
  qvFilePath(const char16_t* folder, const char16_t* name);
  qvFilePath(const qvFilePath& other);
  virtual ~qvFilePath();
  qvFilePath& operator=(const qvFilePath& other) { return assign(other); }

  qvFilePath& assign(const char16_t* text);
  qvFilePath& assign(const qvFilePath& other);
  // The joined, normalised path of folder and name.
  qvFilePath& combine(const qvWString& folder, const qvWString& name);

  const qvWString& text() const { return mText; }
  char16_t separatorChar() const { return mSeparator; }

  qvWString drive() const;
  qvWString folder() const;
  qvWString fileName() const;
  qvWString baseName() const;
  qvWString extension() const;
  // drive, folder, file name, base name, extension; out holds five strings.
  void allParts(qvWString out[5]) const;

  bool isAbsolute() const;
  // The process's current folder, normalised.
  bool setToCurrentFolder();
  bool makeCurrent() const;
  // Creates the folder the text names (one level).
  bool makeFolder() const;

  static qvWString normalise(const qvWString& text, char16_t separator);
  static char16_t separator() { return u'\\'; }
  static uint32_t maxLength() { return 260; }
  static qvWString join(const qvWString& a, const qvWString& b);
  static qvWString join(const qvWString& a, const qvWString& b, const qvWString& c);
  static qvWString join(const qvWString& a, const qvWString& b, const qvWString& c, const qvWString& d);

  // The part of a narrow path (converted in the locale mode), written with its terminator into
  // the caller's buffer of size bytes; false, with an empty buffer when size allows, when it
  // does not fit.
  static bool driveOf(const char* path, char* buffer, size_t size);
  static bool folderOf(const char* path, char* buffer, size_t size);
  static bool fileNameOf(const char* path, char* buffer, size_t size);
  static bool baseNameOf(const char* path, char* buffer, size_t size);
  static bool extensionOf(const char* path, char* buffer, size_t size);
  static bool joinInto(const char* a, const char* b, char* buffer, size_t size);
  static bool makeFolderOf(const char* path);

 private:
  const qvFilePathParts& parts() const;
  void textChanged();

  char16_t mSeparator;
  qvWString mText;
  mutable qvFilePathParts* mParts;
};

// A library path as the system takes it: UTF-8, with "/" for every "\".
std::string qvSystemPath(const qvWString& path);
