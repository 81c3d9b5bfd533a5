/*
 * Finds the implementation an object uses for one named target. ZnxGetImplementation turns the
 * target into a fixed matcher, then walks from the object along its page-source chain. At each
 * level it prefers implementations connected to the object and accepted by the matcher, then
 * matching implementations already held as sources, then the description file named by the level's
 * property for that target. Failed loads are remembered in a process-wide set keyed by object,
 * target and resolved path, so each such key is tried once. Every implementation returned is first
 * followed to the one its values are instanced from.
 */
#include "sdk/utils/znx_implementation_lookup.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_xml_reader.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/utils/znx_binding_entry_views.h"
#include "sdk/utils/znx_implementation_description.h"

namespace {

// Name under which the description's folder is added as a search path for the duration of one
// load.
constexpr const char* kImplementationSearchPath = "Implementation Path";
// Instancing chains are short; a longer one is damaged data, not a scene.
constexpr int32_t kImplementationChainLimit = 1024;

// Adapts a matcher to the criteria that the connected-implementation queries take. It keeps a
// reference, so the matcher must outlive it; the static rows do.
class ImplementationCriteria : public ZnxObjectCriteria {
 public:
  explicit ImplementationCriteria(const ZnxImplementationMatcher& matcher) : mMatcher(matcher) {}
  bool Accepts(const ZnxObject* object) const override { return mMatcher.Match(object); }

 private:
  const ZnxImplementationMatcher& mMatcher;
};

// Exact, case-sensitive match of the target against the fixed rows; any other text gives null. As
// the tests show, the first matcher field is compared with the render API and the third with the
// shader language, and "*" accepts any value.
const ZnxImplementationMatcher* ImplementationFilterFor(const char* target) {
  struct Row {
    const char* mTarget;
    ZnxImplementationMatcher mMatcher;
  };
  // Built on first use and kept for the life of the process.
  static const Row rows[] = {
      {"ImplementationPreview", {"PreviewColorAPI", "*", "*", "*"}},
      {"ImplementationMentalRay", {"MentalRay", "*", "MentalRaySL", "*"}},
      {"ImplementationCGFX", {"*", "*", "CGFX", "*"}},
      {"ImplementationHLSL", {"DirectX", "*", "HLSL", "*"}},
      {"ImplementationVKL", {"*", "*", "VKL", "*"}},
  };
  for (const Row& row : rows) {
    if (std::strcmp(row.mTarget, target) == 0) return &row.mMatcher;
  }
  return nullptr;
}

// Follows an implementation to the one its values are instanced from.
ZnxImplementation* ImplementationResolve(ZnxObject* candidate) {
  // A candidate that is not an implementation gives null. Each step moves to the page source only
  // while the page is inherited and that source is itself an implementation; the step limit ends a
  // cycle.
  auto* implementation = ZnxObjectCast<ZnxImplementation>(candidate);
  for (int32_t step = 0; implementation && step < kImplementationChainLimit; ++step) {
    auto* origin = implementation->InheritsPage()
                       ? ZnxObjectCast<ZnxImplementation>(implementation->GetPageSource())
                       : nullptr;
    if (!origin) break;
    implementation = origin;
  }
  return implementation;
}

bool ImplementationInsideFolder(const ZnxString& path, const ZnxString& folder) {
  if (folder.IsEmpty()) return false;
  // The folder is made absolute and cleaned, and a trailing slash is added so that "/a/scene" does
  // not accept "/a/scenery/x.xml". The path must already be cleaned the same way.
  ZnxString base = ZnxPathUtils::Clean(ZnxPathUtils::Resolve(folder.CStr()).CStr());
  if (!base.IsEmpty() && base.CStr()[base.GetLen() - 1] != '/') base += '/';
  return std::strncmp(path.CStr(), base.CStr(), base.GetLen()) == 0;
}

// A scene read from a file names its description files itself, so they are only opened from
// the folders of that file; a scene built in code has no such folders and is not confined.
bool ImplementationPathAllowed(const ZnxString& resolved, const ZnxObject* object) {
  const ZnxXRefDocumentFolders folders =
      ZnxXRefDocumentFolders::FromDocument(object->GetDocument());
  // Of the document, source and embedded folders, the empty ones are skipped; any other one that
  // contains the cleaned path allows it.
  const ZnxString* const candidates[] = {&folders.mDocument, &folders.mSource, &folders.mEmbedded};
  bool anyFolder = false;
  // Resolving and cleaning remove "..", so "scene/../outside.xml" is judged by the folder it
  // really lies in.
  const ZnxString absolute = ZnxPathUtils::Clean(ZnxPathUtils::Resolve(resolved.CStr()).CStr());
  for (const ZnxString* folder : candidates) {
    if (folder->IsEmpty()) continue;
    anyFolder = true;
    if (ImplementationInsideFolder(absolute, *folder)) return true;
  }
  // The path is allowed without a match only when every folder is empty.
  return !anyFolder;
}

// Descriptions that gave nothing, by object, target and file: the display asks every frame,
// and a missing or rejected file is neither read nor reported again.
// Shared by the managers of every thread: the lock guards it.
struct ImplementationMissSet {
  std::mutex mLock;
  std::set<std::string> mKeys;

