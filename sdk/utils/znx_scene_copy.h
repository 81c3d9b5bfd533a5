#pragma once
// A copy of a scene to work on: writers that must triangulate, deform, rename or re-pivot what
// they write do it on the copy, so the scene they were given is left as it was. The copy is
// destroyed with this object.

#include "sdk/scene/znx_clone_manager.h"

class ZnxObject;
class ZnxScene;

class ZnxSceneCopy {
 public:
  // Null scene, or a clone run that fails: Get() is null.
  explicit ZnxSceneCopy(ZnxScene* scene);
  ~ZnxSceneCopy();
  ZnxSceneCopy(const ZnxSceneCopy&) = delete;
  ZnxSceneCopy& operator=(const ZnxSceneCopy&) = delete;

  ZnxScene* Get() const { return mCopy; }
  // The copy of an object of the scene, of the object's own class; null when it has none (the
  // scene's root node maps to the copy's root node).
  template <typename T>
  T* Find(const T* original) const {
    return static_cast<T*>(FindObject(original, T::ClassId));
  }

 private:
  ZnxObject* FindObject(const ZnxObject* original, const ZnxClassId& classId) const;

  ZnxScene* mOriginal = nullptr;
  ZnxScene* mCopy = nullptr;
  ZnxCloneTable mTable;
};
