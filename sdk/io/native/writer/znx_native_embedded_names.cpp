// Names of the files a 7.x scene file carries inside its media folder.

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"

bool ZnxEmbeddedNameLess::operator()(const ZnxString& a, const ZnxString& b) const {
  return a.CompareNoCase(b.CStr()) < 0;
}

ZnxString ZnxNativeWriterB::MakeEmbeddedFileName(const char* url, const char* mediaFolder, const char* fullPath) {
  ZnxString name = url ? url : "";
  if (!ZnxPathUtils::IsRelative(name.CStr())) {
    name = ZnxPathUtils::GetRelativeFilePath(mediaFolder ? mediaFolder : "", fullPath ? fullPath : "");
    if (!ZnxPathUtils::IsRelative(name.CStr())) return ZnxPathUtils::GetFileName(fullPath ? fullPath : "", true);
  }
  // Component by component: whatever comes before the last ".." (or is "." or empty) is
  // dropped, so the name stays inside the media folder, and "a..b.png" stays a file name.
  std::vector<std::string> parts;
  std::string part;
  const std::string text = name.CStr();
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      if (part == "..")
        parts.clear();
      else if (!part.empty() && part != ".")
        parts.push_back(part);
      part.clear();
    } else {
      part += text[i];
    }
  }
  std::string joined;
  for (const std::string& p : parts) joined += (joined.empty() ? "" : "/") + p;
  return ZnxString(joined.c_str());
}

ZnxString ZnxNativeWriterB::MakeUniqueEmbeddedName(const ZnxString& name, const ZnxEmbeddedNameSet& used) {
  if (used.find(name) == used.end()) return name;
  // No bound on the number: a folder prefix of any length is built.
  for (int64_t n = 0;; ++n) {
    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "%04lld/", static_cast<long long>(n));
    ZnxString candidate = prefix;
    candidate += name;
    if (used.find(candidate) == used.end()) return candidate;
  }
}
