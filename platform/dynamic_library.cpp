#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_system.h"

namespace vistrel::platform {

void* OpenLibrary(const char* path) {
  if (!path || !*path) return nullptr;
  // dlopen searches the library path for names without a slash, and it hands back a library
  // loaded earlier under the same relative name even after the working folder changed. An
  // absolute name avoids both.
  std::string name(path);
  if (name[0] != '/') {
    std::string folder;
    if (!WorkingFolder(folder)) return nullptr;
    name = folder + "/" + name;
  }
  return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void CloseLibrary(void* library) {
  if (library) dlclose(library);
}

bool IsTrustedLibraryLocation(const char* path) {
  struct stat st;
  if (!path || !*path || stat(path, &st) != 0) return false;
  if (st.st_uid != geteuid() && st.st_uid != 0) return false;
  return (st.st_mode & S_IWOTH) == 0;
}

}  // namespace vistrel::platform
