#pragma once
// The table of reader and writer plug-ins through which the importer and the exporter find
// file formats. Each plug-in registers callbacks; every format it announces becomes one entry,
// and an entry's id is its position in the reader or the writer list.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxExporter;
class ZnxFormatReader;
class ZnxFormatWriter;
class ZnxImporter;
class ZnxIOSettings;
class ZnxManager;
struct ZnxPluginEntry;

// Questions of the info callback.
enum : int32_t {
  eZnxPluginExtensions = 0,     // null-terminated list of extensions (sub-index 0)
  eZnxPluginDescriptions = 1,   // the parallel list of descriptions (sub-index 0)
  eZnxPluginVersions = 2,       // writers: null-terminated version names of one format
  eZnxPluginIsNative = 0xFBFB,  // pointer to a byte, non-zero for a native format, or null
};

using ZnxPluginInfoProc = void* (*)(int32_t question, int32_t subIndex);
using ZnxReaderCreateProc = ZnxFormatReader* (*)(ZnxManager* manager, ZnxImporter* importer,
                                                 int32_t subIndex, int32_t pluginId);
using ZnxWriterCreateProc = ZnxFormatWriter* (*)(ZnxManager* manager, ZnxExporter* exporter,
                                                 int32_t subIndex, int32_t pluginId);
using ZnxPluginFillProc = void (*)(ZnxIOSettings* settings, const ZnxPluginEntry* entry);

// What reader and writer entries share. Texts are copies: nothing points into a plug-in's
// own tables.
struct ZnxPluginEntry {
  ZnxPluginEntry() = default;
  virtual ~ZnxPluginEntry();
  ZnxPluginEntry(const ZnxPluginEntry&) = delete;
  ZnxPluginEntry& operator=(const ZnxPluginEntry&) = delete;

  char* mExtension = nullptr;    // null when the plug-in gave none
  char* mDescription = nullptr;  // null when the plug-in gave none
  ZnxPluginFillProc mFill = nullptr;
  int32_t mFirstId = -1;
  bool mNative = false;
  bool mBuiltIn = false;
};

struct ZnxReaderEntry : ZnxPluginEntry {
  ZnxReaderCreateProc mCreate = nullptr;
};

struct ZnxWriterEntry : ZnxPluginEntry {
  ~ZnxWriterEntry() override;
  ZnxWriterCreateProc mCreate = nullptr;
  char** mVersions = nullptr;  // null-terminated copies, or null
};

class ZnxIOPluginRegistry {
 public:
  // Registers the SDK's own formats first (off only for a registry that must start empty).
  explicit ZnxIOPluginRegistry(bool registerBuiltIns = true);
  virtual ~ZnxIOPluginRegistry();
  ZnxIOPluginRegistry(const ZnxIOPluginRegistry&) = delete;
  ZnxIOPluginRegistry& operator=(const ZnxIOPluginRegistry&) = delete;

  // Registers every format the info callback lists. firstId receives the id of the first
  // format handled (-1 for none), count the number handled. With replace, a format whose
  // extension is registered already (letter case ignored) takes that entry's id.
  void RegisterReader(ZnxReaderCreateProc create, ZnxPluginInfoProc info, int32_t* firstId,
                      int32_t* count, ZnxPluginFillProc fill = nullptr, bool replace = false);
  void RegisterWriter(ZnxWriterCreateProc create, ZnxPluginInfoProc info, int32_t* firstId,
                      int32_t* count, ZnxPluginFillProc fill = nullptr, bool replace = false);
  // Loads a library from the absolute path named and registers its "CreateReader" and
  // "GetInfoReader" ("CreateWriter", "GetInfoWriter"). A relative path, a library or folder
  // that others may write or that belongs to another user, a library that does not load or
  // one that lacks an entry point registers nothing. The registry keeps its libraries loaded
  // until it is destroyed; plug-ins they created must be gone by then.
  void RegisterReaderLibrary(const char* path, int32_t* firstId, int32_t* count,
                             bool replace = false);
  void RegisterWriterLibrary(const char* path, int32_t* firstId, int32_t* count,
                             bool replace = false);

  // Null for an id out of range or an entry without a create callback; the caller owns the
  // plug-in.
  ZnxFormatReader* CreateReaderForId(ZnxManager* manager, ZnxImporter* importer, int32_t id) const;
  ZnxFormatWriter* CreateWriterForId(ZnxManager* manager, ZnxExporter* exporter, int32_t id) const;

  // The first entry whose text equals, letter case ignored; -1 for none.
  int32_t FindReaderByExtension(const char* extension) const;
  int32_t FindWriterByExtension(const char* extension) const;
  int32_t FindReaderByDescription(const char* description) const;
  int32_t FindWriterByDescription(const char* description) const;
  // Looks up the text after the last "." of the name; id receives the result (maybe -1).
  bool FindReaderForFileName(const char* fileName, int32_t* id) const;
  bool FindWriterForFileName(const char* fileName, int32_t* id) const;

  int32_t GetReaderCount() const { return mReaders.GetCount(); }
  int32_t GetWriterCount() const { return mWriters.GetCount(); }
  const char* GetReaderExtension(int32_t id) const;
  const char* GetReaderDescription(int32_t id) const;
  const char* GetWriterExtension(int32_t id) const;
  const char* GetWriterDescription(int32_t id) const;
  const char* const* GetWriterVersions(int32_t id) const;
  const ZnxReaderEntry* GetReaderEntry(int32_t id) const { return mReaders.GetAt(id); }
  const ZnxWriterEntry* GetWriterEntry(int32_t id) const { return mWriters.GetAt(id); }

  bool IsNativeReader(int32_t id) const;
  bool IsNativeWriter(int32_t id) const;
  bool IsBuiltInReader(int32_t id) const;
  bool IsBuiltInWriter(int32_t id) const;

  int32_t GetNativeReaderId() const { return mNativeReaderId; }
  int32_t GetNativeWriterId() const { return mNativeWriterId; }
  void SetNativeReaderId(int32_t id) { mNativeReaderId = id; }
  void SetNativeWriterId(int32_t id) { mNativeWriterId = id; }
  // On while the built-in formats are registered; entries made meanwhile are built-in.
  void SetRegisteringBuiltIns(bool on) { mRegisteringBuiltIns = on; }
  bool IsRegisteringBuiltIns() const { return mRegisteringBuiltIns; }

  // Every entry's fill callback, in id order.
  void FillReaderIOSettings(ZnxIOSettings* settings) const;
  void FillWriterIOSettings(ZnxIOSettings* settings) const;

 private:
  ZnxArray<ZnxReaderEntry*> mReaders;
  ZnxArray<ZnxWriterEntry*> mWriters;
  ZnxArray<void*> mLibraries;  // every library loaded, released with the registry
  int32_t mNativeReaderId = -1;
  int32_t mNativeWriterId = -1;
  bool mRegisteringBuiltIns = false;
};
