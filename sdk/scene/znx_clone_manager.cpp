/*
 * Collects an object's sources into a clone table, makes the copies, then re-points layer-element
 * references and re-makes connections, so that the copies link to each other as the originals did.
 * Clone drives the run. It first decides whether the container shares the object's document,
 * collects dependents breadth first and adds the characters that use them. It then drops objects
 * that a geometry's own clone brings along and hands the table to CloneAll. CloneAll makes every
 * missing copy through each object's Clone before any entry is reconnected, so re-pointing and
 * reconnecting can find the copy of any entry. The done flags in each element stop a later
 * CloneAll over the same table from repeating that work.
 */
#include "sdk/scene/znx_clone_manager.h"

#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_registered_class.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Deepest walk that CollectSourceObjects accepts; Clone passes it so that sources are collected up
// to 255 levels away.
constexpr int32_t kMaxDepth = 255;

// Classes the clone run treats specially are known by their registered names.
ZnxClassId ClassNamed(const ZnxObject* object, const char* name) {
  // An invalid id for a null object or one without a manager; the helpers below treat an invalid
  // id as an unregistered class and find nothing.
  return (object && object->GetManager()) ? ZnxRegisteredClass(object->GetManager(), name) : ZnxClassId();
}

bool IsA(const ZnxObject* object, const char* className) { return ZnxIsOfRegisteredClass(object, className); }

// 0 when the class is not registered; the object is dereferenced only after ClassNamed has
// returned a valid id, which it never does for a null object.
int32_t CountDestinationsOf(const ZnxObject* object, const char* className) {
  ZnxClassId classId = ClassNamed(object, className);
  if (!classId.IsValid()) return 0;
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(classId);
  return object->GetRootProperty().CountDestinationsMatching(filter.Get());
}

// The index-th destination of that class, or null when the class is not registered.
ZnxObject* DestinationOf(const ZnxObject* object, const char* className, int32_t index) {
  ZnxClassId classId = ClassNamed(object, className);
  if (!classId.IsValid()) return nullptr;
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(classId);
  return object->GetRootProperty().GetDestinationMatching(filter.Get(), index);
}

// A linear scan, so each call costs the length of the list.
bool InList(const ZnxArray<ZnxObject*>& list, const ZnxObject* object) {
  for (const ZnxObject* o : list) {
    if (o == object) return true;
  }
  return false;
}

// A null filter accepts every object; otherwise the filter is matched against the object's root
// property.
bool Accepts(ZnxObjectFilter* filter, ZnxObject* object) {
  return !filter || filter->Match(object->GetRootProperty(), 0);
}

// Every object reached from the object through the sources and the source-property owners of
// its properties, at most depth levels away; the object itself is not collected. Breadth
// first, so that an object is expanded from the shallowest level it is reached at.
void CollectSourceObjects(ZnxSet<ZnxObject*>& collected, ZnxObject* start, ZnxObjectFilter* filter,
                          int32_t depth, ZnxArray<ZnxObject*>* ordered = nullptr) {
  // Depth 0, a negative depth or one above 255 collects nothing. With depth 2 the start is
  // expanded at level 2; its sources are collected and queued at level 1, and their sources are
  // collected but not queued.
  if (!start || depth <= 0 || depth > kMaxDepth) return;
  struct Pending {
    ZnxObject* object;
    int32_t depth;
  };
  // A growing array read by index serves as the queue; at is copied out of it, so adding entries
  // while reach runs cannot invalidate the entry being expanded.
  ZnxArray<Pending> queue;
  queue.Add({start, depth});
  for (int32_t head = 0; head < queue.GetCount(); ++head) {
    Pending at = queue[head];
    auto reach = [&](ZnxObject* found) {
      // Insert reports false in second for an object already collected, which stops cycles and
      // keeps the first, shallowest, discovery.
      if (!found || found == start || !collected.Insert(found).second) return;
      if (ordered) ordered->Add(found);
      if (at.depth > 1) queue.Add({found, at.depth - 1});
    };
    // The root property first, then the others in id order.
    for (ZnxProperty p = at.object->GetRootProperty(); p.IsValid();
         p = p == at.object->GetRootProperty() ? at.object->GetFirstProperty() : at.object->GetNextProperty(p)) {
      // Source objects are filtered by the filter itself; a source property's owner is checked
      // with Accepts below.
      for (int32_t i = 0, n = p.CountSourcesMatching(filter); i < n; ++i) {
        reach(p.GetSourceMatching(filter, i));
      }
      for (int32_t i = 0, n = p.CountSourceProperties(); i < n; ++i) {
        ZnxObject* owner = p.GetSourceProperty(i).GetOwner();
        if (owner && Accepts(filter, owner)) reach(owner);
      }
    }
  }
}

}  // namespace

