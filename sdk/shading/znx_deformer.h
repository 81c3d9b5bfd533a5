#pragma once
// Deformers of geometry and the clusters of a skin. A deformer is a source of the geometry
// it deforms; a skin's clusters are its sources; a cluster's link node is its source node.
// A cluster keeps three matrices: Transform (the mesh node's global matrix at bind time),
// TransformLink (the link node's) and TransformAssociateModel. The associate model node is a
// source of the property "SrcModelReference", not of the cluster.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class ZnxNode;

// Records original -> clone in a clone table (a ZnxCloneTable, or null for none) as a part
// cloned along with its deformer; an original already recorded keeps its record.
void ZnxRecordSubObjectClone(void* cloneTable, ZnxObject* original, ZnxObject* clone);

class ZnxDeformer : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxDeformer);

 public:
  enum Type : int32_t { eUnknown = 0, eSkin = 1, eBlendShape = 2, eVertexCache = 3 };
  virtual int32_t GetDeformerType() const { return eUnknown; }

 protected:
  ZnxDeformer(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};

// What a deformer is made of (a skin's clusters, a blend shape's channels).
class ZnxSubDeformer : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxSubDeformer);

 protected:
  ZnxSubDeformer(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};

class ZnxCluster : public ZnxSubDeformer {
  ZNX_OBJECT_DECLARE(ZnxCluster);

 public:
  void ConstructProperties(bool force) override;

  // A null node clears the link.
  bool SetLink(ZnxNode* node);
  ZnxNode* GetLink() const;
  // A null node leaves "SrcModelReference" without source. The associate model name follows
  // the node even when the owner refuses the change.
  void SetAssociateModel(ZnxNode* node);
  ZnxNode* GetAssociateModel() const;
  const char* GetAssociateModelName() const { return mAssociateModelName.CStr(); }
  const ZnxAffineMatrix& GetTransformMatrix() const { return mTransform; }
  void SetTransformMatrix(const ZnxAffineMatrix& m) { mTransform = m; }
  const ZnxAffineMatrix& GetTransformLinkMatrix() const { return mTransformLink; }
  void SetTransformLinkMatrix(const ZnxAffineMatrix& m) { mTransformLink = m; }
  const ZnxAffineMatrix& GetTransformAssociateModelMatrix() const { return mTransformAssociateModel; }
  void SetTransformAssociateModelMatrix(const ZnxAffineMatrix& m) { mTransformAssociateModel = m; }
  const ZnxAffineMatrix& GetTransformParentMatrix() const { return mTransformParent; }
  void SetTransformParentMatrix(const ZnxAffineMatrix& m) { mTransformParent = m; }
  // Shares the source's link and associate model nodes, never duplicates them.
  ZnxObject& Copy(const ZnxObject& source) override;

  // The weighted control points: indices and their weights, in parallel.
  int32_t GetControlPointIndicesCount() const { return mIndices.GetCount(); }
  int32_t* GetControlPointIndices() { return mIndices.GetData(); }
  double* GetControlPointWeights() { return mWeights.GetData(); }
  // A negative index is ignored.
  void AddControlPointIndex(int32_t index, double weight);
  int32_t GetLinkMode() const { return mLinkMode; }
  void SetLinkMode(int32_t mode) { mLinkMode = mode; }
  const char* GetUserDataID() const { return mUserDataId.CStr(); }
  const char* GetUserData() const { return mUserData.CStr(); }
  void SetUserData(const char* id, const char* data);
  // No weights, no user data, no link or associate model, identity matrices.
  void Reset();

  ZnxProperty SrcModelReference;

 protected:
  ZnxCluster(ZnxManager* manager, const char* name) : ZnxSubDeformer(manager, name) {}

 private:
  ZnxAffineMatrix mTransform;
  ZnxAffineMatrix mTransformLink;
  ZnxAffineMatrix mTransformAssociateModel;
  ZnxAffineMatrix mTransformParent;
  ZnxArray<int32_t> mIndices;
  ZnxArray<double> mWeights;
  int32_t mLinkMode = 0;
  ZnxString mUserDataId;
  ZnxString mUserData;
  ZnxString mAssociateModelName;
};

class ZnxSkin : public ZnxDeformer {
  ZNX_OBJECT_DECLARE(ZnxSkin);

 public:
  int32_t GetDeformerType() const override { return eSkin; }
  // Type 0 copies the clusters with the skin and, given a clone table, records each cluster
  // with its copy, so that a clone run does not copy them a second time.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr, void* cloneTable = nullptr) const override;
  bool AddCluster(ZnxCluster* cluster);
  int32_t GetClusterCount() const;
  ZnxCluster* GetCluster(int32_t index) const;

 protected:
  ZnxSkin(ZnxManager* manager, const char* name) : ZnxDeformer(manager, name) {}
};
