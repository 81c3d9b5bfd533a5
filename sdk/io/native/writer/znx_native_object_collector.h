#pragma once
// The objects of one class in a document and its sub-documents, ordered by reference depth:
// the objects that are instances of others come after those they can refer to.

#include <cstdint>
#include <vector>

class ZnxClassId;
class ZnxDocument;
class ZnxObject;
class ZnxObjectTypeTable;

struct ZnxCollectedObject {
  ZnxObject* mObject;
  int32_t mDepth;
};
using ZnxCollectedObjects = std::vector<ZnxCollectedObject>;

// Steps from the object through its reference objects until none follows; a loop of
// reference objects ends at its first repeat.
int32_t ZnxNativeReferenceDepth(const ZnxObject* object);

// Inserts after the last entry whose depth is not greater, so objects of one depth keep the
// order they were found in. The scan starts at the end: without templates it is one step.
void ZnxInsertCollectedObject(ZnxCollectedObjects& list, ZnxObject* object);

// Appends the members of the class (or a derived one) of the document, then those of its
// sub-documents, depth first, each document once. The excluded object is skipped.
void ZnxCollectObjectsOfClass(ZnxDocument* document, const ZnxClassId& classId, ZnxCollectedObjects& list,
                              const ZnxObject* excluded = nullptr);

// The members whose type the table writes as generic objects, savable ones only.
void ZnxCollectGenericObjects(ZnxDocument* document, const ZnxObjectTypeTable& table, ZnxCollectedObjects& list);
