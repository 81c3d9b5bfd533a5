#pragma once
// Whether a path names a file that can be read, asked before a reader is handed the path: a
// reader that fails to open it reports a failure of its own kind ("Unexpected file type", "File
// not opened"), which hides what the file system said.

#include <string>

namespace vistrel::platform {

// True when the path names a regular file that this process can open for reading. When not,
// `reason` holds why, in the system's own words ("No such file or directory", "Permission
// denied", "Is a directory", "Not a directory"), or "Not a regular file" for a device, a pipe or
// a socket, which a reader would wait on or read without end.
bool CanReadRegularFile(const char* path, std::string& reason);

}  // namespace vistrel::platform
