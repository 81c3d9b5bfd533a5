#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace vistrel::platform {

void* OpenLibrary(const char* path) {
  if (!path || !*path) return nullptr;
  // dlopen searches the library path for names without a slash; make the name a path.
  std::string name = std::strchr(path, '/') ? std::string(path) : "./" + std::string(path);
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
