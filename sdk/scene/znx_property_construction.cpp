#include "sdk/scene/znx_property_construction.h"

#include "sdk/object/znx_object.h"

namespace {

void ApplyRule(ZnxProperty& property, bool existed, const ZnxPropertyDefault& defaultValue,
               bool force, uint32_t extraFlags) {
  if (!property.IsValid()) return;
  if (force || !existed) {
    // Mask 0 still gives the property a flag record of its own on this page.
    property.SetFlag(extraFlags, true);
    if (defaultValue.mValue) property.Set(defaultValue.mValue, defaultValue.mTypeCode, false);
  }
  property.SetFlag(ZnxPropertyFlags::eStatic, true);
}

}  // namespace

ZnxProperty ZnxConstructProperty(ZnxObject* object, const ZnxDataType& dataType, const char* name,
                                 const ZnxPropertyDefault& defaultValue, bool force,
                                 uint32_t extraFlags) {
  bool existed = false;
  ZnxProperty property =
      ZnxProperty::Create(object, dataType, name, "", true, &existed);
  ApplyRule(property, existed, defaultValue, force, extraFlags);
  return property;
}

ZnxProperty ZnxConstructPropertyUnder(const ZnxProperty& parent, const ZnxDataType& dataType,
                                      const char* name, const ZnxPropertyDefault& defaultValue,
                                      bool force, uint32_t extraFlags) {
  bool existed = false;
  ZnxProperty property =
      ZnxProperty::CreateUnder(parent, dataType, name, "", true, &existed);
  ApplyRule(property, existed, defaultValue, force, extraFlags);
  return property;
}

void ZnxAddEnumTexts(ZnxProperty& property, const char* const* texts, int32_t count) {
  property.AddEnumValues(texts, count);
}
