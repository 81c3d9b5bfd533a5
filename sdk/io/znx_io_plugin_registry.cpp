/*
 * Keeps the reader and writer format lists that importers and exporters choose from. Each
 * registration asks a plug-in's info callback for its extensions, descriptions, native flags and,
 * for writers, version lists. It appends one entry per extension, and that entry's id is its index
 * in the list; with replace, an entry with the same extension is overwritten in place. Lookups by
 * extension or description ignore case and return the first match. Library plug-ins keep their
 * library open in mLibraries until the registry is destroyed, after every entry that points into
 * it.
 */
#include "sdk/io/znx_io_plugin_registry.h"

#include <type_traits>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_builtin_io_plugins.h"
#include "platform/dynamic_library.h"

namespace {

// A plug-in's lists end with a null; this bounds a list that never does.
constexpr int32_t kMostFormats = 4096;

// Copies a null-terminated list of strings into ZnxCalloc'd memory. The zeroed extra slot means
// the copy always ends with a null, even when the source was cut at kMostFormats. Null in gives
// null out.
char** CopyList(const char* const* list) {
  if (!list) return nullptr;
  int32_t n = 0;
  while (n < kMostFormats && list[n]) ++n;
  char** copy = static_cast<char**>(ZnxCalloc(static_cast<size_t>(n) + 1, sizeof(char*)));
  for (int32_t i = 0; i < n; ++i) copy[i] = ZnxStrDup(list[i]);
  return copy;
}

// Frees what CopyList made: each string up to the null, then the array itself.
void FreeList(char** list) {
  if (!list) return;
  for (char** p = list; *p; ++p) ZnxFree(*p);
  ZnxFree(list);
}

// Returns the index of the first entry whose chosen text field equals text, ignoring case. Entries
// with a null field are skipped; a null text or no match gives -1.
template <typename Entry>
int32_t FindByText(const ZnxArray<Entry*>& list, const char* text, char* ZnxPluginEntry::*field) {
  if (!text) return -1;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const char* candidate = list[i]->*field;
    if (candidate && ZnxStricmp(candidate, text) == 0) return i;
  }
  return -1;
}

// Matches on the text after the last dot, lowered. A name without a dot returns false and leaves
// *id untouched, while a dot with no match writes -1 into *id. For /folder.tnx/scene the extension
// is tnx/scene.
template <typename Entry>
bool FindForFileName(const ZnxArray<Entry*>& list, const char* fileName, int32_t* id) {
  if (!fileName) return false;
  const char* dot = nullptr;
  for (const char* p = fileName; *p; ++p)
    if (*p == '.') dot = p;
  if (!dot) return false;
  ZnxString extension = ZnxString(dot + 1).Lower();
  int32_t found = FindByText(list, extension.CStr(), &ZnxPluginEntry::mExtension);
  if (id) *id = found;
  return found != -1;
}

// Every entry from one call records mFirstId, the list size before the call, and the factory later
// receives id minus mFirstId. Example: two formats registered while three readers exist get ids 3
// and 4, and creating the second passes 1 and 4. firstId reports the first entry placed and count
// how many were placed; without info they stay -1 and 0.
template <typename Entry, typename Create>
void RegisterFormats(ZnxArray<Entry*>& list, bool builtIn, Create create, ZnxPluginInfoProc info,
                     int32_t* firstIdOut, int32_t* countOut, ZnxPluginFillProc fill, bool replace) {
  int32_t firstId = -1, count = 0;
  if (info) {
    auto* extensions = static_cast<const char* const*>(info(eZnxPluginExtensions, 0));
    auto* descriptions = static_cast<const char* const*>(info(eZnxPluginDescriptions, 0));
    const int32_t registrationFirst = list.GetCount();
    for (int32_t i = 0; extensions && i < kMostFormats && extensions[i]; ++i) {
      Entry* entry = ZnxNew<Entry>();
      entry->mExtension = ZnxStrDup(extensions[i]);
      const char* description = descriptions ? descriptions[i] : nullptr;
      // The description list may be shorter: past its end, formats have none.
      if (!description) descriptions = nullptr;
      entry->mDescription = description ? ZnxStrDup(description) : nullptr;
      entry->mCreate = create;
      entry->mFill = fill;
      entry->mFirstId = registrationFirst;
      // Only writer entries carry a version list, which is asked for per format index.
      if constexpr (std::is_same_v<Entry, ZnxWriterEntry>)
        entry->mVersions = CopyList(static_cast<const char* const*>(info(eZnxPluginVersions, i)));
      // A null answer leaves the native flag as the entry was built.
      if (auto* native = static_cast<const uint8_t*>(info(eZnxPluginIsNative, i)))
        entry->mNative = *native != 0;
      entry->mBuiltIn = builtIn;

      // With replace, the old entry with the same extension is deleted and its id reused, so ids
      // already handed out still name that extension.
      int32_t id = replace ? FindByText(list, entry->mExtension, &ZnxPluginEntry::mExtension) : -1;
      if (id >= 0) {
        ZnxDelete(list[id]);
        list[id] = entry;
      } else {
        id = list.Add(entry);
        // If the list cannot grow, the new entry is freed and the remaining formats are dropped;
        // count covers only the entries placed.
        if (id < 0) {
          ZnxDelete(entry);
          break;
        }
      }
      if (firstId == -1) firstId = id;
      ++count;
    }
  }
  if (firstIdOut) *firstIdOut = firstId;
  if (countOut) *countOut = count;
}

