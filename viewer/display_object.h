#pragma once
// The viewer keeps one display object per SDK object it draws or needs, created on the first
// request and attached to the SDK object itself (its user value under the address of its
// unique id), so that the same display object is found again from the scene graph.
#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"

class NodeDisplayObject;
class SceneRenderer;
class ViewerCore;
class ZnxObject;

class ObjectAttachment {
 public:
  explicit ObjectAttachment(ZnxObject* object);
  virtual ~ObjectAttachment();
  ObjectAttachment(const ObjectAttachment&) = delete;
  ObjectAttachment& operator=(const ObjectAttachment&) = delete;
  ZnxObject* GetObject() const { return mObject; }

 private:
  ZnxObject* mObject;
};

class SceneDisplayObject : public ObjectAttachment {
 public:
  SceneDisplayObject(ZnxObject* object, ViewerCore* core);
  ~SceneDisplayObject() override;

  virtual bool Update(const ZnxTime& time) = 0;
  virtual bool Draw() = 0;
  virtual bool IsValid() const { return mValid; }
  virtual bool IsLight() const { return false; }
  virtual bool IsGeometry() const { return false; }
  virtual bool IsOverlay() const { return false; }
  virtual bool IsTransparent() const { return false; }

  SceneRenderer* GetRenderer() const;
  ViewerCore* GetViewerCore() const { return mCore; }
  bool IsEnabled() const { return mEnabled; }
  void AddInstance(NodeDisplayObject* node) { mInstances.Add(node); }
  int32_t GetInstanceCount() const { return mInstances.GetCount(); }
  NodeDisplayObject* GetInstance(int32_t index) const { return mInstances.GetAt(index); }

 protected:
  void SetValid(bool valid) { mValid = valid; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }

 private:
  bool mValid = true;
  bool mEnabled = true;
  ViewerCore* mCore;
  ZnxArray<NodeDisplayObject*> mInstances;
};

// The display object attached to the object, or null (also for objects whose display objects
// were destroyed).
SceneDisplayObject* FindDisplayObject(const ZnxObject* object);
bool HasDisplayObject(const ZnxObject* object);

// Destroys the display objects of the object and of everything reachable from it through
// source connections, each once; afterwards the objects carry the "destroyed" mark, so shared
// sources and cycles end the walk.
void DestroyDisplayObjects(ZnxObject* object);
