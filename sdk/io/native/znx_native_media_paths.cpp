#include "sdk/io/native/znx_native_media_paths.h"

#include <cstring>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/znx_field_stream.h"

ZnxString ZnxNativeFindBesideScene(const ZnxFieldStream* stream, const char* relative) {
  if (!stream || !relative || !*relative || !ZnxPathUtils::IsRelative(relative)) return ZnxString();
  ZnxString folder = stream->GetFullPath(".");
  if (folder.IsEmpty()) return ZnxString();
  if (ZnxPathUtils::IsRelative(folder.CStr())) folder = ZnxPathUtils::Resolve(folder.CStr());
  const ZnxString candidate = ZnxPathUtils::Clean(ZnxPathUtils::Bind(folder.CStr(), relative).CStr());
  // "../" in the name may not lead out of the scene's folder.
  const size_t length = std::strlen(folder.CStr());
  if (length == 0 || std::strncmp(candidate.CStr(), folder.CStr(), length) != 0) return ZnxString();
  if (candidate.CStr()[length] != '/' && folder.CStr()[length - 1] != '/') return ZnxString();
  // Only a regular file is taken, never a folder of that name.
  if (!ZnxFileUtils::Exist(candidate.CStr()) || ZnxPathUtils::Exist(candidate.CStr())) return ZnxString();
  return candidate;
}
