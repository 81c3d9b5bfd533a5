// The asset side of a library: assets and sub-libraries, importing assets with their files,
// and the library's own translation tables.

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_localization_manager.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_translation_table.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_class_by_name.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_processor_xref_copy_user_library.h"
#include "sdk/scene/znx_set_if_changed.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Names of the document-info properties that Construct creates and the accessors read.
constexpr const char* kSystemLibrary = "SystemLibrary";
constexpr const char* kLocalizationPrefix = "LocalizationPrefix";


// Implementations and binding tables stay with the objects that describe them; the classes
// are looked up by name, since the shading subsystem registers them.
ZnxObjectFilterRef DependentFilter(ZnxManager* manager) {
  // Collects a class filter for each of the two classes the manager has registered and ORs them
  // together; names that aren't registered are skipped.
  ZnxObjectFilterRef excluded;
  for (const char* name : {"ZnxImplementation", "ZnxBindingTable"}) {
    const ZnxClassId id = manager ? manager->FindClass(name) : ZnxClassId();
    if (!id.IsValid()) continue;
    ZnxObjectFilterRef one = ZnxObjectFilter::OfClass(id);
    excluded = excluded.Get() ? ZnxObjectFilter::Or(excluded.Get(), one.Get()) : one;
  }
  // With neither class registered, the empty reference is returned as it is, and callers pass its
  // null Get onwards.
  if (!excluded.Get()) return excluded;
  return ZnxObjectFilter::Not(excluded.Get());
}

ZnxProperty InfoProperty(const ZnxDocument* document, const char* name) {
  // The document must be non-null; a missing info object gives an invalid property, which readers
  // check with IsValid.
  const ZnxDocumentInfo* info = document->GetDocumentInfo();
  return info ? info->FindProperty(name) : ZnxProperty();
}

}  // namespace

void ZnxLibrary::Construct(const ZnxObject* source) {
  ZnxDocument::Construct(source);
  // Starts with no translation table, so GetLocalizationManager creates one on first use.
  mLocalization = nullptr;
  ZnxDocumentInfo* info = GetDocumentInfo();
  if (!info) return;
  // Both info properties are created with defaults: not a system library, and an empty prefix that
  // GetLocalizationPrefix reads as the default.
  ZnxProperty::Create(info, ZnxBoolDT, kSystemLibrary).Set(false);
  ZnxProperty::Create(info, ZnxWqStringDT, kLocalizationPrefix).Set(ZnxString());
}

void ZnxLibrary::Destruct(bool recursive) {
  if (mLocalization) {
    // The table is removed from the manager before it is destroyed, so the manager never keeps a
    // pointer to a destroyed table.
    if (GetManager()) GetManager()->RemoveTranslationTable(mLocalization);
    ZnxLocalizationManager::Destroy(mLocalization);
    mLocalization = nullptr;
  }
  ZnxDocument::Destruct(recursive);
}

bool ZnxLibrary::AddSubLibrary(ZnxObject* library) {
  // Sub-libraries share the root property's source list with the assets, which is why the asset
  // accessors filter with IsAsset.
  return library && GetRootProperty().ConnectSource(library);
}

bool ZnxLibrary::RemoveSubLibrary(ZnxObject* library) {
  return library && GetRootProperty().DisconnectSource(library);
}

bool ZnxLibrary::SetSystemLibrary(bool system) {
  ZnxDocumentInfo* info = GetDocumentInfo();
  if (!info) return false;
  ZnxProperty property = ZnxProperty::Create(info, ZnxBoolDT, kSystemLibrary);
  // Returns what ZnxSetIfChanged reports for the new value.
  return ZnxSetIfChanged(property, system);
}

bool ZnxLibrary::IsSystemLibrary() const {
  const ZnxProperty property = InfoProperty(this, kSystemLibrary);
  return property.IsValid() && property.Get<bool>();
}

void ZnxLibrary::SetLocalizationPrefix(const char* prefix) {
  ZnxDocumentInfo* info = GetDocumentInfo();
  if (!info) return;
  ZnxProperty property = ZnxProperty::Create(info, ZnxWqStringDT, kLocalizationPrefix);
  ZnxSetIfChanged(property, ZnxString(prefix ? prefix : ""));
}

