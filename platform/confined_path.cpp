#include "platform/confined_path.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace vistrel::platform {

namespace {

// The path with links resolved; for a path whose end does not exist yet, the resolved existing
// part followed by the rest. False when no part of it resolves.
bool ResolveLinks(const std::string& path, std::string& out) {
  std::string head = path;
  std::string tail;
  for (;;) {
    char buffer[PATH_MAX];
    if (realpath(head.c_str(), buffer)) {
      out = buffer;
      if (!tail.empty()) {
        if (out.empty() || out.back() != '/') out += '/';
        out += tail;
      }
      return true;
    }
    // A name that is there but does not resolve is a dangling link: opening it would create its
    // target, wherever that lies.
    struct stat info;
    if (lstat(head.c_str(), &info) == 0) return false;
    const size_t slash = head.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string part = head.substr(slash + 1);
    tail = tail.empty() ? part : part + "/" + tail;
    head.resize(slash);
  }
}

bool Inside(const std::string& root, const std::string& path) {
  if (path == root) return true;
  const std::string prefix = root.back() == '/' ? root : root + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

// Splits on '/' and '\', refusing ".." parts; "." and empty parts drop out.
bool CleanParts(const std::string& path, std::string& out) {
  out.clear();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

bool ConfinedPath(const std::string& folder, const std::string& relative, std::string& out) {
  if (relative.empty() || folder.empty()) return false;
  if (relative.find('\0') != std::string::npos) return false;
  if (relative[0] == '/' || relative[0] == '\\') return false;
  if (relative.size() >= 2 && relative[1] == ':') return false;
  std::string clean;
  if (!CleanParts(relative, clean) || clean.empty()) return false;
  std::string root;
  char buffer[PATH_MAX];
  if (!realpath(folder.c_str(), buffer)) return false;
  root = buffer;
  std::string joined = root == "/" ? "/" + clean : root + "/" + clean;
  std::string resolved;
  if (!ResolveLinks(joined, resolved) || !Inside(root, resolved)) return false;
  out = resolved;
  return true;
}

bool ConfinedNativePath(const std::string& folder, const std::string& path, std::string& out) {
  if (path.empty() || path[0] != '/') return ConfinedPath(folder, path, out);
  if (path.find('\0') != std::string::npos || folder.empty()) return false;
  std::string clean;
  if (!CleanParts(path, clean)) return false;
  char buffer[PATH_MAX];
  if (!realpath(folder.c_str(), buffer)) return false;
  const std::string root = buffer;
  std::string resolved;
  if (!ResolveLinks("/" + clean, resolved) || !Inside(root, resolved)) return false;
  out = resolved;
  return true;
}

}  // namespace vistrel::platform
