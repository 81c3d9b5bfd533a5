#pragma once
// A skin's display object: up to four bone influences per control point, chosen once, and one
// matrix per linked cluster (at most 255), recomputed at each update. With hardware skinning
// the drawable uploads the matrices (b6); otherwise the update blends the mesh's deformable
// vertex copy on the CPU.
#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "viewer/display_object.h"

class GpuBuffer;
class GpuContext;
class MeshDisplayObject;
class VertexData;
class ZnxMesh;
class ZnxSkin;

class SkinDisplayObject : public SceneDisplayObject {
 public:
  static constexpr int32_t kMaxInfluences = 4;
  static constexpr int32_t kMaxClusters = 255;
  struct Influence {
    int32_t bones[kMaxInfluences];
    float weights[kMaxInfluences];
  };

  SkinDisplayObject(ZnxSkin* skin, ViewerCore* core);
  ~SkinDisplayObject() override;

  bool Update(const ZnxTime& time) override;
  bool Draw() override { return mClusterCount > 0; }

  void SetTarget(VertexData* target, MeshDisplayObject* mesh);
  int32_t GetLinkedClusterCount() const { return mClusterCount; }
  int32_t GetLinkMode() const { return mLinkMode; }
  const ZnxAffineMatrix* GetClusterMatrices() const { return mMatrices; }
  const Influence* GetInfluence(int32_t controlPoint) const;
  // Low bytes of the bone indices, 255 for none; bones past the matrix palette are dropped,
  // never wrapped onto another bone.
  void FetchBlendIndices(int32_t controlPoint, uint8_t* bytes) const;
  // Weight x 255, truncated.
  void FetchBlendWeights(int32_t controlPoint, uint8_t* bytes) const;
  // The CPU blend of one vertex block into another with the current matrices.
  bool BlendVertices(const VertexData& source, VertexData& target, bool indexed) const;

 private:
  void ComputeClusterMatrices(const ZnxTime& time);

  ZnxMesh* mMesh = nullptr;
  int32_t mControlPointCount = 0;
  Influence* mInfluences = nullptr;
  ZnxAffineMatrix* mMatrices = nullptr;
  int32_t mClusterCount = 0;
  int32_t mLinkMode = 0;
  VertexData* mTarget = nullptr;
  MeshDisplayObject* mMeshDisplay = nullptr;
};

class SkinDrawable : public SkinDisplayObject {
 public:
  SkinDrawable(ZnxSkin* skin, ViewerCore* core);
  bool Draw() override;

 private:
  GpuContext* mContext = nullptr;
  GpuBuffer* mTbPerSkin = nullptr;
};