ZnxString ZnxLibrary::GetLocalizationPrefix() const {
  // Without a document info the prefix is empty, not the default.
  if (!GetDocumentInfo()) return ZnxString();
  const ZnxProperty property = InfoProperty(this, kLocalizationPrefix);
  const ZnxString prefix = property.IsValid() ? property.Get<ZnxString>() : ZnxString();
  // A stored empty prefix means the default prefix.
  return prefix.IsEmpty() ? ZnxString(kDefaultLocalizationPrefix) : prefix;
}

bool ZnxLibrary::IsAsset(const ZnxObject* object) {
  // Lights are recognised by class name; materials and textures by cast.
  return ZnxObjectCast<ZnxSurfaceMaterial>(object) || ZnxObjectCast<ZnxTexture>(object) ||
         ZnxIsOfClassNamed(object, "ZnxLight");
}

bool ZnxLibrary::AddAsset(ZnxObject* asset) {
  // Only assets are connected; RemoveAsset disconnects any non-null source, sub-libraries
  // included.
  return IsAsset(asset) && GetRootProperty().ConnectSource(asset);
}

bool ZnxLibrary::RemoveAsset(ZnxObject* asset) {
  return asset && GetRootProperty().DisconnectSource(asset);
}

int32_t ZnxLibrary::GetAssetCount() const {
  int32_t count = 0;
  // Sub-libraries and other non-asset sources are skipped, so the count covers assets only.
  for (int32_t i = 0, n = GetRootProperty().CountSources(); i < n; ++i) {
    if (IsAsset(GetRootProperty().GetSource(i))) ++count;
  }
  return count;
}

ZnxObject* ZnxLibrary::GetAsset(int32_t index) const {
  if (index < 0) return nullptr;
  for (int32_t i = 0, n = GetRootProperty().CountSources(); i < n; ++i) {
    ZnxObject* source = GetRootProperty().GetSource(i);
    // The index counts down over assets only: index 1 returns the second asset, whatever
    // sub-libraries lie between.
    if (IsAsset(source) && index-- == 0) return source;
  }
  return nullptr;
}

ZnxObject* ZnxLibrary::CloneAsset(ZnxObject* asset, ZnxObject* container) {
  if (!asset) return nullptr;
  // The asset seeds the clone table, and its dependents, apart from implementations and binding
  // tables, are added to the same table.
  ZnxCloneTable set;
  const ZnxCloneSetElement element(2, 0, 1);
  set.Insert(asset, element);
  ZnxCloneManager cloner;
  ZnxObjectFilterRef filter = DependentFilter(GetManager());
  cloner.CollectDependents(set, asset, element, filter.Get(), kDependentDepth);
  // Returns null if any clone fails; otherwise the asset's own clone is looked up in the table.
  if (!cloner.CloneAll(set, container)) return nullptr;
  auto* entry = set.Find(asset);
  return entry ? entry->GetValue().mClone : nullptr;
}

bool ZnxLibrary::ImportAssets(ZnxObject* object, const char* mediaFolder) {
  if (!GetManager()) return false;
  // The default import leaves global settings and collections, matched by exact class, on the
  // object.
  ZnxObjectFilterRef settings = ZnxObjectFilter::OfExactClass(ZnxGlobalSettings::ClassId);
  ZnxObjectFilterRef collection = ZnxObjectFilter::OfExactClass(ZnxCollection::ClassId);
  ZnxObjectFilterRef notSettings = ZnxObjectFilter::Not(settings.Get());
  ZnxObjectFilterRef notCollection = ZnxObjectFilter::Not(collection.Get());
  ZnxObjectFilterRef filter = ZnxObjectFilter::And(notSettings.Get(), notCollection.Get());
  return ImportAssets(object, filter.Get(), mediaFolder);
}

