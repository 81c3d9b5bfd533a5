/*
 * Records each change made to a scene for a write together with a closure that undoes it, keyed by
 * the object the change belongs to. The setters record nothing when the value or flag already
 * matches, so Restore only replays real changes. Restore collects the documents of the scene's
 * tree and their members, then runs the undos newest first for owners still among them, and
 * forgets all records. ZnxNativeWriteConnections keeps the material and texture connections and
 * the videos made by layer and media sync, and TakeBack disconnects and destroys them.
 */
#include "sdk/io/native/writer/znx_native_scene_changes.h"

#include <unordered_set>
#include <utility>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_scene.h"

void ZnxNativeSceneChanges::Record(ZnxObject* owner, std::function<void()> undo) {
  // A null owner or an empty closure is dropped, since Restore decides by owner whether to run the
  // undo.
  if (owner && undo) mChanges.push_back(Change{owner, std::move(undo)});
}

void ZnxNativeSceneChanges::ClearSavable(ZnxObject* object) {
  // An object already not savable records nothing, so the undo never sets the flag on an object
  // that lacked it.
  if (!object || !object->GetObjectFlag(ZnxObject::eSavable)) return;
  object->SetObjectFlag(ZnxObject::eSavable, false);
  Record(object, [object] { object->SetObjectFlag(ZnxObject::eSavable, true); });
}

void ZnxNativeSceneChanges::SetInt(ZnxObject* object, ZnxProperty property, int32_t value) {
  if (!object || !property.IsValid()) return;
  // The old value is captured by value; an equal value returns early with nothing recorded.
  const int32_t before = property.Get<int32_t>();
  if (before == value) return;
  property.Set(value);
  Record(object, [property, before]() mutable { property.Set(before); });
}

void ZnxNativeSceneChanges::SetDouble(ZnxObject* object, ZnxProperty property, double value) {
  if (!object || !property.IsValid()) return;
  const double before = property.Get<double>();
  if (before == value) return;
  property.Set(value);
  Record(object, [property, before]() mutable { property.Set(before); });
}

ZnxProperty ZnxNativeSceneChanges::EnsureNumber(ZnxObject* object, const char* name, double value, bool* created) {
  // The out flag is cleared first, so every early return reports that nothing was made.
  if (created) *created = false;
  if (!object || !name) return ZnxProperty();
  ZnxProperty existing = object->FindProperty(name);
  // An existing property is returned as it is: its value is not set and no undo is recorded.
  if (existing.IsValid()) return existing;
  ZnxProperty property = ZnxProperty::Create(object, ZnxNumberDT, name);
  if (!property.IsValid()) return property;
  property.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  property.SetFlag(ZnxPropertyFlags::eUserDefined, true);
  property.Set(value);
  if (created) *created = true;
  // The undo looks the property up by name when it runs, and the name is copied because the
  // caller's pointer may not live until the restore.
  Record(object, [object, copy = ZnxString(name)] {
    ZnxProperty made = object->FindProperty(copy.CStr());
    if (made.IsValid()) made.Destroy();
  });
  return property;
}

void ZnxNativeSceneChanges::CopyAnimation(ZnxScene* scene, ZnxProperty destination, const ZnxProperty& source) {
  if (!scene || !destination.IsValid() || !source.IsValid()) return;
  const int32_t layers = scene->GetSourceObjectCount<ZnxAnimLayer>();
  // Visits every animation layer connected to the scene as a source.
  for (int32_t l = 0; l < layers; ++l) CopyAnimationInLayer(scene->GetSourceObject<ZnxAnimLayer>(l), destination, source);
}

