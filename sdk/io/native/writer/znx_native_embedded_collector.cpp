/*
 * Collects the files named by "XRefUrl" properties for embedding. ProcessObject visits each object
 * once. For every such property whose hierarchical name is not in the skipped set, it resolves
 * each URL part through the manager's XRef manager and then to a real path. Paths inside the
 * allowed folders become entries keyed by path, so several properties naming one file share one
 * entry that lists each owner, property and part. Any other path is recorded as refused.
 * Collections are then handed on to ProcessCollection.
 */
#include "sdk/io/native/writer/znx_native_embedded_collector.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_collection.h"

namespace {

// The path with every link resolved; empty when it does not exist.
std::string EmbeddedCollectorRealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath resolves links, "." and ".."; it fails for a path that does not exist, which yields
  // an empty string.
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

ZnxEmbeddedFileCollector::ZnxEmbeddedFileCollector(ZnxManager* manager, const char* name,
                                                   const std::set<std::string>& skipped,
                                                   const std::vector<std::string>& allowedFolders)
    : ZnxProcessor(manager, name), mSkipped(skipped), mAllowed(allowedFolders) {}

ZnxEmbeddedFileCollector::~ZnxEmbeddedFileCollector() {
  mFiles.clear();
  mSkipped.clear();
}

// The path and each folder are both resolved first. The path must be longer than the folder and
// continue it at a '/', so "/data/ab" is not inside "/data/a" and a folder is not inside itself.
// An empty folder list gives false.
bool ZnxEmbeddedFileCollector::IsInsideFolders(const std::string& path, const std::vector<std::string>& folders) {
  const std::string real = EmbeddedCollectorRealPath(path);
  if (real.empty()) return false;
  for (const std::string& folder : folders) {
    const std::string root = EmbeddedCollectorRealPath(folder);
    if (root.empty()) continue;
    if (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
        (root.back() == '/' || real[root.size()] == '/'))
      return true;
  }
  return false;
}

bool ZnxEmbeddedFileCollector::ProcessObject(ZnxObject* object) {
  // Each object once: collections may hold each other.
  if (!object || !mVisited.insert(object).second) return true;
  // Without a manager or an XRef manager no property is examined, but a collection is still
  // processed.
  const ZnxXRefManager* xref = GetManager() ? GetManager()->GetXRefManager() : nullptr;
  for (ZnxProperty property = object->GetFirstProperty(); xref && property.IsValid();
       property = object->GetNextProperty(property)) {
    const char* type = property.GetPropertyDataType().GetName();
    if (!type || std::strcmp(type, "XRefUrl") != 0) continue;
    const ZnxString hierarchical = property.GetHierarchicalName();
    if (mSkipped.count(hierarchical.CStr())) continue;
    const int32_t parts = ZnxXRefManager::CountUrls(property);
    for (int32_t i = 0; i < parts; ++i) {
      ZnxString found;
      // A part that cannot be resolved is dropped without being recorded as refused.
      if (!xref->ResolveUrlAt(property, i, found)) continue;
      const std::string path = ZnxPathUtils::Resolve(found.CStr()).CStr();
      if (!IsInsideFolders(path, mAllowed)) {
        mRefused.insert(path);
        continue;
      }
      // operator[] creates the entry on first use. mUrl keeps the URL from the latest property
      // that names this path.
      FileEntry& entry = mFiles[path];
      entry.mUrl = ZnxXRefManager::GetUrlAt(property, i);
      // The set drops repeats of the same owner, property name and part index.
      entry.mConsumers[property.GetOwner()].emplace(hierarchical.CStr(), i);
    }
  }
  // A collection's own properties are collected before its contents are processed.
  if (ZnxCollection* collection = ZnxObjectCast<ZnxCollection>(object)) return ProcessCollection(collection);
  return true;
}
