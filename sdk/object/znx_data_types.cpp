/*
 * Holds the process-wide data types: one global handle per entry of the registration list, a
 * registry pairing an array of types with a name map from name to array index, and the text
 * parsers. RegisterDataTypes creates and records each type and stores it in its global.
 * GetDataTypeFromName looks a name up directly and then through fixed aliases, and GetTypeName
 * maps a handle to its word in files. UnregisterDataTypes destroys every recorded page, frees the
 * registry and resets the globals, so the handles are usable only between the two calls.
 */
#include "sdk/object/znx_data_types.h"

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_name_map.h"

// Each global starts as the undefined type and becomes valid only when RegisterDataTypes assigns
// it.
#define ZNX_DEFINE_DATA_TYPE(id, name, code) ZnxDataType Znx##id##DT;
ZNX_REGISTERED_DATA_TYPES(ZNX_DEFINE_DATA_TYPE)
#undef ZNX_DEFINE_DATA_TYPE

namespace {

// Created with the first registration, released by UnregisterDataTypes.
ZnxArray<ZnxDataType>* gTypes = nullptr;
// Both are created together on the first recorded registration and deleted together.
ZnxNameMap* gNames = nullptr;

// The name map cannot hold a null value, so indices are stored one up.
void* IndexValue(int32_t index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1); }
// Inverse of IndexValue: a stored 1 gives index 0.
int32_t ValueIndex(void* value) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(value) - 1); }

struct Alias {
  const char* alias;
  const char* name;
};
// Alternate names, each mapped to a registered name and consulted only after a direct lookup
// fails.
constexpr Alias kAliases[] = {
    {"bool", "Bool"},           {"int", "Integer"},        {"ColorRGB", "Color"},
    {"ColorRGBA", "ColorAndAlpha"}, {"WqTime", "Time"},    {"WqTimeCode", "TimeCode"},
    {"enum", "Enum"},           {"double", "Number"},      {"Vector2D", "Vector2"},
    {"Vector3D", "Vector"},     {"Vector4D", "Vector4"},   {"float", "Float"},
    {"matrix4x4", "Matrix"},
};

ZnxDataType FindRegistered(const char* name) {
  if (!gNames || !name) return ZnxDataType();
  void* value = gNames->Find(name);
  // A missing name gives a null value and so the undefined type.
  return value ? gTypes->GetAt(ValueIndex(value)) : ZnxDataType();
}

struct TypeWord {
  const ZnxDataType* type;
  const char* word;
};

// Words of the types in files; searched first for the very handle, then for its type code.
const TypeWord kTypeWords[] = {
    {&ZnxByteDT, "Byte"},
    {&ZnxUByteDT, "UByte"},
    {&ZnxShortDT, "Short"},
    {&ZnxUShortDT, "UShort"},
    {&ZnxUIntegerDT, "UInteger"},
    {&ZnxLongLongDT, "LongLong"},
    {&ZnxULongLongDT, "ULongLong"},
    {&ZnxHalfFloatDT, "HalfFloat"},
    {&ZnxActionDT, "Action"},
    {&ZnxBoolDT, "bool"},
    {&ZnxIntegerDT, "int"},
    {&ZnxColorDT, "ColorRGB"},
    {&ZnxColorAndAlphaDT, "ColorRGBA"},
    {&ZnxTimeDT, "WqTime"},
    {&ZnxTimeCodeDT, "WqTimeCode"},
    {&ZnxEnumDT, "enum"},
    {&ZnxNumberDT, "double"},
    {&ZnxVector2DT, "Vector2D"},
    {&ZnxVectorDT, "Vector3D"},
    {&ZnxVector4DT, "Vector4D"},
    {&ZnxReferencePropertyDT, "ReferenceProperty"},
    {&ZnxWqStringDT, "WqString"},
    {&ZnxObjectDT, "object"},
    {&ZnxEventDT, "event"},
    {&ZnxStringListDT, "stringlist"},
    {&ZnxFloatDT, "float"},
    {&ZnxCharPtrDT, "charptr"},
    {&ZnxBlobDT, "Blob"},
    {&ZnxMatrixDT, "matrix4x4"},
    {&ZnxCompoundDT, "Compound"},
    {&ZnxDistanceDT, "Distance"},
    {&ZnxPresetsDT, "Presets"},
    {&ZnxStatisticsDT, "Statistics"},
    {&ZnxUnitsDT, "Units"},
    {&ZnxWarningDT, "Warning"},
    {&ZnxDateTimeDT, "DateTime"},
    {&ZnxWebDT, "Web"},
    {&ZnxTextLineDT, "TextLine"},
    {&ZnxAliasDT, "Alias"},
    {&ZnxVisibilityInheritanceDT, "Visibility Inheritance"},
};

