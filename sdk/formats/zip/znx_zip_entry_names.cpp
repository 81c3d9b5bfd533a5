/*
 * Maps a zip entry name to a relative path: '/' or '\' splits it, empty and "." parts drop out,
 * and a leading separator, a drive letter or any ".." part refuses it.
 */
#include "sdk/formats/zip/znx_zip_entry_names.h"

#include <cstring>

bool ZnxZipEntryPath(const char* name, size_t length, std::string& path, bool& folder) {
  path.clear();
  folder = false;
  if (!name || length == 0 || std::memchr(name, '\0', length)) return false;
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  if (separator(name[0])) return false;
  const bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
  if (length >= 2 && letter && name[1] == ':') return false;
  size_t start = 0;
  // Going on while start equals length takes the empty part after a trailing separator, so
  // "models/" ends as "models".
  while (start <= length) {
    size_t end = start;
    while (end < length && !separator(name[end])) ++end;
    const std::string part(name + start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!path.empty()) path += '/';
      path += part;
    }
    start = end + 1;
  }
  folder = separator(name[length - 1]);
  return !path.empty();
}