// Bounds-checked lookup: a negative or too-large id gives null, which every getter below turns
// into null or false.
template <typename Entry>
const Entry* At(const ZnxArray<Entry*>& list, int32_t id) {
  return id >= 0 && id < list.GetCount() ? list[id] : nullptr;
}

// Loads the library and finds both entry points; null (library closed) when either is missing.
// Only an absolute path is loaded, and only when the library and its folder belong to the user
// or to root and nobody else may write them: whoever may write there may swap the code run.
void* OpenPlugin(const char* path, const char* createName, const char* infoName, void** create,
                 void** info) {
  if (!path || !*path || ZnxPathUtils::IsRelative(path)) return nullptr;
  const ZnxString system = ZnxPathUtils::ToSystemPath(path);
  if (system.IsEmpty() || !vistrel::platform::IsTrustedLibraryLocation(system.CStr())) return nullptr;
  const ZnxString folder = ZnxPathUtils::GetFolderName(system.CStr());
  if (!vistrel::platform::IsTrustedLibraryLocation(folder.IsEmpty() ? "/" : folder.CStr()))
    return nullptr;
  // The library is closed again when either entry point is missing, so a plug-in with only one of
  // them is never kept.
  void* library = vistrel::platform::OpenLibrary(system.CStr());
  if (!library) return nullptr;
  *create = vistrel::platform::LibrarySymbol(library, createName);
  *info = vistrel::platform::LibrarySymbol(library, infoName);
  if (!*create || !*info) {
    vistrel::platform::CloseLibrary(library);
    return nullptr;
  }
  return library;
}

}  // namespace

ZnxPluginEntry::~ZnxPluginEntry() {
  ZnxFree(mExtension);
  ZnxFree(mDescription);
}

ZnxWriterEntry::~ZnxWriterEntry() { FreeList(mVersions); }

ZnxIOPluginRegistry::ZnxIOPluginRegistry(bool registerBuiltIns) {
  if (registerBuiltIns) RegisterBuiltInIOPlugins(this);
}

ZnxIOPluginRegistry::~ZnxIOPluginRegistry() {
  // The entries point at the libraries' callbacks: they go first.
  mReaders.DeleteAndClear();
  mWriters.DeleteAndClear();
  // Libraries close in reverse order of loading.
  for (int32_t i = mLibraries.GetCount() - 1; i >= 0; --i)
    vistrel::platform::CloseLibrary(mLibraries[i]);
  mLibraries.Clear();
}

void ZnxIOPluginRegistry::RegisterReader(ZnxReaderCreateProc create, ZnxPluginInfoProc info,
                                         int32_t* firstId, int32_t* count, ZnxPluginFillProc fill,
                                         bool replace) {
  RegisterFormats(mReaders, mRegisteringBuiltIns, create, info, firstId, count, fill, replace);
}

void ZnxIOPluginRegistry::RegisterWriter(ZnxWriterCreateProc create, ZnxPluginInfoProc info,
                                         int32_t* firstId, int32_t* count, ZnxPluginFillProc fill,
                                         bool replace) {
  RegisterFormats(mWriters, mRegisteringBuiltIns, create, info, firstId, count, fill, replace);
}

// The outputs are reset first, so any failure leaves -1 and 0. The library joins mLibraries before
// registration and stays open until the registry is destroyed; library plug-ins get no fill
// callback.
void ZnxIOPluginRegistry::RegisterReaderLibrary(const char* path, int32_t* firstId,
                                                int32_t* count, bool replace) {
  if (firstId) *firstId = -1;
  if (count) *count = 0;
  void *create = nullptr, *info = nullptr;
  void* library = OpenPlugin(path, "CreateReader", "GetInfoReader", &create, &info);
  if (!library) return;
  if (mLibraries.Add(library) < 0) {
    vistrel::platform::CloseLibrary(library);
    return;
  }
  RegisterReader(reinterpret_cast<ZnxReaderCreateProc>(create),
                 reinterpret_cast<ZnxPluginInfoProc>(info), firstId, count, nullptr, replace);
}

