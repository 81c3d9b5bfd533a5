#pragma once
// The object types one native write emits, in the order their first object was met, with
// the number of objects of each. The "Definitions" section is written from it, and its flags
// tell the "Objects" section which types the generic object writer handles and the 7.x
// property blocks which types have a property template.

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_class_id.h"

class ZnxObject;

struct ZnxObjectTypeEntry {
  ZnxString mTypeName;
  ZnxClassId mClassId;  // of the first object added under the name
  int32_t mCount = 1;
  bool mExactClass = true;
  bool mGeneric = true;
  bool mTemplate = true;  // 7.x only
};

class ZnxObjectTypeTable {
 public:
  ZnxObjectTypeTable() = default;
  ~ZnxObjectTypeTable() { Clear(); }
  ZnxObjectTypeTable(const ZnxObjectTypeTable&) = delete;
  ZnxObjectTypeTable& operator=(const ZnxObjectTypeTable&) = delete;

  // An empty or null name adds nothing and answers false.
  bool Add(const char* typeName, const ZnxClassId& classId, bool exactClass);
  // Adds the object under its runtime class's type name (or under typeName when given).
  bool AddObject(const ZnxObject* object, const char* typeName = nullptr);
  ZnxObjectTypeEntry* Find(const char* typeName) const;
  // Moves the entry of that name to the position (clamped to the end); false when absent.
  bool MoveTo(const char* typeName, int32_t position);
  bool MoveToEnd(const char* typeName) { return MoveTo(typeName, INT32_MAX); }

  int32_t GetCount() const { return static_cast<int32_t>(mEntries.size()); }
  ZnxObjectTypeEntry* GetAt(int32_t index) const { return mEntries[index]; }
  int32_t GetTotal() const { return mTotal; }
  void Clear();

 private:
  std::vector<ZnxObjectTypeEntry*> mEntries;
  std::map<std::string, ZnxObjectTypeEntry*> mByName;
  int32_t mTotal = 0;
};

// The type name of an object's runtime class, taken from the nearest ancestor that has one.
const char* ZnxRuntimeTypeName(const ZnxObject* object);
