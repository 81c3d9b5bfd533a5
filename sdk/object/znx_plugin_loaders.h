#pragma once
// The two plug-in containers the manager makes on request: one loads every library with an
// extension from a folder, the other one library file. Libraries come only from the absolute
// path the caller names, and only when that folder or file belongs to the user (or root) and
// cannot be written by others; anything else is skipped like a library that does not load.

#include "sdk/object/znx_plugin.h"

class ZnxPluginDirectoryLoader : public ZnxPluginContainer {
 public:
  // The extension is compared byte for byte, without its dot.
  ZnxPluginDirectoryLoader(const char* folder, const char* extension);
  ~ZnxPluginDirectoryLoader() override;

  // True when at least one library registered.
  bool Load(const ZnxPluginData& data) override;
  // Unregisters and unloads every library in load order.
  void Unload(const ZnxPluginData& data) override;

  const ZnxString& GetFolder() const { return mFolder; }
  const ZnxString& GetExtension() const { return mExtension; }
  int32_t GetModuleCount() const { return mModules.GetCount(); }

 private:
  ZnxString mFolder;
  ZnxString mExtension;
  ZnxArray<ZnxModuleHandle> mModules;
};

class ZnxPluginFileLoader : public ZnxPluginContainer {
 public:
  explicit ZnxPluginFileLoader(const char* path);
  ~ZnxPluginFileLoader() override;

  // False at once when a library is loaded already; true when the library registered.
  bool Load(const ZnxPluginData& data) override;
  void Unload(const ZnxPluginData& data) override;

  const ZnxString& GetPath() const { return mPath; }
  ZnxModuleHandle GetModuleHandle() const { return mModule; }

 private:
  ZnxString mPath;
  ZnxModuleHandle mModule = nullptr;
};
