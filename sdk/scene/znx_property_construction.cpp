#include "sdk/scene/znx_property_construction.h"

#include <cstring>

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
  // Every object after a class's first finds its texts already on the class page, in order:
  // one comparison each then confirms what the adds would have found one by one, each add
  // searching the whole list. Only a plain enumeration refuses a text it holds.
  if (property.GetType() == 17 && property.GetEnumCount() >= count) {
    int32_t held = 0;
    for (; held < count; ++held) {
      const char* have = property.GetEnumValue(held);
      if (!have || std::strcmp(have, texts[held] ? texts[held] : "") != 0) break;
    }
    if (held == count) return;
  }
  for (int32_t i = 0; i < count; ++i) property.AddEnumValue(texts[i]);
}
