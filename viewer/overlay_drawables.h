#pragma once
// Markers, nulls and skeleton bones: line shapes drawn over the geometry in the overlay pass.
// Their display objects hold the shared CPU shapes; the drawables the shared GPU buffers.
#include "viewer/display_object.h"

class GpuBuffer;
class GpuContext;
class GpuDevice;
class ZnxMarker;
class ZnxNull;
class ZnxSkeleton;

class MarkerDisplayObject : public SceneDisplayObject {
 public:
  MarkerDisplayObject(ZnxMarker* marker, ViewerCore* core);
  ~MarkerDisplayObject() override;
  bool Update(const ZnxTime&) override { return true; }
  bool Draw() override { return true; }
  bool IsOverlay() const override { return true; }
  // The marker's type, clamped to the four shapes.
  int32_t GetShapeType() const { return mType; }

 private:
  int32_t mType = 0;
};

class MarkerDrawable : public MarkerDisplayObject {
 public:
  MarkerDrawable(ZnxMarker* marker, ViewerCore* core);
  ~MarkerDrawable() override;
  bool Draw() override;

 private:
  GpuContext* mContext = nullptr;
};

class NullDisplayObject : public SceneDisplayObject {
 public:
  NullDisplayObject(ZnxNull* null, ViewerCore* core);
  ~NullDisplayObject() override;
  bool Update(const ZnxTime&) override { return true; }
  bool Draw() override { return true; }
  bool IsOverlay() const override { return true; }
};

class NullDrawable : public NullDisplayObject {
 public:
  NullDrawable(ZnxNull* null, ViewerCore* core);
  ~NullDrawable() override;
  bool Draw() override;

 private:
  GpuContext* mContext = nullptr;
};

class SkeletonDisplayObject : public SceneDisplayObject {
 public:
  SkeletonDisplayObject(ZnxSkeleton* skeleton, ViewerCore* core);
  ~SkeletonDisplayObject() override;
  // Moves the bone line's far end to the parent joint, in this joint's space.
  bool Update(const ZnxTime& time) override;
  bool Draw() override { return mParent != nullptr; }
  bool IsOverlay() const override { return true; }
  SceneDisplayObject* GetParentDisplay() const { return mParent; }

 private:
  SceneDisplayObject* mParent = nullptr;
};

class SkeletonDrawable : public SkeletonDisplayObject {
 public:
  SkeletonDrawable(ZnxSkeleton* skeleton, ViewerCore* core);
  ~SkeletonDrawable() override;
  bool Update(const ZnxTime& time) override;
  bool Draw() override;

 private:
  GpuContext* mContext = nullptr;
  GpuBuffer* mVertexBuffer = nullptr;
};
