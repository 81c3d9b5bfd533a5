#pragma once
// Destinations of the binary content of a native file (a "Blob" property value, the "Content"
// of an embedded file): a total byte count, then chunks. The reader hands the bytes over
// without knowing where they go.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_string.h"

class ZnxNativeDataHolder {
 public:
  virtual ~ZnxNativeDataHolder() = default;
  // Prepares to receive that many bytes; false when the holder cannot take them.
  virtual bool Begin(int32_t totalSize) = 0;
  // The next chunk; false when it cannot be taken.
  virtual bool Append(const void* bytes, int32_t size) = 0;
};

// Collects the bytes in memory. Memory grows with the bytes that really arrive, not with the
// announced total, so a damaged total cannot make it allocate gigabytes up front.
class ZnxNativeBlobHolder : public ZnxNativeDataHolder {
 public:
  // False for a negative size. The blob then has exactly that size, zero where nothing has
  // arrived yet.
  bool Begin(int32_t totalSize) override;
  // False (nothing copied) when the chunk would go past the announced total.
  bool Append(const void* bytes, int32_t size) override;

  ZnxBlob GetBlob() const;
  int32_t GetWritten() const { return static_cast<int32_t>(mBytes.size()); }
  int32_t GetTotalSize() const { return mTotal; }

 private:
  std::vector<unsigned char> mBytes;
  int32_t mTotal = 0;
};

// Writes the bytes to a file under a folder the caller chooses. The file name comes from the
// scene file and never chooses where we write: absolute, drive-letter, network and ".." names
// are refused, and '\' counts as a separator.
class ZnxNativeFileHolder : public ZnxNativeDataHolder {
 public:
  ZnxNativeFileHolder(const char* folder, const char* fileName);

  // Whether a name taken from a file may name a file under the extraction folder.
  static bool IsSafeName(const char* fileName);

  // Creates the missing folders of the path and opens the file for writing; false for a
  // refused name or when the folder or the file cannot be made. The size is not used.
  bool Begin(int32_t totalSize) override;
  // False when the file is not open or not every byte was written.
  bool Append(const void* bytes, int32_t size) override;
  // Closes the file and deletes what was written (a read that failed).
  void Discard();

  // Empty for a refused name.
  const char* GetPath() const { return mPath.CStr(); }
  bool IsOpen() const { return mFile.IsOpen(); }

 private:
  ZnxString mPath;
  ZnxFile mFile;
};