// ---- one-call clone -------------------------------------------------------------------------

ZnxObject* ZnxCloneManager::Clone(ZnxObject* object, ZnxCloneTable* set, ZnxObject* container,
                                  ZnxStatus* status) {
  // Cleared first, so that a reused status reports only this run.
  if (status) status->Clear();
  if (!object) {
    if (status) status->SetCode(ZnxStatus::InvalidParameter);
    return nullptr;
  }
  ZnxCloneManager manager;
  // Decided before collecting, because CollectDependents adds animation layers and stacks only
  // when the container is in another document.
  manager.CheckSameDocument(object, container);
  ZnxCloneTable local;
  // Without a caller's table the local one holds the run and is discarded on return.
  ZnxCloneTable& table = set ? *set : local;
  // Every entry connects to the copies of its sources that are in the table and to the original's
  // destinations outside the table; clone type 0 is a plain copy.
  const ZnxCloneSetElement element(ZnxCloneSetElement::eSourceCopies, ZnxCloneSetElement::eDestinationsOutside, 0);
  // The base object class matches every object, so no source is filtered out.
  ZnxObjectFilterRef all = ZnxObjectFilter::OfClass(ZnxObject::ClassId);

  manager.CollectDependents(table, object, element, all.Get(), kMaxDepth);
  // The walk never collects its start, so the object is added here.
  table.Insert(object, element);

  ZnxArray<ZnxObject*> withGeometry;
  ZnxArray<ZnxObject*> characters;
  // Removals wait until after this loop so that the table is not changed while it is iterated.
  for (auto& entry : table) {
    if (manager.IsClonedWithGeometry(entry.mKey)) {
      withGeometry.Add(entry.mKey);
    } else {
      manager.CollectCharacterUsers(entry.mKey, table, characters);
    }
  }
  // Each listed character and its input are added with their own dependents; the input comes first
  // because CollectCharacterUsers appends it before its character.
  for (ZnxObject* character : characters) {
    manager.CollectDependents(table, character, element, all.Get(), kMaxDepth);
    table.Insert(character, element);
  }
  // Objects a geometry brings along are dropped so that CloneAll makes no separate copy of them;
  // the geometry's Clone records their copies in the table during the run.
  for (ZnxObject* brought : withGeometry) table.Remove(brought);

  bool ok = manager.CloneAll(table, container);
  auto* entry = table.Find(object);
  // Any failure in the run gives null, even when the object's own copy is in the table.
  ZnxObject* copy = (ok && entry) ? entry->GetValue().mClone : nullptr;
  if (!copy && status) {
    status->SetCodeFormatted(ZnxStatus::UnknownError, "The object \"%s\" could not be cloned", object->GetName());
  }
  return copy;
}

// ---- set building ---------------------------------------------------------------------------

void ZnxCloneManager::CheckSameDocument(ZnxObject* object, ZnxObject* container) {
  // Once on it stays on; a null object leaves it unchanged.
  if (!object || mSameDocument) return;
  // With no container the copy stays beside the original, which counts as the same document.
  if (!container) {
    mSameDocument = true;
    return;
  }
  // When the container is a document, the object's document destinations are compared with it
  // directly; otherwise a document counts when it is a destination of the container's root
  // property.
  ZnxDocument* document = ZnxObjectCast<ZnxDocument>(container);
  for (int32_t i = 0, n = object->GetDestinationObjectCount<ZnxDocument>(); i < n; ++i) {
    ZnxDocument* candidate = object->GetDestinationObject<ZnxDocument>(i);
    bool same = document ? candidate == document
                         : container->GetRootProperty().IsConnectedDestination(candidate) &&
                               ZnxObjectCast<ZnxDocument>(candidate);
    if (candidate && same) {
      mSameDocument = true;
      return;
    }
  }
}