void ZnxIOPluginRegistry::RegisterWriterLibrary(const char* path, int32_t* firstId,
                                                int32_t* count, bool replace) {
  if (firstId) *firstId = -1;
  if (count) *count = 0;
  void *create = nullptr, *info = nullptr;
  void* library = OpenPlugin(path, "CreateWriter", "GetInfoWriter", &create, &info);
  if (!library) return;
  if (mLibraries.Add(library) < 0) {
    vistrel::platform::CloseLibrary(library);
    return;
  }
  RegisterWriter(reinterpret_cast<ZnxWriterCreateProc>(create),
                 reinterpret_cast<ZnxPluginInfoProc>(info), firstId, count, nullptr, replace);
}

// Returns null for an unknown id or an entry without a factory. Otherwise the factory gets the
// index within its plug-in and the global id.
ZnxFormatReader* ZnxIOPluginRegistry::CreateReaderForId(ZnxManager* manager, ZnxImporter* importer,
                                                        int32_t id) const {
  const ZnxReaderEntry* entry = At(mReaders, id);
  if (!entry || !entry->mCreate) return nullptr;
  return entry->mCreate(manager, importer, id - entry->mFirstId, id);
}

ZnxFormatWriter* ZnxIOPluginRegistry::CreateWriterForId(ZnxManager* manager, ZnxExporter* exporter,
                                                        int32_t id) const {
  const ZnxWriterEntry* entry = At(mWriters, id);
  if (!entry || !entry->mCreate) return nullptr;
  return entry->mCreate(manager, exporter, id - entry->mFirstId, id);
}

int32_t ZnxIOPluginRegistry::FindReaderByExtension(const char* extension) const {
  return FindByText(mReaders, extension, &ZnxPluginEntry::mExtension);
}

int32_t ZnxIOPluginRegistry::FindWriterByExtension(const char* extension) const {
  return FindByText(mWriters, extension, &ZnxPluginEntry::mExtension);
}

int32_t ZnxIOPluginRegistry::FindReaderByDescription(const char* description) const {
  return FindByText(mReaders, description, &ZnxPluginEntry::mDescription);
}

int32_t ZnxIOPluginRegistry::FindWriterByDescription(const char* description) const {
  return FindByText(mWriters, description, &ZnxPluginEntry::mDescription);
}

// The id is written only when the name contains a dot; it is -1 when nothing matches.
bool ZnxIOPluginRegistry::FindReaderForFileName(const char* fileName, int32_t* id) const {
  return FindForFileName(mReaders, fileName, id);
}

bool ZnxIOPluginRegistry::FindWriterForFileName(const char* fileName, int32_t* id) const {
  return FindForFileName(mWriters, fileName, id);
}

const char* ZnxIOPluginRegistry::GetReaderExtension(int32_t id) const {
  const ZnxReaderEntry* e = At(mReaders, id);
  return e ? e->mExtension : nullptr;
}

const char* ZnxIOPluginRegistry::GetReaderDescription(int32_t id) const {
  const ZnxReaderEntry* e = At(mReaders, id);
  return e ? e->mDescription : nullptr;
}

const char* ZnxIOPluginRegistry::GetWriterExtension(int32_t id) const {
  const ZnxWriterEntry* e = At(mWriters, id);
  return e ? e->mExtension : nullptr;
}

const char* ZnxIOPluginRegistry::GetWriterDescription(int32_t id) const {
  const ZnxWriterEntry* e = At(mWriters, id);
  return e ? e->mDescription : nullptr;
}

const char* const* ZnxIOPluginRegistry::GetWriterVersions(int32_t id) const {
  const ZnxWriterEntry* e = At(mWriters, id);
  return e ? e->mVersions : nullptr;
}

bool ZnxIOPluginRegistry::IsNativeReader(int32_t id) const {
  const ZnxReaderEntry* e = At(mReaders, id);
  return e && e->mNative;
}

bool ZnxIOPluginRegistry::IsNativeWriter(int32_t id) const {
  const ZnxWriterEntry* e = At(mWriters, id);
  return e && e->mNative;
}

bool ZnxIOPluginRegistry::IsBuiltInReader(int32_t id) const {
  const ZnxReaderEntry* e = At(mReaders, id);
  return e && e->mBuiltIn;
}

bool ZnxIOPluginRegistry::IsBuiltInWriter(int32_t id) const {
  const ZnxWriterEntry* e = At(mWriters, id);
  return e && e->mBuiltIn;
}

// Calls every reader entry's fill callback in id order, so a plug-in with several formats is
// called once per format, each time with that format's entry.
void ZnxIOPluginRegistry::FillReaderIOSettings(ZnxIOSettings* settings) const {
  for (int32_t i = 0; i < mReaders.GetCount(); ++i)
    if (mReaders[i]->mFill) mReaders[i]->mFill(settings, mReaders[i]);
}

void ZnxIOPluginRegistry::FillWriterIOSettings(ZnxIOSettings* settings) const {
  for (int32_t i = 0; i < mWriters.GetCount(); ++i)
    if (mWriters[i]->mFill) mWriters[i]->mFill(settings, mWriters[i]);
}
