#pragma once
// Where the raw "BinaryData" chunks of a native file go: into a blob (a "Blob" property) or
// into a file of the media folder (an embedded file).

#include <cstdint>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_string.h"

class ZnxNativeDataHolder {
 public:
  virtual ~ZnxNativeDataHolder() = default;
  // Prepares for `size` bytes in all.
  virtual bool Begin(int64_t size) = 0;
  virtual bool Write(const void* bytes, int64_t length) = 0;
};

class ZnxNativeBlobHolder : public ZnxNativeDataHolder {
 public:
  // `available` is how many bytes the source can hold at most (its file size; 0 when unknown).
  // Memory grows with the bytes that arrive; the declared size is only a promise of the file.
  explicit ZnxNativeBlobHolder(int64_t available) : mAvailable(available) {}
  bool Begin(int64_t size) override;
  // Fails when the bytes would pass the size.
  bool Write(const void* bytes, int64_t length) override;
  // The bytes written, followed by zeros up to the declared size; the zeros go no further than
  // the source could have held, so a forged size never allocates beyond the file.
  ZnxBlob TakeBlob();
  int64_t GetWritten() const { return mWritten; }

 private:
  int64_t mAvailable;
  int64_t mSize = 0;
  int64_t mWritten = 0;
  ZnxBlob mBlob;  // capacity; the first mWritten bytes are data
  bool mBegun = false;
};

// Writes one embedded file into a folder, under the plain file name only: a name with a folder
// part loses it, and "", "." and ".." are refused. The file is created exclusively, never
// through a link; a file that exists already is kept as it is and the bytes are dropped.
class ZnxNativeFileHolder : public ZnxNativeDataHolder {
 public:
  ZnxNativeFileHolder(const char* folder, const char* storedName);
  ~ZnxNativeFileHolder() override;
  ZnxNativeFileHolder(const ZnxNativeFileHolder&) = delete;
  ZnxNativeFileHolder& operator=(const ZnxNativeFileHolder&) = delete;

  bool Begin(int64_t size) override;
  bool Write(const void* bytes, int64_t length) override;
  // Closes, and removes the file when this holder created it.
  void Discard();
  // The path written to (or kept); empty when the name was refused.
  const ZnxString& GetPath() const { return mPath; }
  bool Created() const { return mCreated; }

  // The last path component of a stored name ('/' and '\' both separate); false when nothing
  // usable remains.
  static bool PlainName(const char* storedName, ZnxString* name);

 private:
  void CloseFile();

  ZnxString mFolder;
  ZnxString mPath;
  int mDescriptor = -1;
  bool mCreated = false;
  bool mKeptExisting = false;
};
