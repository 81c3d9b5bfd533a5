/*
 * Builds the depth-ordered lists that the native writer's passes iterate over. Each object's
 * reference depth is counted along its page sources. The object is then inserted at the end of the
 * run of entries with its depth. A recursive visit walks a document's members before its
 * sub-documents, with a predicate that selects by class or by the type table's generic flag.
 */
#include "sdk/io/native/writer/znx_native_object_collector.h"

#include <functional>
#include <unordered_set>

#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/writer/znx_object_type_table.h"
#include "sdk/scene/znx_document.h"

int32_t ZnxNativeReferenceDepth(const ZnxObject* object) {
  std::unordered_set<const ZnxObject*> seen;
  int32_t depth = 0;
  // For a chain X→A→B→A the loop counts A and B, then stops at the repeated A, so X gets depth 2.
  // A null object gets depth 0.
  for (const ZnxObject* at = object ? object->GetPageSource() : nullptr; at && seen.insert(at).second;
       at = at->GetPageSource())
    ++depth;
  return depth;
}

void ZnxInsertCollectedObject(ZnxCollectedObjects& list, ZnxObject* object) {
  const int32_t depth = ZnxNativeReferenceDepth(object);
  size_t at = list.size();
  while (at > 0 && list[at - 1].mDepth > depth) --at;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), ZnxCollectedObject{object, depth});
}

namespace {

void CollectorVisit(ZnxDocument* document, const std::function<bool(ZnxObject*)>& keep, ZnxCollectedObjects& list,
                    std::unordered_set<const ZnxDocument*>& visited) {
  // The visited set keeps a document reached twice from being listed twice.
  if (!document || !visited.insert(document).second) return;
  const int32_t count = document->GetMemberCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxObject* member = document->GetMember(i);
    if (member && keep(member)) ZnxInsertCollectedObject(list, member);
  }
  // Sub-documents are entered only after all the document's own members are listed, in a separate
  // loop.
  for (int32_t i = 0; i < count; ++i)
    if (ZnxDocument* sub = ZnxObjectCast<ZnxDocument>(document->GetMember(i)))
      CollectorVisit(sub, keep, list, visited);
}

}  // namespace

void ZnxCollectObjectsOfClass(ZnxDocument* document, const ZnxClassId& classId, ZnxCollectedObjects& list,
                              const ZnxObject* excluded) {
  std::unordered_set<const ZnxDocument*> visited;
  CollectorVisit(
      document, [&](ZnxObject* o) { return o != excluded && o->GetClassId().Is(classId); }, list, visited);
}

void ZnxCollectGenericObjects(ZnxDocument* document, const ZnxObjectTypeTable& table, ZnxCollectedObjects& list) {
  std::unordered_set<const ZnxDocument*> visited;
  CollectorVisit(
      document,
      [&](ZnxObject* o) {
        const ZnxObjectTypeEntry* entry = table.Find(ZnxRuntimeTypeName(o));
        // Only types found in the table and marked generic qualify, and only savable objects among
        // them.
        return ZnxIsSavableObject(o) && entry && entry->mGeneric;
      },
      list, visited);
}