bool ZnxLibrary::ImportAssets(ZnxObject* object, ZnxObjectFilter* filter, const char* mediaFolder) {
  if (!object) return false;
  ZnxProperty& root = object->GetRootProperty();
  // A source with nothing to import counts as success.
  if (root.CountSourcesMatching(filter) == 0) return true;

  // Connection order: the accepted sources, each followed by what it depends on.
  ZnxArray<ZnxObject*> moving;
  ZnxSet<ZnxObject*> seen;
  // The library itself is marked seen, so it is never moved into itself.
  seen.Insert(this);
  ZnxObjectFilterRef dependents = DependentFilter(GetManager());
  for (int32_t i = 0, n = root.CountSourcesMatching(filter); i < n; ++i) {
    ZnxObject* source = root.GetSourceMatching(filter, i);
    // Insert reports duplicates, so a source or a shared dependent is moved only once, at its
    // first position.
    if (!source || !seen.Insert(source).second) continue;
    moving.Add(source);
    ZnxArray<ZnxObject*> found;
    ZnxCloneManager::CollectDependentsInOrder(found, source, dependents.Get(), kDependentDepth);
    for (ZnxObject* dependent : found) {
      if (seen.Insert(dependent).second) moving.Add(dependent);
    }
  }

  ZnxProcessorXRefCopyUserLibrary* copier = nullptr;
  // Files are copied only when a media folder is given; that folder becomes the copier's output
  // directory and is created first.
  if (mediaFolder && *mediaFolder) {
    copier = ZnxProcessorXRefCopyUserLibrary::Create(GetManager(), "");
    copier->OutputDirectory.Set(ZnxString(mediaFolder));
    copier->CopyExternalAssets.Set(false);
    ZnxPathUtils::Create(mediaFolder);
  }
  for (ZnxObject* item : moving) {
    if (copier) copier->ProcessObject(item);
    // Each item is connected to this library before it is disconnected from the object.
    GetRootProperty().ConnectSource(item);
    root.DisconnectSource(item);
  }
  if (copier) copier->Destroy();
  // Succeeds only when no source matching the filter is left on the object.
  return root.CountSourcesMatching(filter) == 0;
}

ZnxLocalizationManager* ZnxLibrary::GetLocalizationManager() {
  // The table is created on first use and registered with the manager, which Destruct undoes.
  if (!mLocalization) {
    mLocalization = ZnxLocalizationManager::Create();
    if (GetManager()) GetManager()->AddTranslationTable(mLocalization);
  }
  const ZnxString prefix = GetLocalizationPrefix();
  // Prefix and folder are set only while the table has no prefix, so a later change of the
  // library's prefix does not reach an existing table.
  if (!prefix.IsEmpty() && mLocalization->GetPrefix().IsEmpty()) {
    mLocalization->SetPrefix(ZnxPathUtils::GetFileName(prefix.CStr(), true).CStr());
    mLocalization->SetFolder(GetLocalizationFolder(prefix.CStr()).CStr());
  }
  return mLocalization;
}

ZnxString ZnxLibrary::GetLocalizationFolder(const char* prefix) const {
  ZnxString name(prefix ? prefix : "");
  // A "-" is appended unless present, so "Strings" and "Strings-" both search for "Strings-*.xlf".
  if (!name.IsEmpty() && name.CStr()[name.GetLen() - 1] != '-') name += "-";
  const ZnxXRefManager* resolver = GetManager() ? GetManager()->GetXRefManager() : nullptr;
  ZnxString path;
  // Searches the library's document folders and then the projects; without a match or a resolver
  // the folder is empty.
  if (!resolver || !resolver->FindFirstMatchingFile(name.CStr(), "xlf", this, path)) {
    return ZnxString();
  }
  return ZnxPathUtils::GetFolderName(path.CStr());
}

const char* ZnxLibrary::TranslateText(const char* text, const char* defaultText) const {
  if (mLocalization && text) {
    if (const ZnxTranslationTable* table = mLocalization->GetCurrentTable()) {
      // The library's table answers only for texts it has an entry for; every other text falls
      // through to the document's translation.
      if (table->HasEntry(text)) return table->Translate(text, defaultText);
    }
  }
  return ZnxDocument::TranslateText(text, defaultText);
}
