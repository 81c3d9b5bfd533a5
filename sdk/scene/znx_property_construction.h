#pragma once
// How the scene classes build their properties: create by name and data type with the
// duplicate check; write the default only for a new property or when construction is forced
// (the first object of a class fills the class page, later objects inherit from it); mark
// every such property built-in (flag 1).

#include <cstdint>

#include "sdk/object/znx_property.h"

class ZnxObject;

struct ZnxPropertyDefault {
  const void* mValue = nullptr;  // null: no value is written (compounds, references)
  int32_t mTypeCode = 0;
};

// extraFlags are set together with the default (the animatable flag of the transform channels).
ZnxProperty ZnxConstructProperty(ZnxObject* object, const ZnxDataType& dataType, const char* name,
                                 const ZnxPropertyDefault& defaultValue, bool force,
                                 uint32_t extraFlags = 0);

// The same under a parent property.
ZnxProperty ZnxConstructPropertyUnder(const ZnxProperty& parent, const ZnxDataType& dataType,
                                      const char* name, const ZnxPropertyDefault& defaultValue,
                                      bool force, uint32_t extraFlags = 0);

// Appends the texts to an enumeration in order; texts it already holds are not added again.
void ZnxAddEnumTexts(ZnxProperty& property, const char* const* texts, int32_t count);

inline ZnxPropertyDefault ZnxDefaultBool(const bool& value) { return {&value, 9}; }
inline ZnxPropertyDefault ZnxDefaultInt(const int32_t& value) { return {&value, 10}; }
inline ZnxPropertyDefault ZnxDefaultDouble(const double& value) { return {&value, 12}; }
inline ZnxPropertyDefault ZnxDefaultEnum(const int32_t& value) { return {&value, 17}; }
