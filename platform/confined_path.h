#pragma once
// Paths that scripts name, kept inside one folder: a script may name files below the folder of
// its movie and nowhere else, whatever "..", absolute paths or symbolic links it tries.

#include <string>

namespace vistrel::platform {

// Joins `relative` (with '/' or '\' as separators) to `folder` and gives the native path in
// `out` when the result stays inside the folder once every symbolic link is resolved. Refused
// (false): an empty or absolute relative path (a leading '/' or '\', a drive letter such as
// "C:"), a ".." part, a NUL byte, a folder that does not exist, and a path whose existing part
// leads out of the folder through a link. The file itself need not exist; the path names the
// file inside the folder, so a later link swapped in by another process is not guarded against.
bool ConfinedPath(const std::string& folder, const std::string& relative, std::string& out);

// The same for a path that may be absolute: accepted when, with links resolved, it lies inside
// the folder (or is the folder itself).
bool ConfinedNativePath(const std::string& folder, const std::string& path, std::string& out);

}  // namespace vistrel::platform
