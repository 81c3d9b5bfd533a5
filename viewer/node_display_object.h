/*
 * The world matrix is cached between updates, and NodeDrawable and skeleton bones read it through
 * GetWorld. The flags are fixed by the constructor from the node's attributes.
 */
#pragma once
// A node's display object: its evaluated world transform and the display objects of its
// attributes.
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "viewer/display_object.h"

class ZnxNode;

class NodeDisplayObject : public SceneDisplayObject {
 public:
  NodeDisplayObject(ZnxNode* node, ViewerCore* core);
  ~NodeDisplayObject() override;

  bool Update(const ZnxTime& time) override;
  bool Draw() override { return true; }

  // Setting the infinite sentinel makes the next Update re-evaluate whatever time it is given.
  void Invalidate() { mLastUpdateTime = ZnxTime(ZnxTime::kInfinite); }
  ZnxNode* GetNode() const;
  const ZnxAffineMatrix& GetWorld() const { return mWorld; }
  bool IsCameraNode() const { return mIsCamera; }
  bool HasSizeScale() const { return mHasSizeScale; }
  const ZnxVector4& GetSizeScale() const { return mSizeScale; }
  bool HasGeometricTransform() const { return mHasGeometric; }
  int32_t GetAttributeCount() const { return mAttributes.GetCount(); }
  SceneDisplayObject* GetAttribute(int32_t index) const { return mAttributes.GetAt(index); }

 private:
  ZnxAffineMatrix mWorld;
  // Multiplied after the global transform only when a mesh attribute is present and this matrix is
  // not identity.
  ZnxAffineMatrix mGeometric;
  // Stays zero unless a null or marker with a Size property sets it, with w set to 1.
  ZnxVector4 mSizeScale{0.0, 0.0, 0.0, 0.0};
  bool mHasGeometric = false;
  bool mHasSizeScale = false;
  bool mIsCamera = false;
  ZnxArray<SceneDisplayObject*> mAttributes;
  // Starts at the sentinel so that the first Update evaluates the transform.
  ZnxTime mLastUpdateTime{ZnxTime::kInfinite};
};
