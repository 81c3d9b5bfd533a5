/*
 * Builds the write's list of object types: each name maps to one heap entry, kept both in a vector
 * that fixes the output order and in a name map for lookup. Adding a name already present only
 * raises that entry's count, while mTotal counts every accepted add. Clear frees the entries the
 * table owns.
 */
#include "sdk/io/native/writer/znx_object_type_table.h"

#include <algorithm>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_object.h"

const char* ZnxRuntimeTypeName(const ZnxObject* object) {
  if (!object) return "";
  const char* name = object->GetCreationClass().GetFileType(true);
  return name ? name : "";
}

bool ZnxObjectTypeTable::Add(const char* typeName, const ZnxClassId& classId, bool exactClass) {
  if (!typeName || !*typeName) return false;
  // A repeated name keeps the class id and exact flag of its first add; only its count grows from
  // the default of 1.
  if (ZnxObjectTypeEntry* entry = Find(typeName)) {
    ++entry->mCount;
  } else {
    entry = ZnxNew<ZnxObjectTypeEntry>();
    entry->mTypeName = typeName;
    entry->mClassId = classId;
    entry->mExactClass = exactClass;
    mEntries.push_back(entry);
    mByName[typeName] = entry;
  }
  ++mTotal;
  return true;
}

bool ZnxObjectTypeTable::AddObject(const ZnxObject* object, const char* typeName) {
  if (!object) return false;
  const ZnxClassId runtime = object->GetCreationClass();
  return Add(typeName ? typeName : ZnxRuntimeTypeName(object), runtime, runtime == object->GetClassId());
}

ZnxObjectTypeEntry* ZnxObjectTypeTable::Find(const char* typeName) const {
  if (!typeName) return nullptr;
  auto found = mByName.find(typeName);
  return found == mByName.end() ? nullptr : found->second;
}

bool ZnxObjectTypeTable::MoveTo(const char* typeName, int32_t position) {
  ZnxObjectTypeEntry* entry = Find(typeName);
  if (!entry) return false;
  mEntries.erase(std::find(mEntries.begin(), mEntries.end(), entry));
  if (position < 0) position = 0;
  // After the erase the count no longer includes this entry, so clamping to it puts the entry
  // last.
  if (position > GetCount()) position = GetCount();
  mEntries.insert(mEntries.begin() + position, entry);
  return true;
}

void ZnxObjectTypeTable::Clear() {
  for (ZnxObjectTypeEntry* entry : mEntries) ZnxDelete(entry);
  mEntries.clear();
  mByName.clear();
  mTotal = 0;
}