// Copies the bytes of T; a null destination is refused.
template <typename T>
bool Store(void* destination, T value) {
  if (!destination) return false;
  std::memcpy(destination, &value, sizeof value);
  return true;
}

}  // namespace

// Returns the global handles, which are undefined before RegisterDataTypes and after
// UnregisterDataTypes.
ZnxDataType ZnxDataType::FromTypeCode(int32_t code) {
  switch (code) {
    case 1: return ZnxByteDT;
    case 2: return ZnxUByteDT;
    case 3: return ZnxShortDT;
    case 4: return ZnxUShortDT;
    case 5: return ZnxUIntegerDT;
    case 6: return ZnxLongLongDT;
    case 7: return ZnxULongLongDT;
    case 8: return ZnxHalfFloatDT;
    case 9: return ZnxBoolDT;
    case 10: return ZnxIntegerDT;
    case 11: return ZnxFloatDT;
    case 12: return ZnxNumberDT;
    case 13: return ZnxVector2DT;
    case 14: return ZnxVectorDT;
    case 15: return ZnxVector4DT;
    case 16: return ZnxMatrixDT;
    case 17:
    case -17: return ZnxEnumDT;
    case 18: return ZnxWqStringDT;
    case 19: return ZnxTimeDT;
    case 20: return ZnxReferenceDT;
    case 21: return ZnxBlobDT;
    case 22: return ZnxDistanceDT;
    case 23: return ZnxDateTimeDT;
    default: return ZnxDataType();
  }
}

const char* ZnxDataType::GetTypeName() const {
  for (const TypeWord& row : kTypeWords) {
    // Matching the handle itself first lets a type that shares its code with an earlier row still
    // get its own word.
    if (row.type->IsValid() && *row.type == *this) return row.word;
  }
  // An undefined handle has code 0 too, but it is no type at all.
  if (!IsValid()) return "unknown";
  // The second pass goes by code, so a distinct type with a registered code takes the first row
  // carrying that code.
  const int32_t code = GetType();
  for (const TypeWord& row : kTypeWords) {
    if (row.type->IsValid() && row.type->GetType() == code) return row.word;
  }
  return "unknown";
}

