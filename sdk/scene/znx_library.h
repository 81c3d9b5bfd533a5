#pragma once
// A document that holds reusable assets (lights, surface materials and textures) and
// sub-libraries; the manager keeps three of them (root, system and user library). A library
// can take assets over from another object with everything they depend on, copying their
// files into the library's media folder, and translates texts through its own tables.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/scene/znx_document.h"

class ZnxLocalizationManager;
class ZnxObjectFilter;

class ZnxLibrary : public ZnxDocument {
  ZNX_OBJECT_DECLARE(ZnxLibrary);

 public:
  // The prefix a library's texts use when it names none.
  static constexpr const char* kDefaultLocalizationPrefix = "ZNXASSET";
  // How far the dependents of an asset are followed.
  static constexpr int32_t kDependentDepth = 255;

  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  const char* TranslateText(const char* text, const char* defaultText = nullptr) const override;
  const char* Localize(const char* text, const char* defaultText = nullptr) const {
    return TranslateText(text, defaultText);
  }

  // The object when it is a library (or derived), else null.
  static ZnxLibrary* Cast(ZnxObject* object) { return ZnxObjectCast<ZnxLibrary>(object); }
  // The first destination that is a library, or null.
  ZnxLibrary* GetParentLibrary() const { return GetDestinationObject<ZnxLibrary>(); }

  bool AddSubLibrary(ZnxObject* library);
  bool RemoveSubLibrary(ZnxObject* library);
  int32_t GetSubLibraryCount() const { return GetSourceObjectCount<ZnxLibrary>(); }
  ZnxLibrary* GetSubLibrary(int32_t index) const { return GetSourceObject<ZnxLibrary>(index); }

  // Kept on the document information object; false without one.
  bool SetSystemLibrary(bool system);
  bool IsSystemLibrary() const;
  void SetLocalizationPrefix(const char* prefix);
  // Empty without an information object; the default prefix when none is set.
  ZnxString GetLocalizationPrefix() const;

  // A light, surface material or texture (or a class derived from one).
  static bool IsAsset(const ZnxObject* object);
  bool AddAsset(ZnxObject* asset);
  bool RemoveAsset(ZnxObject* asset);
  int32_t GetAssetCount() const;
  ZnxObject* GetAsset(int32_t index) const;
  // Clones the asset with its dependents into the container; the asset's clone, or null.
  ZnxObject* CloneAsset(ZnxObject* asset, ZnxObject* container);

  // Moves the object's sources that the filter accepts (all but global settings and plain
  // collections when none is given), with their dependents, into the library, copying their
  // files into mediaFolder when one is given. The media folder is the caller's choice, never
  // a text read from a file. True when the object has no accepted source left.
  bool ImportAssets(ZnxObject* object, const char* mediaFolder = nullptr);
  bool ImportAssets(ZnxObject* object, ZnxObjectFilter* filter, const char* mediaFolder);

  ZnxLocalizationManager* GetLocalizationManager();
  // The folder of the first translation file of the prefix found for this library; empty
  // when there is none.
  ZnxString GetLocalizationFolder(const char* prefix) const;

 protected:
  ZnxLibrary(ZnxManager* manager, const char* name) : ZnxDocument(manager, name) {}

 private:
  ZnxLocalizationManager* mLocalization = nullptr;
};
