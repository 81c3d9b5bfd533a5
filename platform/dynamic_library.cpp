#include "platform/dynamic_library.h"

#include <dlfcn.h>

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

}  // namespace vistrel::platform
