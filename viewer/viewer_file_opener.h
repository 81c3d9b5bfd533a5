#pragma once
// How the viewer's movie loader finds the interface movies: a file of the requested name in the
// program's folder first (so that a movie can be replaced without rebuilding), then the movies
// the program carries. ViewerMemoryFile is the read-only file over a carried movie's bytes (and
// over the bytes of a texture the kit's image readers decode).
#include <cstdint>
#include <string>

#include "uikit/kernel/file.h"
#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/kit_string.h"

class ViewerMemoryFile : public Calyxa::File {
 public:
  // Valid when a path, the bytes and a positive length are all given. The bytes must outlive
  // the file.
  ViewerMemoryFile(const char* path, const uint8_t* data, int32_t length);

  const char* GetFilePath() override { return mPath.ToCStr(); }
  bool IsValid() override { return mValid; }
  bool IsWritable() override { return false; }
  int32_t Tell() override { return mPosition; }
  int64_t LTell() override { return mPosition; }
  int32_t GetLength() override { return mLength; }
  int64_t LGetLength() override { return mLength; }
  int32_t GetErrorCode() override { return 0; }
  int32_t Write(const uint8_t*, int32_t) override { return 0; }
  // At most the bytes between the position and the end, never outside the block given.
  int32_t Read(uint8_t* buffer, int32_t count) override;
  int32_t SkipBytes(int32_t count) override;
  int32_t BytesAvailable() override { return mLength - mPosition; }
  bool Flush() override { return true; }
  // Origin 0 from the start, 1 from the position, 2 back from the end; the new position.
  int32_t Seek(int32_t offset, int32_t origin = Seek_Set) override;
  int64_t LSeek(int64_t offset, int32_t origin = Seek_Set) override;
  bool ChangeSize(int32_t newSize) override {
    mLength = newSize;
    return true;
  }
  int32_t CopyFromStream(File*, int32_t) override { return 0; }
  bool Close() override {
    mValid = false;
    return false;
  }

 private:
  // The bytes a read or skip of `count` may take: none when the position or the length lies
  // outside the block.
  int32_t Readable(int32_t count) const;

  Calyxa::String mPath;
  const uint8_t* mData;
  int32_t mLength;
  int32_t mPosition = 0;
  int32_t mBlockSize;
  bool mValid;
};

class ViewerFileOpener : public Calyxa::FileOpener {
 public:
  // `folder` (with its trailing separator) stands for the program's folder; empty: the folder
  // of the running program.
  explicit ViewerFileOpener(const char* folder = nullptr);

  // The file of that name in the program's folder when it opens, else the carried movie of
  // exactly that name, else null. Only a plain file name is looked up in the folder: a name
  // with a folder part, or "." and "..", never reaches the file system, since the movies found
  // there run their scripts in the viewer.
  Calyxa::File* OpenFile(const char* name, int32_t flags, int32_t mode) override;

  // Whether the name may be looked up in the program's folder.
  static bool IsPlainFileName(const char* name);

 private:
  std::string mFolder;
};