void ZnxNativeSceneChanges::CopyAnimationInLayer(ZnxAnimLayer* layer, ZnxProperty destination,
                                                 const ZnxProperty& source) {
  if (!layer || !destination.IsValid() || !source.IsValid()) return;
  ZnxAnimCurveNode* from = ZnxProperty(source).GetCurveNodeInLayer(layer, false);
  // Layers where the source has no curve node, or the destination already has one, are skipped, so
  // existing animation of the destination is never replaced or destroyed by the restore.
  if (!from || destination.GetCurveNodeInLayer(layer, false)) return;
  ZnxAnimCurveNode* to = destination.GetCurveNodeInLayer(layer, true);
  if (!to) return;
  // Channels stop at the smaller count of the two nodes; every curve of a channel is connected,
  // not only the first.
  for (int32_t channel = 0; channel < from->GetChannelCount() && channel < to->GetChannelCount(); ++channel)
    for (int32_t c = 0; c < from->GetCurveCount(channel); ++c)
      if (ZnxAnimCurve* curve = from->GetCurve(channel, c)) to->ConnectToChannel(curve, channel);
  // The curves stay with the source; only the node made for the copy goes.
  Record(destination.GetOwner(), [to] { to->Destroy(); });
}

void ZnxNativeSceneChanges::ReverseReference(ZnxObject* owner, ZnxProperty property) {
  if (!owner || !property.IsValid()) return;
  // Only the first source is reversed; any other sources stay connected as they were.
  ZnxObject* target = property.GetSource(0);
  if (!target) return;
  // The destinations are saved before they are disconnected so the undo can reconnect each one.
  std::vector<ZnxObject*> destinations;
  for (int32_t i = 0; i < property.CountDestinations(); ++i) destinations.push_back(property.GetDestination(i));
  property.DisconnectSource(target);
  property.DisconnectAllDestinations();
  property.ConnectDestination(target);
  Record(owner, [property, target, destinations]() mutable {
    property.DisconnectDestination(target);
    property.ConnectSource(target);
    for (ZnxObject* destination : destinations) property.ConnectDestination(destination);
  });
}

void ZnxNativeSceneChanges::Restore(ZnxScene* scene) {
  // A null scene leaves the set empty, so no undo runs and every record is still forgotten.
  std::unordered_set<const ZnxObject*> live;
  if (scene) {
    std::vector<ZnxDocument*> documents;
    ZnxCollectDocumentTree(scene, documents);
    for (ZnxDocument* document : documents) {
      live.insert(document);
      for (int32_t i = 0; i < document->GetMemberCount(); ++i) live.insert(document->GetMember(i));
    }
  }
  // Newest first puts repeated changes back in order: SetInt 1 to 2 then 2 to 3 is undone 3 to 2,
  // then 2 to 1, ending at the original 1.
  for (auto change = mChanges.rbegin(); change != mChanges.rend(); ++change)
    if (live.count(change->mObject)) change->mUndo();
  mChanges.clear();
}

void ZnxNativeWriteConnections::Make(ZnxDocument* document) {
  if (!document) return;
  // Only a scene gets connections made from its layers; every document of the tree then syncs its
  // media into the same lists.
  if (ZnxScene* scene = ZnxObjectCast<ZnxScene>(document)) {
    scene->ConnectMaterialsFromLayers(&mPairs);
    scene->ConnectTexturesFromLayers(&mPairs);
  }
  std::vector<ZnxDocument*> documents;
  ZnxCollectDocumentTree(document, documents);
  for (ZnxDocument* each : documents) each->SyncMediaObjects(&mVideos, &mPairs);
}

void ZnxNativeWriteConnections::TakeBack() {
  // The pairs are stored flat as source, destination; with four entries i is 2 then 0, and each
  // source is disconnected from its destination's root property, newest pair first.
  for (int32_t i = mPairs.GetCount() - 2; i >= 0; i -= 2) mPairs[i + 1]->GetRootProperty().DisconnectSource(mPairs[i]);
  // Clearing both lists makes a second TakeBack, as from the destructor, do nothing.
  mPairs.Clear();
  for (int32_t i = mVideos.GetCount() - 1; i >= 0; --i) ZnxObject::Destroy(mVideos[i]);
  mVideos.Clear();
}