// Text parsers: outside text never reaches atoi/atof, whose overflow is undefined; numbers
// beyond the destination's range saturate at its limits.
bool ZnxDataType::ParseChar(void* destination, const ZnxString& text) {
  // Parsing clamps to the destination range, so "300" stores 127 and "12abc" stores 12.
  return Store(destination, static_cast<int8_t>(ZnxLeadingInteger(text.Buffer(), INT8_MIN, INT8_MAX)));
}
bool ZnxDataType::ParseUChar(void* destination, const ZnxString& text) {
  return Store(destination, static_cast<uint8_t>(ZnxLeadingInteger(text.Buffer(), 0, UINT8_MAX)));
}
bool ZnxDataType::ParseShort(void* destination, const ZnxString& text) {
  return Store(destination,
               static_cast<int16_t>(ZnxLeadingInteger(text.Buffer(), INT16_MIN, INT16_MAX)));
}
bool ZnxDataType::ParseUShort(void* destination, const ZnxString& text) {
  return Store(destination, static_cast<uint16_t>(ZnxLeadingInteger(text.Buffer(), 0, UINT16_MAX)));
}
bool ZnxDataType::ParseUInt(void* destination, const ZnxString& text) {
  // The unsigned parser takes only a maximum; the tests expect "-7" to store 0.
  return Store(destination, static_cast<uint32_t>(ZnxLeadingUnsigned(text.Buffer(), UINT32_MAX)));
}
bool ZnxDataType::ParseInt(void* destination, const ZnxString& text) {
  return Store(destination,
               static_cast<int32_t>(ZnxLeadingInteger(text.Buffer(), INT32_MIN, INT32_MAX)));
}
bool ZnxDataType::ParseLongLong(void* destination, const ZnxString& text) {
  return Store(destination, ZnxLeadingInteger(text.Buffer(), INT64_MIN, INT64_MAX));
}
bool ZnxDataType::ParseULongLong(void* destination, const ZnxString& text) {
  return Store(destination, ZnxLeadingUnsigned(text.Buffer(), UINT64_MAX));
}
bool ZnxDataType::ParseDouble(void* destination, const ZnxString& text) {
  return Store(destination, ZnxLeadingDouble(text.Buffer()));
}
bool ZnxDataType::ParseHalfFloat(void* destination, const ZnxString& text) {
  // The double is narrowed to float and then to half.
  return Store(destination, ZnxHalfFloat(ZnxNarrowToFloat(ZnxLeadingDouble(text.Buffer()))).Bits());
}
bool ZnxDataType::ParseBool(void* destination, const ZnxString& text) {
  // A case-sensitive exact match, so "TRUE" stores 0.
  return Store(destination, static_cast<uint8_t>(text == "true" ? 1 : 0));
}

// The page is created before the name check, so a name already registered still returns a new
// valid type, but that type is returned without being recorded in the registry.
ZnxDataType ZnxManager::RegisterDataType(const char* name, int32_t typeCode) {
  ZnxDataType type = ZnxDataType::Create(name, typeCode);
  if (!type.IsValid() || GetDataTypeFromName(name).IsValid()) return type;
  if (!gTypes) {
    gTypes = ZnxNew<ZnxArray<ZnxDataType>>();
    gNames = ZnxNew<ZnxNameMap>(20);
  }
  int32_t index = gTypes->Add(type);
  // A failed name insertion removes the array entry just added, keeping every stored index equal
  // to its type's position.
  if (index >= 0 && !gNames->Add(name, IndexValue(index))) gTypes->RemoveLast();
  return type;
}

int32_t ZnxManager::GetDataTypeCount() { return gTypes ? gTypes->GetCount() : 0; }

ZnxDataType ZnxManager::GetDataType(int32_t index) {
  return gTypes ? gTypes->GetAt(index) : ZnxDataType();
}

ZnxDataType ZnxManager::GetDataTypeFromName(const char* name) {
  ZnxDataType found = FindRegistered(name);
  // A null name stops before the alias search.
  if (found.IsValid() || !name) return found;
  for (const Alias& a : kAliases) {
    // An alias resolves only if its target name is registered.
    if (std::strcmp(a.alias, name) == 0) return FindRegistered(a.name);
  }
  return ZnxDataType();
}

void ZnxManager::RegisterDataTypes() {
// Registers in list order and assigns each global.
#define ZNX_REGISTER_DATA_TYPE(id, name, code) Znx##id##DT = RegisterDataType(name, code);
  ZNX_REGISTERED_DATA_TYPES(ZNX_REGISTER_DATA_TYPE)
#undef ZNX_REGISTER_DATA_TYPE
}

void ZnxManager::UnregisterDataTypes() {
  if (gTypes) {
    // Each page is destroyed before the registry that recorded it is freed.
    for (ZnxDataType& type : *gTypes) type.Destroy();
    ZnxDelete(gTypes);
    ZnxDelete(gNames);
    gTypes = nullptr;
    gNames = nullptr;
  }
  // The pages are gone: a variable still naming one would lead the next reader into freed
  // memory, so each becomes the undefined type until the next registration.
#define ZNX_FORGET_DATA_TYPE(id, name, code) Znx##id##DT = ZnxDataType();
  ZNX_REGISTERED_DATA_TYPES(ZNX_FORGET_DATA_TYPE)
#undef ZNX_FORGET_DATA_TYPE
}