void ZnxCloneManager::CollectDependents(ZnxCloneTable& set, ZnxObject* object, const ZnxCloneSetElement& element,
                                        ZnxObjectFilter* filter, int32_t depth) {
  ZnxSet<ZnxObject*> collected;
  CollectSourceObjects(collected, object, filter, depth);
  for (auto& found : collected) {
    ZnxObject* dependent = found.mKey;
    // Only the curve node's first layer destination and that layer's first stack are added; their
    // own sources are not collected.
    if (!mSameDocument && IsA(dependent, "ZnxAnimCurveNode")) {
      // A copy going to another document needs its own layer and stack to live in.
      if (ZnxObject* layer = DestinationOf(dependent, "ZnxAnimLayer", 0)) {
        set.Insert(layer, element);
        if (ZnxObject* stack = DestinationOf(layer, "ZnxAnimStack", 0)) set.Insert(stack, element);
      }
    }
    set.Insert(dependent, element);
  }
}

void ZnxCloneManager::CollectDependentsInOrder(ZnxArray<ZnxObject*>& ordered, ZnxObject* object,
                                               ZnxObjectFilter* filter, int32_t depth) {
  // The set only guards against duplicates and is discarded; ordered keeps the discovery order.
  ZnxSet<ZnxObject*> collected;
  CollectSourceObjects(collected, object, filter, depth, &ordered);
}

bool ZnxCloneManager::IsClonedWithGeometry(ZnxObject* object) {
  if (!object) return false;
  // A cluster counts when it feeds any deformer, even one that no geometry uses.
  if (IsA(object, "ZnxDeformer")) return CountDestinationsOf(object, "ZnxGeometry") > 0;
  if (IsA(object, "ZnxCluster")) return CountDestinationsOf(object, "ZnxDeformer") > 0;
  auto channelInUse = [](ZnxObject* channel) {
    // Only the channel's first blend shape decides whether the channel is in use.
    ZnxObject* blendShape = DestinationOf(channel, "ZnxBlendShape", 0);
    return blendShape && CountDestinationsOf(blendShape, "ZnxGeometry") > 0;
  };
  // A shape counts when any of its channels is in use; a shape in two channels, of which only the
  // second's blend shape feeds a geometry, still counts.
  if (IsA(object, "ZnxShape")) {
    for (int32_t i = 0, n = CountDestinationsOf(object, "ZnxBlendShapeChannel"); i < n; ++i) {
      if (channelInUse(DestinationOf(object, "ZnxBlendShapeChannel", i))) return true;
    }
    return false;
  }
  if (IsA(object, "ZnxBlendShapeChannel")) return channelInUse(object);
  return false;
}

void ZnxCloneManager::CollectCharacterUsers(ZnxObject* object, ZnxCloneTable& set, ZnxArray<ZnxObject*>& list) {
  if (!object) return;
  const ZnxProperty& root = object->GetRootProperty();
  for (int32_t i = 0, n = root.GetDestinationPropertyCount(nullptr); i < n; ++i) {
    ZnxObject* owner = root.GetDestinationProperty(nullptr, i).GetOwner();
    // Characters already in the table or in the list are skipped, so a character that uses several
    // objects is listed once.
    if (!owner || set.Find(owner) || InList(list, owner) || !IsA(owner, "ZnxCharacter")) continue;
    // The input is the first source of the character's SourceObject property; the character is
    // appended even when it has no input.
    ZnxObject* input = owner->FindProperty("SourceObject").GetSource(0);
    if (input && !set.Find(input) && !InList(list, input)) list.Add(input);
    list.Add(owner);
  }
}

ZnxObject* ZnxFindRecordedClone(void* cloneTable, const ZnxObject* original,
                                const ZnxClassId& classId) {
  // The table arrives untyped and must be a ZnxCloneTable. The result is null when there is no
  // entry, no copy yet, or a copy of another class.
  auto* table = static_cast<ZnxCloneTable*>(cloneTable);
  if (!table || !original) return nullptr;
  auto* entry = table->Find(const_cast<ZnxObject*>(original));
  ZnxObject* clone = entry ? entry->GetValue().mClone : nullptr;
  return clone && clone->GetClassId().Is(classId) ? clone : nullptr;
}

