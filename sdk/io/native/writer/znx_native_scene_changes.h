#pragma once
// The changes a native writer makes to a scene so that it fits an older layout or version,
// each recorded with what it takes to undo it. Restoring undoes them in reverse order, and
// only on objects that are still members of the scene, so hooks that add or remove objects
// between the preparation and the restore cannot make a change land on the wrong object.

#include <cstdint>
#include <functional>
#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_property.h"

class ZnxAnimLayer;
class ZnxDocument;
class ZnxObject;
class ZnxScene;

class ZnxNativeSceneChanges {
 public:
  ZnxNativeSceneChanges() = default;
  ~ZnxNativeSceneChanges() = default;
  ZnxNativeSceneChanges(const ZnxNativeSceneChanges&) = delete;
  ZnxNativeSceneChanges& operator=(const ZnxNativeSceneChanges&) = delete;

  // Clears the object's savable flag; nothing is recorded when it was already clear.
  void ClearSavable(ZnxObject* object);
  // Stores the value, recording the value before.
  void SetInt(ZnxObject* object, ZnxProperty property, int32_t value);
  void SetDouble(ZnxObject* object, ZnxProperty property, double value);
  // The object's animatable Number property of that name, created for the write (and
  // destroyed, with the curve nodes made for it, by the restore) when the object has none.
  // An existing property is used as it is and keeps its value afterwards.
  ZnxProperty EnsureNumber(ZnxObject* object, const char* name, double value, bool* created = nullptr);
  // Connects the source's curves, channel by channel, to a new curve node of the destination
  // in every layer of the scene in which the source is animated and the destination is not.
  void CopyAnimation(ZnxScene* scene, ZnxProperty destination, const ZnxProperty& source);
  // The same in one layer.
  void CopyAnimationInLayer(ZnxAnimLayer* layer, ZnxProperty destination, const ZnxProperty& source);
  // The property's first source object becomes a destination of the property instead, its
  // other destinations disconnected; the restore puts both back.
  void ReverseReference(ZnxObject* owner, ZnxProperty property);
  // Any other change, with its undo; the owner decides whether the undo still applies.
  void Record(ZnxObject* owner, std::function<void()> undo);

  // Undoes every recorded change whose object is still in the scene (or one of its
  // documents), newest first, and forgets them all.
  void Restore(ZnxScene* scene);
  int32_t GetCount() const { return static_cast<int32_t>(mChanges.size()); }

 private:
  struct Change {
    ZnxObject* mObject;
    std::function<void()> mUndo;
  };
  std::vector<Change> mChanges;
};

// The connections both drivers make before the sections: materials and textures that layer
// elements name, connected to the nodes, and the videos that stand for texture and gobo
// files. They exist for the write only: TakeBack disconnects what was connected and destroys
// the videos that were made.
class ZnxNativeWriteConnections {
 public:
  ZnxNativeWriteConnections() = default;
  ~ZnxNativeWriteConnections() { TakeBack(); }
  ZnxNativeWriteConnections(const ZnxNativeWriteConnections&) = delete;
  ZnxNativeWriteConnections& operator=(const ZnxNativeWriteConnections&) = delete;

  // Layers of a scene, then the media of the document and of every document below it.
  void Make(ZnxDocument* document);
  void TakeBack();

 private:
  ZnxArray<ZnxObject*> mPairs;  // (source, destination) pairs
  ZnxArray<ZnxObject*> mVideos;
};
