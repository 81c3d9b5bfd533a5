/*
 * Backs a stream with a temporary file. Open creates the file in the temp folder and wraps its
 * descriptor in a FILE for both reading and writing, and the I/O calls act only while the stream
 * is open. Close drops the FILE but keeps the file, while Discard also deletes it. GetState gives
 * 1 while open, 2 after Discard and 0 otherwise.
 */
#include "sdk/object/znx_temp_file_stream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"

int32_t ZnxTempFileStream::GetState() {
  if (mOpen) return 1;
  return mEmptied ? 2 : 0;
}

bool ZnxTempFileStream::Open(void* /*data*/) {
  if (mOpen) return true;
  const ZnxString folder = ZnxPathUtils::GetTempFolder();
  if (folder.IsEmpty()) return false;
  // Created exclusively with mode 0600 and opened through the descriptor mkstemp returns, so
  // no other user can read the content or swap the file between creation and opening.
  ZnxString path = folder;
  // Adds a separator when the folder has no trailing slash.
  if (path.CStr()[path.Size() - 1] != '/') path += "/";
  path += "tolpXXXXXX";
  // mkostemp replaces the trailing X's in place, hence the writable buffer. O_CLOEXEC keeps the
  // descriptor out of programs started through exec.
  const int fd = mkostemp(path.Buffer(), O_CLOEXEC);
  if (fd < 0) return false;
  mFile = fdopen(fd, "w+b");
  // The file already exists at this point, so a failed fdopen closes the descriptor and unlinks
  // the path.
  if (!mFile) {
    close(fd);
    unlink(path.CStr());
    return false;
  }
  mPath = path;
  mOpen = true;
  mEmptied = false;
  return true;
}

bool ZnxTempFileStream::Close() {
  if (mOpen && mFile) std::fclose(mFile);
  mFile = nullptr;
  mOpen = false;
  return true;
}

bool ZnxTempFileStream::Discard() {
  if (!Close()) return false;
  // Close reports true in every case, so Discard always goes on to delete.
  if (!mPath.IsEmpty()) ZnxFileUtils::Delete(mPath.CStr());
  mPath = "";
  mEmptied = true;
  return true;
}

int32_t ZnxTempFileStream::Write(const void* buffer, int32_t size) {
  if (!mOpen || !buffer || size <= 0) return 0;
  return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), mFile));
}

int32_t ZnxTempFileStream::Read(void* buffer, int32_t size) {
  if (!mOpen || !buffer || size <= 0) return 0;
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), mFile));
}

void ZnxTempFileStream::Seek(const int64_t* offset, const int32_t* origin) {
  if (!mOpen || !offset || !origin) return;
  int whence;
  switch (*origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return;
  }
  fseeko(mFile, static_cast<off_t>(*offset), whence);
}

int64_t ZnxTempFileStream::GetPosition() {
  return mOpen ? static_cast<int64_t>(ftello(mFile)) : -1;
}

void ZnxTempFileStream::SetPosition(int64_t position) {
  if (mOpen) fseeko(mFile, static_cast<off_t>(position), SEEK_SET);
}

bool ZnxTempFileStream::Flush() { return mOpen && std::fflush(mFile) == 0; }

// Measures the size by seeking to the end and back: at position 10 in a 100-byte file, it returns
// 100 and leaves the position at 10.
int64_t ZnxTempFileStream::GetSize() {
  if (!mOpen) return 0;
  const off_t here = ftello(mFile);
  if (fseeko(mFile, 0, SEEK_END) != 0) return 0;
  const off_t size = ftello(mFile);
  fseeko(mFile, here, SEEK_SET);
  return size < 0 ? 0 : static_cast<int64_t>(size);
}
