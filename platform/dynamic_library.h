#pragma once
// Plug-in libraries: shared objects loaded from exactly the path the caller names. The
// library search path is never consulted, so a bare file name means the working folder.

namespace vistrel::platform {

// Null when the path is empty or the library does not load.
void* OpenLibrary(const char* path);
// Null when the library has no such symbol.
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);

}  // namespace vistrel::platform

namespace vistrel::platform {

// Whether a library file, or a folder that libraries are loaded from, may be trusted: it
// exists, belongs to the running user or to root, and is not writable by others.
bool IsTrustedLibraryLocation(const char* path);

}  // namespace vistrel::platform
