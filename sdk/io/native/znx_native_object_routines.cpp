#include "sdk/io/native/znx_native_object_routines.h"

#include <cstring>

#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node_attribute.h"

namespace {

int32_t sRuntimeClassLimit = ZnxNativeObjectRoutines::kDefaultRuntimeClassLimit;

// Classes made at run time for node attributes: the plain node attribute's allocator under it.
int32_t CountRuntimeNodeAttributeClasses(const ZnxManager& manager) {
  int32_t count = 0;
  for (ZnxClassId id = manager.GetNextClass(ZnxClassId()); id.IsValid(); id = manager.GetNextClass(id)) {
    const ZnxClassRecord* record = id.GetRecord();
    if (record && record->mAllocator == &ZnxNodeAttribute::Allocate && record->mParent &&
        record->mParent == ZnxNodeAttribute::ClassId.GetRecord()) {
      ++count;
    }
  }
  return count;
}

void CopyTemplateProperty(const ZnxProperty& templ, const ZnxProperty& parent) {
  for (ZnxProperty t = templ; t.IsValid(); t = t.GetNextSibling()) {
    ZnxProperty own = ZnxProperty::CreateFromTemplate(parent, t, true);
    if (!own.IsValid()) continue;
    own.CopyValue(t);
    const uint32_t flags = t.GetFlags();
    for (uint32_t bit : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u, 0x20u, 0x40u}) own.SetFlag(bit, (flags & bit) != 0);
    const ZnxProperty child = t.GetChild();
    if (child.IsValid()) CopyTemplateProperty(child, own);
  }
}

}  // namespace

void ZnxNativeObjectRoutines::SetRuntimeClassLimit(int32_t limit) {
  sRuntimeClassLimit = limit < 0 ? 0 : limit;
}

int32_t ZnxNativeObjectRoutines::GetRuntimeClassLimit() { return sRuntimeClassLimit; }

void ZnxNativeObjectRoutines::ApplyPropertyTemplate(const ZnxNativeTemplateMap& templates,
                                                    ZnxObject* object) {
  if (!object) return;
  const auto* entry = templates.Find(object->GetClassId().GetRecord());
  const ZnxObject* templ = entry ? entry->GetValue() : nullptr;
  if (!templ || templ == object) return;
  CopyTemplateProperty(templ->GetRootProperty().GetChild(), object->GetRootProperty());
}

ZnxClassId ZnxNativeObjectRoutines::ResolveNodeAttributeClass(const ZnxString& type,
                                                              const ZnxString& subType,
                                                              ZnxManager* manager) {
  if (!manager) return ZnxNodeAttribute::ClassId;
  static const struct {
    const char* mType;
    const char* mClassName;
  } kLegacy[] = {
      {"WqZnxProceduralGeometry", "QRNLProceduralGeometryDefinition"},
      {"WqZnxEnvironment", "QRNLEnvironmentDefinition"},
      {"WqZnxSwatchScene", "QRNLSwatchSceneDefinition"},
  };
  for (const auto& legacy : kLegacy) {
    if (std::strcmp(type.CStr(), legacy.mType) != 0) continue;
    const ZnxClassId id = manager->FindClass(legacy.mClassName);
    if (id.IsValid()) return id;
  }
  ZnxClassId id = manager->FindClassByFileType(type.CStr(), subType.CStr());
  if (id.IsValid()) return id;
  if (!subType.IsEmpty() && (id = manager->FindClass(subType.CStr())).IsValid()) return id;
  if (!type.IsEmpty() && (id = manager->FindClass(type.CStr())).IsValid()) return id;
  if (CountRuntimeNodeAttributeClasses(*manager) >= sRuntimeClassLimit) {
    return ZnxNodeAttribute::ClassId;
  }
  ZnxString name(type);
  name += "_";
  name += subType;
  id = manager->RegisterClass(name.CStr(), ZnxNodeAttribute::ClassId, &ZnxNodeAttribute::Allocate,
                              type.CStr(), subType.CStr());
  return id.IsValid() ? id : ZnxNodeAttribute::ClassId;
}
