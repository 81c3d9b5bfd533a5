/*
 * Two sinks for bytes delivered as Begin, then any number of Append calls. ZnxNativeBlobHolder
 * collects the bytes in memory up to a declared total and returns them as a ZnxBlob padded with
 * zeros. ZnxNativeFileHolder streams them into a file under a folder, accepting only relative
 * names without ".." parts. Its Discard closes the file and removes what was written. Begin resets
 * each holder, so one can be reused.
 */
#include "sdk/io/native/znx_native_data_holder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/foundation/znx_path_utils.h"

namespace {

// Reserved up front at most; the rest grows with the chunks.
constexpr size_t kInitialReserve = size_t{1} << 20;

}  // namespace

// ---- blob holder -------------------------------------------------------------------------------

bool ZnxNativeBlobHolder::Begin(int32_t totalSize) {
  // A negative total is refused. Swapping with an empty vector also frees the old capacity, and
  // the reserve is capped at 1 MiB for large totals.
  if (totalSize < 0) return false;
  mTotal = totalSize;
  std::vector<unsigned char>().swap(mBytes);
  mBytes.reserve(std::min(static_cast<size_t>(totalSize), kInitialReserve));
  return true;
}

bool ZnxNativeBlobHolder::Append(const void* bytes, int32_t size) {
  if (size < 0 || (size > 0 && !bytes)) return false;
  // The stored size may never pass mTotal. With a total of 10 and 8 stored, appending 3 fails and
  // stores nothing.
  if (static_cast<int64_t>(mBytes.size()) + size > mTotal) return false;
  const auto* first = static_cast<const unsigned char*>(bytes);
  mBytes.insert(mBytes.end(), first, first + size);
  return true;
}

ZnxBlob ZnxNativeBlobHolder::GetBlob() const {
  // A zero total gives an empty blob. A short stream is zero-filled, so a total of 10 with 6 bytes
  // appended ends in 4 zeros.
  if (mTotal == 0) return ZnxBlob();
  ZnxBlob blob(mTotal);
  auto* data = static_cast<unsigned char*>(blob.GetWritableData());
  if (!data) return ZnxBlob();
  std::memset(data, 0, static_cast<size_t>(mTotal));
  if (!mBytes.empty()) std::memcpy(data, mBytes.data(), mBytes.size());
  return blob;
}

// ---- file holder -------------------------------------------------------------------------------

bool ZnxNativeFileHolder::IsSafeName(const char* fileName) {
  // "." alone, or a name ending in a separator, fails the checks below.
  if (!fileName || !*fileName) return false;
  const std::string name(fileName);
  if (name[0] == '/' || name[0] == '\\') return false;  // absolute or \\server\share
  if (name.size() >= 2 && name[1] == ':') return false;  // C:\x, C:x
  size_t start = 0;
  bool anyPart = false;
  // Splits on both separators. Empty and "." parts are allowed, but at least one real part must
  // exist, so "a/./b.txt" passes.
  while (start <= name.size()) {
    const size_t end = name.find_first_of("/\\", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") anyPart = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // A name must end in a file, not a folder.
  const char last = name.back();
  return anyPart && last != '/' && last != '\\';
}

ZnxNativeFileHolder::ZnxNativeFileHolder(const char* folder, const char* fileName) {
  // Rejected input leaves mPath empty, so Begin then fails.
  if (!folder || !*folder || !IsSafeName(fileName)) return;
  std::string name(fileName);
  std::replace(name.begin(), name.end(), '\\', '/');
  mPath = ZnxPathUtils::Bind(folder, name.c_str(), true);
}

bool ZnxNativeFileHolder::Begin(int32_t totalSize) {
  (void)totalSize;
  // The total size is unused. A file left open from an earlier Begin is closed first.
  if (mFile.IsOpen()) mFile.Close();
  if (mPath.IsEmpty()) return false;
  const ZnxString folder = ZnxPathUtils::GetFolderName(mPath.CStr());
  // Missing parent folders are created, then checked to exist.
  if (!folder.IsEmpty() && !ZnxPathUtils::Create(folder.CStr())) return false;
  if (!folder.IsEmpty() && !ZnxPathUtils::Exist(folder.CStr())) return false;
  return mFile.Open(mPath.CStr(), ZnxFile::kWrite, true);
}

bool ZnxNativeFileHolder::Append(const void* bytes, int32_t size) {
  if (!mFile.IsOpen() || size < 0 || (size > 0 && !bytes)) return false;
  // A short write counts as failure.
  return mFile.Write(bytes, static_cast<uint64_t>(size)) == static_cast<uint64_t>(size);
}

void ZnxNativeFileHolder::Discard() {
  if (!mFile.IsOpen()) return;
  mFile.Close();
  // Only an open file is removed. After Close, or after a failed Begin, nothing is deleted.
  std::remove(mPath.CStr());
}
