/*
 * Implements the blob and file holders declared in the matching header. The blob holder keeps a
 * capacity blob that grows by doubling, capped at the declared size, and trims or pads it to its
 * final size in TakeBlob. The file holder reduces a stored name to its last component, binds it to
 * the folder, and writes with POSIX calls to a file it creates exclusively. Begin must come before
 * Write on both. Discard and the destructor both close the descriptor, but only Discard removes a
 * file this holder created.
 */
#include "sdk/io/native/znx_native_data_holders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sdk/foundation/znx_path_utils.h"

namespace {
// A zeroed blob of `size` bytes holding the first `keep` bytes of `from`.
ZnxBlob Resized(const ZnxBlob& from, int64_t keep, int64_t size) {
  // Zeroing first means every byte past `keep` reads as 0. `keep` must not exceed the size of
  // `from`, or the copy would read past it; in Write it is mWritten, which never passes the
  // capacity blob.
  ZnxBlob to(static_cast<int32_t>(size));
  if (size > 0) {
    std::memset(to.GetWritableData(), 0, static_cast<size_t>(size));
    if (keep > 0) std::memcpy(to.GetWritableData(), from.GetData(), static_cast<size_t>(keep));
  }
  return to;
}
}  // namespace

bool ZnxNativeBlobHolder::Begin(int64_t size) {
  // The upper bound keeps the size within a blob's 32-bit size. Nothing is allocated here; the
  // previous blob is only dropped.
  if (size < 0 || size > INT32_MAX) return false;
  mSize = size;
  mWritten = 0;
  mBlob = ZnxBlob();
  mBegun = true;
  return true;
}

bool ZnxNativeBlobHolder::Write(const void* bytes, int64_t length) {
  // The check uses the remaining room rather than the sum mWritten + length, so a huge length
  // cannot overflow. Before any Begin, mBegun is false and every call fails.
  if (!mBegun || length < 0 || length > mSize - mWritten) return false;
  if (length == 0) return true;
  const int64_t needed = mWritten + length;
  // Capacity doubles, rises at least to what is needed and never goes past the declared size.
  // Chunks of 4, 4 and 2 with a size of 10 give capacities of 4, then 8, then 10 instead of 16.
  if (needed > mBlob.GetSize()) {
    int64_t capacity = static_cast<int64_t>(mBlob.GetSize()) * 2;
    if (capacity < needed) capacity = needed;
    if (capacity > mSize) capacity = mSize;
    mBlob = Resized(mBlob, mWritten, capacity);
  }
  std::memcpy(static_cast<char*>(mBlob.GetWritableData()) + mWritten, bytes, static_cast<size_t>(length));
  mWritten = needed;
  return true;
}

ZnxBlob ZnxNativeBlobHolder::TakeBlob() {
  int64_t size = mSize;
  // The final size is the declared size, cut to the larger of what was written and what the source
  // could hold. Declared 10, written 4 and available 100 give 10 bytes, the last six zero;
  // available 0 gives 4.
  const int64_t most = mWritten > mAvailable ? mWritten : mAvailable;
  if (size > most) size = most;
  // The capacity blob is reused when it already has the final size; otherwise the written bytes
  // are copied into a fresh blob. The holder's own blob is emptied either way.
  ZnxBlob result = mBlob.GetSize() == size ? mBlob : Resized(mBlob, mWritten, size);
  mBlob = ZnxBlob();
  return result;
}

ZnxNativeFileHolder::ZnxNativeFileHolder(const char* folder, const char* storedName)
    : mFolder(folder ? folder : "") {
  ZnxString name;
  // A missing folder, or a name PlainName rejects, leaves mPath empty, and Begin later refuses an
  // empty path.
  if (!mFolder.IsEmpty() && PlainName(storedName, &name)) {
    mPath = ZnxPathUtils::Bind(mFolder.CStr(), name.CStr());
  }
}

ZnxNativeFileHolder::~ZnxNativeFileHolder() { CloseFile(); }

bool ZnxNativeFileHolder::PlainName(const char* storedName, ZnxString* name) {
  if (!storedName) return false;
  const char* start = storedName;
  // Tracks the character after the last separator: "a\b/x.png" ends at "x.png", and "dir/" ends at
  // an empty string.
  for (const char* p = storedName; *p; ++p) {
    if (*p == '/' || *p == '\\') start = p + 1;
  }
  if (*start == '\0' || std::strcmp(start, ".") == 0 || std::strcmp(start, "..") == 0) return false;
  // A drive prefix without a separator ("C:name") names no folder of ours either.
  if (start == storedName && start[0] && start[1] == ':') start += 2;
  // "C:" alone leaves nothing after the drive prefix and is refused, while "C:x" gives "x".
  if (*start == '\0') return false;
  *name = ZnxString(start);
  return true;
}

void ZnxNativeFileHolder::CloseFile() {
  if (mDescriptor >= 0) close(mDescriptor);
  mDescriptor = -1;
}

bool ZnxNativeFileHolder::Begin(int64_t size) {
  CloseFile();
  if (size < 0 || mPath.IsEmpty()) return false;
  // Only the extraction folder itself is created; the bound path has no folder part of its own.
  if (!ZnxPathUtils::Exist(mFolder.CStr()) && !ZnxPathUtils::Create(mFolder.CStr())) return false;
  const ZnxString system = ZnxPathUtils::ToSystemPath(mPath.CStr());
  // O_EXCL makes the call fail instead of reusing an existing file, and O_NOFOLLOW makes it fail
  // when the final component is a symbolic link.
  mDescriptor = open(system.CStr(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (mDescriptor >= 0) {
    mCreated = true;
    return true;
  }
  // Any other error, including a link refused by O_NOFOLLOW, makes Begin fail.
  if (errno == EEXIST) {
    // Extracted by an earlier read, or someone else's: never overwritten.
    mKeptExisting = true;
    return true;
  }
  return false;
}

bool ZnxNativeFileHolder::Write(const void* bytes, int64_t length) {
  // A kept file takes no bytes, so every chunk reports success and the read goes on.
  if (mKeptExisting) return true;
  if (mDescriptor < 0 || length < 0) return false;
  const char* at = static_cast<const char*>(bytes);
  // write may take fewer bytes than asked. The loop resumes after a partial write and retries on
  // EINTR, and a return of 0 counts as failure so the loop cannot spin.
  while (length > 0) {
    const ssize_t n = write(mDescriptor, at, static_cast<size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    length -= n;
  }
  return true;
}

void ZnxNativeFileHolder::Discard() {
  CloseFile();
  // A file kept because it already existed is never unlinked, since mCreated stays false for it.
  if (mCreated) unlink(ZnxPathUtils::ToSystemPath(mPath.CStr()).CStr());
  mCreated = false;
}