ZnxObject* ZnxCloneByCopy(const ZnxObject* original, ZnxObject* container, void* cloneTable) {
  ZnxManager* manager = original ? original->GetManager() : nullptr;
  if (!manager) return nullptr;
  ZnxObject* copy =
      manager->CreateObjectOfClass(original->GetClassId(), original->GetName(), container, nullptr);
  // A created object of another class is not returned.
  if (!copy || !copy->GetClassId().Is(original->GetClassId())) return nullptr;
  copy->SetObjectFlag(ZnxObject::eCloning, true);
  copy->Copy(*original);
  copy->SetObjectFlag(ZnxObject::eCloning, false);
  // Only an existing entry is filled; an original without one gets a copy that the table does not
  // record.
  if (auto* table = static_cast<ZnxCloneTable*>(cloneTable)) {
    if (auto* entry = table->Find(const_cast<ZnxObject*>(original))) entry->GetValue().mClone = copy;
  }
  return copy;
}

// ---- the run --------------------------------------------------------------------------------

bool ZnxCloneManager::CloneAll(ZnxCloneTable& set, ZnxObject* container) {
  // A failed copy does not stop the run; the remaining entries are still copied and reconnected,
  // and the result is false.
  bool ok = true;
  // A clone may add entries (a geometry records the copies of its deformers); walking by
  // successor keeps the walk valid while the tree grows.
  for (auto* entry = set.Begin(); entry; entry = ZnxCloneTable::Next(entry)) {
    // Each key is checked, so the flag can turn on partway through the run.
    CheckSameDocument(entry->mKey, container);
    ZnxCloneSetElement& element = entry->GetValue();
    // Skips entries already copied, by an earlier run or by another object's Clone, as when a
    // geometry records its deformers.
    if (element.mClone) continue;
    // The table is passed so that the object's Clone can record the copies it makes itself.
    element.mClone = entry->mKey->Clone(element.mCloneType, container, &set);
    if (!element.mClone) ok = false;
  }
  // Re-pointing and reconnecting start only after every copy exists, so an entry can find the copy
  // of one that lies later in the table.
  for (auto* entry = set.Begin(); entry; entry = ZnxCloneTable::Next(entry)) {
    if (!FixLayerElementReferences(entry, set)) ok = false;
    if (!Reconnect(entry, set)) ok = false;
  }
  return ok;
}

namespace {

// Writes into the copy's direct array the copies of the objects the original's array refers
// to. An object that is not in the table, or not yet copied, keeps its reference: the copy
// then shares it with the original rather than losing it. False when the copy's array does
// not match the original's or a copy is of another class.
template <typename T>
bool RepointReferences(ZnxLayerElementTemplate<T*>* original, ZnxLayerElementTemplate<T*>* copy,
                       ZnxCloneTable& set) {
  // No array in the original, or an empty one, leaves nothing to re-point.
  if (!original || !original->ZnxLayerElement::GetDirectArray()) return true;
  ZnxLayerElementArrayTemplate<T*>& from = original->GetDirectArray();
  const int32_t count = from.GetCount();
  if (count == 0) return true;
  if (!copy || !copy->ZnxLayerElement::GetDirectArray()) return false;
  ZnxLayerElementArrayTemplate<T*>& to = copy->GetDirectArray();
  // The arrays are matched index by index, so their counts must agree: an original with 1
  // reference and a copy with 0 fails.
  if (to.GetCount() != count) return false;
  // Locked for writing over the loop and released once after it, also when a copy of another class
  // is met.
  T** values = to.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  if (!values) return false;
  bool ok = true;
  for (int32_t j = 0; j < count; ++j) {
    T* referenced = from.GetAt(j);
    auto* known = referenced ? set.Find(referenced) : nullptr;
    if (!known || !known->GetValue().mClone) continue;
    if (T* replacement = ZnxObjectCast<T>(known->GetValue().mClone)) {
      values[j] = replacement;
    } else {
      ok = false;
    }
  }
  to.Release(&values);
  return ok;
}

}  // namespace

