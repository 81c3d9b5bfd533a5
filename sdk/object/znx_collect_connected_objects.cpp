/*
 * Implements the depth-limited walk. It visits the root's root property, then each property the
 * root owns. For each property, it inserts the filter-matching source objects and the owners of
 * source properties, and recurses into each newly inserted object with one level less depth.
 */
#include "sdk/object/znx_collect_connected_objects.h"

#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace {

constexpr uint32_t kDeepest = 255;

bool Accepts(const ZnxObjectFilterRef& filter, ZnxObject* object) {
  return !filter.Get() || filter->Match(object->GetRootProperty(), 0);
}

}  // namespace

int32_t ZnxCollectConnectedObjects(ZnxObjectSet& set, ZnxObject* root, ZnxObjectFilterRef filter,
                                   uint32_t depth) {
  if (!root || depth < 1 || depth > kDeepest) return 0;
  const int32_t before = set.GetCount();
  // The root property has id 0, which sends the next step to GetFirstProperty. After that,
  // GetNextProperty runs until it returns an invalid property.
  for (ZnxProperty property = root->GetRootProperty(); property.IsValid();
       property = property.GetId() == 0 ? root->GetFirstProperty()
                                        : root->GetNextProperty(property)) {
    const int32_t sources = property.CountSourcesMatching(filter.Get());
    for (int32_t i = 0; i < sources; ++i) {
      ZnxObject* source = property.GetSourceMatching(filter.Get(), i);
      if (!source) continue;
      // Insert reports true only for a new entry, so objects already in the set are not walked
      // again, and cycles end.
      if (set.Insert(source).second)
        ZnxCollectConnectedObjects(set, source, ZnxObjectFilterRef(filter.Get()), depth - 1);
    }
    const int32_t sourceProperties = property.CountSourceProperties();
    for (int32_t i = 0; i < sourceProperties; ++i) {
      const ZnxProperty sourceProperty = property.GetSourceProperty(i);
      if (!sourceProperty.IsValid() || sourceProperty.GetId() == 0) continue;
      ZnxObject* owner = sourceProperty.GetOwner();
      if (!owner || set.Find(owner) || !Accepts(filter, owner)) continue;
      if (set.Insert(owner).second)
        ZnxCollectConnectedObjects(set, owner, ZnxObjectFilterRef(filter.Get()), depth - 1);
    }
  }
  // The set may already hold objects, so the difference counts only what this call and its
  // recursion added.
  return set.GetCount() - before;
}
