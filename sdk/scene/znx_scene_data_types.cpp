/*
 * Hands out the scene data types by name, making each one the first time it is asked for. Each is
 * kept in the slot with the same index as its table entry until released.
 */
#include "sdk/scene/znx_scene_data_types.h"

#include <strings.h>


namespace {

struct DataTypeEntry {
  const char* mName;
  int32_t mTypeCode;
};

// Names and type codes of the data types the scene classes use.
constexpr DataTypeEntry kEntries[] = {
    {"Compound", 0},        {"Bool", 9},
    {"Integer", 10},        {"Number", 12},
    {"Vector", 14},         {"Color", 14},
    {"Lcl Translation", 14}, {"Lcl Rotation", 14},
    {"Lcl Scaling", 14},    {"Visibility", 12},
    {"Visibility Inheritance", 9}, {"Enum", 17},
    {"WqString", 18},       {"Time", 19},
    {"object", 20},
};
constexpr int kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

ZnxDataType sTypes[kEntryCount];

}  // namespace

ZnxDataType ZnxSceneDataType(const char* name) {
  if (!name) return ZnxDataType();
  for (int i = 0; i < kEntryCount; ++i) {
    // Case-insensitive, so "vector" finds "Vector"; the first matching entry wins.
    if (strcasecmp(kEntries[i].mName, name) != 0) continue;
    if (!sTypes[i].IsValid()) sTypes[i] = ZnxDataType::Create(kEntries[i].mName, kEntries[i].mTypeCode);
    return sTypes[i];
  }
  return ZnxDataType();
}

void ZnxReleaseSceneDataTypes() {
  for (ZnxDataType& type : sTypes) {
    // Slots never asked for are skipped.
    if (type.IsValid()) type.Destroy();
  }
}