bool ZnxCloneManager::FixLayerElementReferences(ZnxCloneTable::Node* entry, ZnxCloneTable& set) {
  // No entry, key or copy is a failure; objects that hold no layers and entries already done
  // report success.
  if (!entry || !entry->mKey || !entry->GetValue().mClone) return false;
  ZnxCloneSetElement& element = entry->GetValue();
  ZnxLayerContainer* object = ZnxObjectCast<ZnxLayerContainer>(entry->mKey);
  if (element.mLayersDone || !object) return true;
  ZnxLayerContainer* copy = ZnxObjectCast<ZnxLayerContainer>(element.mClone);
  if (!copy) return false;
  // Marked done before re-pointing, so a failing entry is not tried again on a later run.
  element.mLayersDone = true;

  bool ok = true;
  // The i-th material layer of the original is paired with the i-th material layer of the copy.
  for (int32_t i = 0, n = object->GetLayerCount(ZnxLayerElement::eMaterial); i < n; ++i) {
    ZnxLayer* layer = object->GetLayer(i, ZnxLayerElement::eMaterial, false);
    ZnxLayer* copyLayer = copy->GetLayer(i, ZnxLayerElement::eMaterial, false);
    if (!RepointReferences<ZnxSurfaceMaterial>(layer ? layer->GetMaterials() : nullptr,
                                               copyLayer ? copyLayer->GetMaterials() : nullptr, set)) {
      ok = false;
    }
  }
  // Texture elements are looked at in every layer, for each texture type from the first to the
  // last inclusive. A missing copy layer gives a null copy element, which fails when the
  // original's element has references.
  for (int32_t i = 0, n = object->GetLayerCount(); i < n; ++i) {
    ZnxLayer* layer = object->GetLayer(i);
    ZnxLayer* copyLayer = copy->GetLayer(i);
    if (!layer) continue;
    for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
      if (!RepointReferences<ZnxTexture>(layer->GetTextures(type), copyLayer ? copyLayer->GetTextures(type) : nullptr,
                                         set)) {
        ok = false;
      }
    }
  }
  return ok;
}

