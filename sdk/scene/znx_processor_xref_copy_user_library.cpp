/*
 * Narrows which string references a reference copy takes along when assets move into a library, on
 * top of the base copier's own test. ConstructProperties registers three switches: copy all assets
 * (off), external assets (on) and absolute URLs (off). AcceptsProperty reads them in a fixed order
 * for each property the base accepts. For relative paths it then follows the chain of page
 * sources, so that values coming from a system library are left behind.
 */
#include "sdk/scene/znx_processor_xref_copy_user_library.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxProcessorXRefCopyUserLibrary)

namespace {

// True when the text resolves against the document; the resolved path itself is discarded.
bool ResolvesIn(const ZnxString& text, const ZnxDocument* document) {
  ZnxXRefManager resolver;
  ZnxString path;
  return resolver.ResolveUrl(text.CStr(), document, path);
}

bool IsSystemLibrary(ZnxDocument* document) {
  const ZnxLibrary* library = ZnxLibrary::Cast(document);
  return library && library->IsSystemLibrary();
}

// Reference chains come from files: they are followed this far at most, and never round.
constexpr int32_t kMaxReferenceChain = 256;

}  // namespace

void ZnxProcessorXRefCopyUserLibrary::ConstructProperties(bool force) {
  ZnxProcessorXRefCopy::ConstructProperties(force);
  const bool yes = true;
  const bool no = false;
  CopyAllAssets = ZnxConstructProperty(this, ZnxBoolDT, "CopyAllAssets", ZnxDefaultBool(no), force);
  CopyExternalAssets =
      ZnxConstructProperty(this, ZnxBoolDT, "CopyExternalAssets", ZnxDefaultBool(yes), force);
  CopyAbsoluteUrlAssets =
      ZnxConstructProperty(this, ZnxBoolDT, "CopyAbsoluteUrlAssets", ZnxDefaultBool(no), force);
}

bool ZnxProcessorXRefCopyUserLibrary::AcceptsProperty(ZnxObject* object,
                                                       const ZnxProperty& property) {
  if (!ZnxProcessorXRefCopy::AcceptsProperty(object, property)) return false;
  if (CopyAllAssets.Get<bool>()) return true;
  const ZnxString text = property.Get<ZnxString>();
  // An absolute path is decided by CopyAbsoluteUrlAssets alone, before any document is looked at.
  if (!ZnxPathUtils::IsRelative(text.CStr())) return CopyAbsoluteUrlAssets.Get<bool>();
  ZnxDocument* document = object ? object->GetDocument() : nullptr;
  // With external assets off, a relative path is copied only when it resolves in the object's own
  // document.
  if (!CopyExternalAssets.Get<bool>()) return ResolvesIn(text, document);
  if (IsSystemLibrary(document)) return false;
  const ZnxObject* current = object;
  // The walk answers true at the end of the chain, on coming back to the start object, or where a
  // page source lacks a property of this name and type. It answers false once a source sits in a
  // system library where the text resolves. After 256 steps without either outcome, the property
  // is taken.
  for (int32_t step = 0; current && step < kMaxReferenceChain; ++step) {
    const ZnxObject* referenced = current->GetPageSource();
    if (!referenced || referenced == object) return true;
    const ZnxProperty same =
        referenced->FindChildProperty(property.GetName(), property.GetPropertyDataType());
    if (!same.IsValid()) return true;
    ZnxDocument* home = referenced->GetDocument();
    if (IsSystemLibrary(home) && ResolvesIn(text, home)) return false;
    current = referenced;
  }
  return true;
}
