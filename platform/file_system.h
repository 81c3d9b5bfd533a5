#pragma once
// The process-wide places of the file system: the running executable, the temporary folder
// and the working folder. Paths are UTF-8 as the system gives them; none is truncated.

#include <string>

namespace vistrel::platform {

// The absolute path of the running executable; false when the system does not tell.
bool ExecutablePath(std::string& path);

// $TMPDIR when it holds an absolute path, else "/tmp"; never ends with '/' unless it is "/".
std::string TempFolder();

// The current directory; false when it cannot be read (for example when it was removed).
bool WorkingFolder(std::string& path);

bool SetWorkingFolder(const char* path);

}  // namespace vistrel::platform