  bool Has(const std::string& key) {
    const std::lock_guard<std::mutex> lock(mLock);
    return mKeys.count(key) != 0;
  }
  void Add(const std::string& key) {
    const std::lock_guard<std::mutex> lock(mLock);
    mKeys.insert(key);
  }
};

ImplementationMissSet& ImplementationMisses() {
  static ImplementationMissSet misses;
  return misses;
}

// Example: object id 12, target ImplementationHLSL and path /d/x.xml give
// "12\nImplementationHLSL\n/d/x.xml".
std::string ImplementationMissKey(const ZnxObject* object, const char* target,
                                  const ZnxString& path) {
  std::string key = std::to_string(object->GetUniqueId());
  key += '\n';
  key += target;
  key += '\n';
  key += path.CStr();
  return key;
}

ZnxImplementation* ImplementationFromDescription(ZnxObject* object, const ZnxProperty& property,
                                                 const char* target,
                                                 const ZnxImplementationMatcher& filter) {
  ZnxXRefManager* references = object->GetManager()->GetXRefManager();
  const ZnxString path = property.GetString();
  ZnxString resolved = path;
  if (references) references->ResolvePath(path.CStr(), resolved);

  const std::string key = ImplementationMissKey(object, target, resolved);
  // The miss check comes before the folder check, so a refused path is reported once per key.
  if (ImplementationMisses().Has(key)) return nullptr;
  if (!ImplementationPathAllowed(resolved, object)) {
    ZnxXmlReader::PrintError("Cannot read file %s", resolved.CStr(), nullptr);
    ImplementationMisses().Add(key);
    return nullptr;
  }

  // The description's own folder is a search path only while it loads, so files named by its desc
  // and code elements are found beside it. The search path is removed again whatever the load
  // returns.
  if (references) {
    references->AddSearchPath(kImplementationSearchPath,
                              ZnxPathUtils::GetFolderName(resolved.CStr()).CStr());
  }
  ZnxImplementation* loaded = ZnxLoadImplementationDescription(resolved.CStr(), filter, object);
  if (references) references->RemoveSearchPath(kImplementationSearchPath);
  // Unreadable files and filter rejections both land here and are not retried for this key.
  if (!loaded) ImplementationMisses().Add(key);
  return ImplementationResolve(loaded);
}

}  // namespace

ZnxImplementation* ZnxGetImplementation(ZnxObject* object, const char* target) {
  if (!object || !target) return nullptr;
  const ZnxImplementationMatcher* filter = ImplementationFilterFor(target);
  if (!filter) return nullptr;
  const ImplementationCriteria criteria(*filter);

  ZnxObject* level = object;
  // Each level is one object on the page-source chain, with the same cap as ImplementationResolve.
  for (int32_t depth = 0; level && depth < kImplementationChainLimit; ++depth) {
    const ZnxProperty property = level->FindProperty(target);
    if (level->CountImplementations(&criteria) > 0) {
      // Every accepted implementation is visited; the last one is the answer.
      ZnxImplementation* result = nullptr;
      for (int32_t j = 0; j < level->CountImplementations(&criteria); ++j) {
        result = ImplementationResolve(level->ImplementationAt(j, &criteria));
      }
      // If nothing resolves, the search moves to the next level without trying this level's
      // property.
      if (result) return result;
    } else if (property.IsValid() && level->GetManager()) {
      // Implementations loaded earlier sit here as sources, so repeat calls find them without
      // reading the file.
      const int32_t count = level->GetSourceObjectCount<ZnxImplementation>();
      for (int32_t i = 0; i < count; ++i) {
        ZnxImplementation* source = level->GetSourceObject<ZnxImplementation>(i);
        if (filter->Match(source)) return ImplementationResolve(source);
      }
      if (ZnxImplementation* loaded =
              ImplementationFromDescription(level, property, target, *filter)) {
        return loaded;
      }
    }
    level = level->InheritsPage() ? level->GetPageSource() : nullptr;
  }
  return nullptr;
}
