/*
 * Serves the viewer's movies, first as a file of a plain name in the program's folder and
 * otherwise from the built-in movie table, and supplies the read-only in-memory file that wraps a
 * built-in movie's bytes. The memory file keeps a position inside a block that is fixed at
 * construction. Readable limits every read and skip to that block and to the current length, so
 * Seek may move the position anywhere and a later read still takes no byte from outside the block.
 */
#include "viewer/viewer_file_opener.h"

#include <cstring>

#include "sdk/foundation/znx_path_utils.h"
#include "uikit/kernel/sys_file.h"
#include "viewer/built_in_movies.h"

ViewerMemoryFile::ViewerMemoryFile(const char* path, const uint8_t* data, int32_t length)
    : mPath(path ? path : ""),
      mData(data),
      mLength(length),
      mBlockSize(data && length > 0 ? length : 0),
      mValid(path != nullptr && data != nullptr && length > 0) {}

int32_t ViewerMemoryFile::Readable(int32_t count) const {
  // The length can change after construction through ChangeSize, so it is checked against the
  // block too; with a block of 100, a length of 150 and a position of 90, nothing is readable.
  if (count <= 0 || !mData || mPosition < 0 || mPosition > mBlockSize || mLength < 0 || mLength > mBlockSize) return 0;
  const int32_t left = mLength - mPosition;
  return left <= 0 ? 0 : (count < left ? count : left);
}

int32_t ViewerMemoryFile::Read(uint8_t* buffer, int32_t count) {
  const int32_t n = buffer ? Readable(count) : 0;
  if (n > 0) {
    std::memcpy(buffer, mData + mPosition, static_cast<size_t>(n));
    mPosition += n;
  }
  return n;
}

int32_t ViewerMemoryFile::SkipBytes(int32_t count) {
  const int32_t n = Readable(count);
  mPosition += n;
  return n;
}

int32_t ViewerMemoryFile::Seek(int32_t offset, int32_t origin) {
  // In 64 bits, so that no offset wraps the position around.
  int64_t position = mPosition;
  if (origin == Seek_Set) position = offset;
  else if (origin == Seek_Cur) position += offset;
  else if (origin == Seek_End) position = int64_t{mLength} - offset;
  // A result outside the 32-bit range leaves the position unchanged, and the old position is
  // returned.
  if (position >= INT32_MIN && position <= INT32_MAX) mPosition = static_cast<int32_t>(position);
  return mPosition;
}

int64_t ViewerMemoryFile::LSeek(int64_t offset, int32_t origin) {
  if (offset < INT32_MIN || offset > INT32_MAX) return mPosition;
  return Seek(static_cast<int32_t>(offset), origin);
}

ViewerFileOpener::ViewerFileOpener(const char* folder) {
  if (folder && *folder) {
    mFolder = folder;
    // With the trailing separator in place, OpenFile can join folder and name by simple
    // concatenation.
    if (mFolder.back() != '/') mFolder += '/';
  } else {
    ZnxString executable = ZnxPathUtils::GetExecutableFolder();
    // When the executable folder has no buffer, mFolder stays empty, and OpenFile then skips the
    // folder lookup.
    mFolder = executable.Buffer() ? executable.Buffer() : "";
    if (!mFolder.empty() && mFolder.back() != '/') mFolder += '/';
  }
}

bool ViewerFileOpener::IsPlainFileName(const char* name) {
  if (!name || !*name) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* c = name; *c; ++c) {
    // Separators, colons and control characters are refused, so a name such as "..\\x" or "c:x"
    // never reaches the file system.
    if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 0x20) return false;
  }
  return true;
}

Calyxa::File* ViewerFileOpener::OpenFile(const char* name, int32_t flags, int32_t mode) {
  if (!name) return nullptr;
  if (IsPlainFileName(name) && !mFolder.empty()) {
    const std::string path = mFolder + name;
    // Movies are read, never written.
    const int32_t readFlags = Calyxa::File::Open_Read | (flags & Calyxa::File::Open_Buffered);
    auto* file = new Calyxa::SysFile(path.c_str(), readFlags, mode);
    if (file && file->IsValid()) return file;
    // A file that does not open is released, and the lookup falls through to the built-in movies.
    if (file) file->Release();
  }
  const BuiltInMovie* movie = FindBuiltInMovie(name);
  if (!movie) return nullptr;
  // The size is narrowed to 32 bits, and the memory file is valid only when that length is
  // positive.
  return new ViewerMemoryFile(name, movie->Data, static_cast<int32_t>(movie->Size));
}
