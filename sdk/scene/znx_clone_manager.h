#pragma once
// Copies a set of connected objects so that the copies are connected among themselves as
// the originals were. The clone table maps each object to copy onto an element that says how
// to copy it and, once done, holds the copy; each object's own Clone makes the copy, the
// clone manager decides what is copied and re-makes the connections.
//
// A clone manager is a short-lived local: one per clone run.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"

class ZnxClassId;
class ZnxObject;
class ZnxObjectFilter;
class ZnxStatus;

struct ZnxCloneSetElement {
  enum Policy : int32_t {
    // Source policy: connect the copy to the object's own sources.
    eSourceOriginals = 1,
    // Source policy: connect the copy to the copies of sources that are in the table.
    eSourceCopies = 2,
    // Destination policy: connect the copy to the object's destinations outside the table.
    eDestinationsOutside = 1,
  };

  ZnxCloneSetElement(int32_t sourcePolicy = eSourceCopies, int32_t destinationPolicy = eDestinationsOutside,
                     int32_t cloneType = 0)
      : mCloneType(cloneType), mSourcePolicy(sourcePolicy), mDestinationPolicy(destinationPolicy) {}

  // For ZnxObject::Clone: 0 a plain copy, 1 a copy whose properties inherit from the object.
  int32_t mCloneType;
  int32_t mSourcePolicy;
  int32_t mDestinationPolicy;
  ZnxObject* mClone = nullptr;
  bool mLayersDone = false;
  bool mConnectionsDone = false;
};

// Iterated in address order of the copied objects.
using ZnxCloneTable = ZnxMap<ZnxObject*, ZnxCloneSetElement>;

// The copy the table already records for the object when it is of the class, else null; a
// null table records nothing.
ZnxObject* ZnxFindRecordedClone(void* cloneTable, const ZnxObject* original,
                                const ZnxClassId& classId);
// A new object of the original's class in the container, copied from the original with the
// cloning flag raised during the copy, and recorded for the original when the table has an
// entry for it; null when it cannot be made.
ZnxObject* ZnxCloneByCopy(const ZnxObject* original, ZnxObject* container, void* cloneTable);

class ZnxCloneManager {
 public:
  ZnxCloneManager() = default;
  virtual ~ZnxCloneManager() = default;
  ZnxCloneManager(const ZnxCloneManager&) = delete;
  ZnxCloneManager& operator=(const ZnxCloneManager&) = delete;

  // Clones the object with everything it depends on into the container and returns the copy.
  // Null for a null object and when any part of the run fails (the status, when given, then
  // says why); the object itself is never returned. With a table the caller's is used and
  // keeps every copy made; otherwise a temporary one.
  static ZnxObject* Clone(ZnxObject* object, ZnxCloneTable* set = nullptr, ZnxObject* container = nullptr,
                          ZnxStatus* status = nullptr);

  // Makes every missing copy, then re-points layer references and re-makes connections for
  // every entry; true when all of it succeeded. Entries already done are not done again.
  virtual bool CloneAll(ZnxCloneTable& set, ZnxObject* container);
  // Adds every object reachable from the object through sources and source properties, up
  // to depth levels (1 to 255), each with a copy of the template.
  virtual void CollectDependents(ZnxCloneTable& set, ZnxObject* object, const ZnxCloneSetElement& element,
                                 ZnxObjectFilter* filter, int32_t depth);
  // The objects CollectDependents adds, appended in the order their connections reach them
  // (breadth first, connection order), which unlike the table's order does not depend on
  // where the objects happen to lie in memory.
  static void CollectDependentsInOrder(ZnxArray<ZnxObject*>& ordered, ZnxObject* object,
                                       ZnxObjectFilter* filter, int32_t depth);
  // Appends the characters that use the object, each after its input.
  virtual void CollectCharacterUsers(ZnxObject* object, ZnxCloneTable& set, ZnxArray<ZnxObject*>& list);
  // True for objects that the clone of a geometry brings along by itself (deformers,
  // clusters, blend-shape channels and shapes in use by a geometry).
  virtual bool IsClonedWithGeometry(ZnxObject* object);

  // Notes whether the object already lives in the container's document; only ever turns on.
  void CheckSameDocument(ZnxObject* object, ZnxObject* container);
  bool IsSameDocument() const { return mSameDocument; }

  bool FixLayerElementReferences(ZnxCloneTable::Node* entry, ZnxCloneTable& set);
  bool Reconnect(ZnxCloneTable::Node* entry, ZnxCloneTable& set);

 private:
  bool mSameDocument = false;
};