bool ZnxCloneManager::Reconnect(ZnxCloneTable::Node* entry, ZnxCloneTable& set) {
  // No entry, key or copy is a failure; no policy at all, or connections already made, report
  // success.
  if (!entry || !entry->mKey || !entry->GetValue().mClone) return false;
  ZnxCloneSetElement& element = entry->GetValue();
  if ((element.mSourcePolicy == 0 && element.mDestinationPolicy == 0) || element.mConnectionsDone) return true;
  // Marked before the work, so a failed reconnection is not tried again.
  element.mConnectionsDone = true;
  bool ok = true;
  // The source bits can combine: with both set, a source falls back to its original only when no
  // copy of it was connected.
  const bool toCopies = (element.mSourcePolicy & ZnxCloneSetElement::eSourceCopies) != 0;
  const bool toOriginals = (element.mSourcePolicy & ZnxCloneSetElement::eSourceOriginals) != 0;
  const bool outside = (element.mDestinationPolicy & ZnxCloneSetElement::eDestinationsOutside) != 0;

  ZnxObject* object = entry->mKey;
  ZnxObject* copy = element.mClone;
  // A connection that already exists is left as it is and counts as success.
  auto connectSource = [&](ZnxProperty& target, ZnxObject* source) {
    if (target.IsConnectedSource(source)) return;
    if (!target.ConnectSource(source)) ok = false;
  };
  auto connectSourceProperty = [&](ZnxProperty& target, const ZnxProperty& source) {
    if (target.IsConnectedSourceProperty(source)) return;
    if (!target.ConnectSourceProperty(source)) ok = false;
  };

  // Properties are paired by position: the copy's properties are in the original's order.
  ZnxProperty from = object->GetRootProperty();
  ZnxProperty to = copy->GetRootProperty();
  const ZnxProperty fromRoot = from;
  const ZnxProperty toRoot = to;
  // first moves both walks from the root to the first property of the subtree. After that
  // NextInSubtree steps them in lockstep, and the walk ends when either side runs out.
  bool first = true;
  while (from.IsValid() && to.IsValid()) {
    // Properties whose names differ at the same position get no connections.
    if (from.GetHierarchicalName() == to.GetHierarchicalName()) {
      for (int32_t i = 0, n = from.CountSources(); i < n; ++i) {
        ZnxObject* source = from.GetSource(i);
        // Sources that a geometry brings along are skipped.
        if (!source || IsClonedWithGeometry(source)) continue;
        bool connected = false;
        if (toCopies) {
          // A source in the table without a copy is a failure. A source outside the table is
          // connected as the original only under eSourceOriginals; under Clone's element it stays
          // unconnected.
          if (auto* known = set.Find(source)) {
            if (ZnxObject* sourceCopy = known->GetValue().mClone) {
              connectSource(to, sourceCopy);
              connected = true;
            } else {
              ok = false;
            }
          }
        }
        if (toOriginals && !connected) connectSource(to, source);
      }
      for (int32_t i = 0, n = from.CountSourceProperties(); i < n; ++i) {
        ZnxProperty source = from.GetSourceProperty(i);
        // Source properties without a parent are skipped.
        if (!source.IsValid() || !source.GetParent().IsValid()) continue;
        bool connected = false;
        if (toCopies) {
          if (auto* known = set.Find(source.GetOwner())) {
            if (known->GetValue().mClone) {
              connectSourceProperty(to, source);
              connected = true;
            } else {
              ok = false;
            }
          }
        }
        if (toOriginals && !connected) connectSourceProperty(to, source);
      }
      if (outside) {
        // The copy's existing destinations, such as the container it was created in, so that none
        // is connected twice.
        ZnxArray<ZnxObject*> present;
        for (int32_t i = 0, n = to.CountDestinations(); i < n; ++i) present.Add(to.GetDestination(i));
        ZnxArray<ZnxObject*> seenCopies;
        ZnxObject* skipped = nullptr;
        for (int32_t i = 0, n = from.CountDestinations(); i < n; ++i) {
          ZnxObject* destination = from.GetDestination(i);
          if (!destination || IsClonedWithGeometry(destination)) continue;
          // A scene destination is not carried over. Its root node is remembered, so the same node
          // met later in the list is skipped too.
          if (ZnxScene* scene = ZnxObjectCast<ZnxScene>(destination)) {
            skipped = scene->GetRootNode();
            continue;
          }
          if (destination == skipped || InList(present, destination)) continue;
          // Destinations in the table are left to their own entries' reconnection; their copies
          // are remembered so that one also met as a destination is not connected again.
          if (auto* known = set.Find(destination)) {
            if (known->GetValue().mClone) seenCopies.Add(known->GetValue().mClone);
            continue;
          }
          if (InList(seenCopies, destination)) continue;
          if (!to.ConnectDestination(destination)) ok = false;
        }
        for (int32_t i = 0, n = from.CountDestinationProperties(); i < n; ++i) {
          ZnxProperty destination = from.GetDestinationProperty(i);
          if (!destination.IsValid()) continue;
          if (ZnxObject* owner = destination.GetOwner()) {
            if (IsClonedWithGeometry(owner) || set.Find(owner)) continue;
          }
          // Skipped when the copy already has a destination property of that name.
          if (to.FindDestinationPropertyByName(destination.GetName()).IsValid()) continue;
          if (!to.ConnectDestinationProperty(destination)) ok = false;
        }
      }
    }
    // Flags are copied only while no step of this entry has failed.
    if (ok) {
      static const uint32_t kCopiedFlags[] = {
          ZnxPropertyFlags::eStatic,   ZnxPropertyFlags::eAnimatable, ZnxPropertyFlags::eAnimated,
          ZnxPropertyFlags::eImported, ZnxPropertyFlags::eUserDefined, ZnxPropertyFlags::eNotSavable,
          ZnxPropertyFlags::eHidden,
      };
      // Each listed flag is set or cleared to match the original.
      for (uint32_t flag : kCopiedFlags) to.SetFlag(flag, from.HasFlag(flag));
    }
    if (first) {
      from = fromRoot.FirstInSubtree();
      to = toRoot.FirstInSubtree();
      first = false;
    } else {
      from = fromRoot.NextInSubtree(from);
      to = toRoot.NextInSubtree(to);
    }
  }
  return ok;
}
