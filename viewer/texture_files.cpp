/*
 * Resolves a texture path by trying up to six candidate paths in a fixed order, and reads a file
 * whole into a ZnxMalloc block. Both go through IsRegularFile, which checks the path with the
 * platform's stat.
 */
#include "viewer/texture_files.h"

#include <sys/stat.h>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_string.h"

namespace {

// Scene files name texture paths; only regular local files are taken, never folders, devices
// or network paths.
bool IsRegularFile(const ZnxString& path) {
  // A foreign path fails here, so resolution moves on to the candidates built from the file part.
  if (path.IsEmpty() || ZnxPathUtils::IsForeign(path.Buffer())) return false;
  ZnxString system = ZnxPathUtils::ToSystemPath(path.Buffer());
  if (system.IsEmpty()) return false;
  struct stat info;
  return stat(system.Buffer(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool ResolveTextureFile(ZnxString& result, const char* fileName, const char* relativeFileName) {
  const char* file = fileName ? fileName : "";
  const char* relative = relativeFileName ? relativeFileName : "";
  ZnxString filePart = ZnxPathUtils::GetFileName(file, true);
  ZnxString working = ZnxPathUtils::GetWorkingFolder();
  ZnxString temp = ZnxPathUtils::GetTempFolder();
  // Candidates that cannot be formed are empty strings, which IsRegularFile rejects.
  const ZnxString candidates[] = {
      ZnxString(file),
      ZnxString(relative),
      filePart.IsEmpty() ? ZnxString() : ZnxPathUtils::Bind(working.Buffer(), filePart.Buffer(), true),
      *relative ? ZnxPathUtils::Bind(working.Buffer(), relative, true) : ZnxString(),
      filePart.IsEmpty() ? ZnxString() : ZnxPathUtils::Bind(temp.Buffer(), filePart.Buffer(), true),
      *relative ? ZnxPathUtils::Bind(temp.Buffer(), relative, true) : ZnxString(),
  };
  for (const ZnxString& candidate : candidates) {
    if (IsRegularFile(candidate)) {
      // The result is assigned only on success.
      result = candidate;
      return true;
    }
  }
  return false;
}

int32_t ReadWholeFile(void** buffer, uint64_t* size, const char* path) {
  if (!buffer || !size || !path) return kReadFailed;
  ZnxString name(path);
  if (!IsRegularFile(name)) return kReadFailed;
  ZnxFile file;
  if (!file.Open(path, ZnxFile::kRead, true)) return kReadFailed;
  int64_t length = file.GetSize();
  // Empty files fail as well as files above the 1 GiB cap.
  if (length <= 0 || static_cast<uint64_t>(length) > kMaxWholeFileBytes) {
    file.Close();
    return kReadFailed;
  }
  void* block = ZnxMalloc(static_cast<size_t>(length));
  if (!block) {
    file.Close();
    return kReadOutOfMemory;
  }
  // A short read frees the block, so the caller never receives a partial buffer.
  uint64_t read = file.Read(block, static_cast<uint64_t>(length));
  file.Close();
  if (read != static_cast<uint64_t>(length)) {
    ZnxFree(block);
    return kReadFailed;
  }
  *buffer = block;
  *size = static_cast<uint64_t>(length);
  return kReadOk;
}
