/*
 * Implements the two plug-in containers over the platform's dynamic-library calls. Each Load takes
 * the caller's path only when it is absolute and accepted by platform::IsTrustedLibraryLocation.
 * It then opens the library and calls its registration entry with the container, so the library
 * registers its plug-ins. Unload calls each library's unregistration entry, when it has one, and
 * then closes the library. The directory loader keeps every handle it registered from; the file
 * loader keeps just one.
 */
#include "sdk/object/znx_plugin_loaders.h"

#include "platform/dynamic_library.h"
#include "sdk/foundation/znx_folder_iterator.h"
#include "sdk/foundation/znx_path_utils.h"

namespace {

namespace platform = vistrel::platform;

// The system path of a trusted, absolute location; empty for anything else.
ZnxString TrustedSystemPath(const char* path) {
  // Null and relative paths are refused before any conversion.
  if (!path || ZnxPathUtils::IsRelative(path)) return ZnxString();
  ZnxString system = ZnxPathUtils::ToSystemPath(path);
  if (system.IsEmpty() || !platform::IsTrustedLibraryLocation(system.CStr())) return ZnxString();
  return system;
}

ZnxPluginEntryPoint FindEntry(ZnxModuleHandle module, const char* name) {
  return reinterpret_cast<ZnxPluginEntryPoint>(platform::LibrarySymbol(module, name));
}

void UnregisterAndClose(ZnxModuleHandle module, ZnxPluginContainer* container) {
  // The unregistration entry is optional; the library is closed whether or not it has one.
  if (ZnxPluginEntryPoint unregister = FindEntry(module, kZnxPluginUnregistrationEntry)) {
    unregister(container, module);
  }
  platform::CloseLibrary(module);
}

}  // namespace

// ---- folder --------------------------------------------------------------------------------

ZnxPluginDirectoryLoader::ZnxPluginDirectoryLoader(const char* folder, const char* extension)
    : mFolder(folder ? folder : ""), mExtension(extension ? extension : "") {}

// Called here because, by the time the base destructor runs, this class's Unload override is no
// longer reached, and the libraries would stay open.
ZnxPluginDirectoryLoader::~ZnxPluginDirectoryLoader() { TerminateAndUnload(); }

bool ZnxPluginDirectoryLoader::Load(const ZnxPluginData& data) {
  const ZnxString folder = TrustedSystemPath(mFolder.CStr());
  // An untrusted or missing folder loads nothing and returns false.
  if (folder.IsEmpty() || !ZnxPathUtils::Exist(folder.CStr())) return false;
  bool registered = false;
  ZnxFolderIterator entries;
  // "*" as its own part: characters of the folder's name never act as a pattern.
  const ZnxString pattern = ZnxPathUtils::Bind(folder.CStr(), "*");
  for (bool more = entries.First(pattern.CStr()); more; more = entries.Next()) {
    // Folders, and names whose extension does not match exactly, are skipped; with extension "so",
    // files named c.SO or d.so.txt are not opened.
    if (entries.IsFolder() || mExtension.Compare(entries.GetExtension()) != 0) continue;
    const ZnxString path = folder + "/" + entries.GetName();
    // Each file is checked as well as its folder.
    if (!platform::IsTrustedLibraryLocation(path.CStr())) continue;
    ZnxModuleHandle module = platform::OpenLibrary(path.CStr());
    if (!module) continue;
    ZnxPluginEntryPoint registration = FindEntry(module, kZnxPluginRegistrationEntry);
    if (!registration) {
      // Not a plug-in library: nothing would ever unload it again.
      platform::CloseLibrary(module);
      continue;
    }
    registration(data.mContainer, module);
    // Only libraries that registered are kept, and Unload visits them in this order.
    mModules.Add(module);
    registered = true;
  }
  return registered;
}

void ZnxPluginDirectoryLoader::Unload(const ZnxPluginData& data) {
  for (ZnxModuleHandle module : mModules) UnregisterAndClose(module, data.mContainer);
  mModules.Clear();
}

// ---- file ----------------------------------------------------------------------------------

ZnxPluginFileLoader::ZnxPluginFileLoader(const char* path) : mPath(path ? path : "") {}

ZnxPluginFileLoader::~ZnxPluginFileLoader() { TerminateAndUnload(); }

bool ZnxPluginFileLoader::Load(const ZnxPluginData& data) {
  // A loaded library makes further loads fail until Unload clears mModule.
  if (mModule) return false;
  const ZnxString path = TrustedSystemPath(mPath.CStr());
  if (path.IsEmpty()) return false;
  // The folder too: whoever may write there may swap the library.
  const ZnxString folder = ZnxPathUtils::GetFolderName(path.CStr());
  // A file directly in the root has an empty folder name, so the root itself is checked.
  if (!platform::IsTrustedLibraryLocation(folder.IsEmpty() ? "/" : folder.CStr())) return false;
  mModule = platform::OpenLibrary(path.CStr());
  if (!mModule) return false;
  ZnxPluginEntryPoint registration = FindEntry(mModule, kZnxPluginRegistrationEntry);
  // mModule stays set here, so a later Load returns false and Unload still closes this library.
  if (!registration) return false;
  registration(data.mContainer, mModule);
  return true;
}

void ZnxPluginFileLoader::Unload(const ZnxPluginData& data) {
  if (!mModule) return;
  UnregisterAndClose(mModule, data.mContainer);
  // Clearing the handle lets Load open the file again.
  mModule = nullptr;
}
