#pragma once
// Deformers of geometry and the parts they are made of. A deformer is a source of the geometry
// it deforms; a skin's clusters are its sources; a cluster's link node is its source node.
// A cluster keeps four matrices captured at bind time: Transform (the skinned geometry's node),
// TransformLink (the link node), TransformAssociateModel and TransformParent. The associate
// model node is a source of the property "SrcModelReference", not of the cluster.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class ZnxGeometry;
class ZnxNode;

// Records original -> clone in a clone table (a ZnxCloneTable, or null for none) as a part
// cloned along with its deformer; an original already recorded keeps its record.
void ZnxRecordSubObjectClone(void* cloneTable, ZnxObject* original, ZnxObject* clone);

class ZnxDeformer : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxDeformer);

 public:
  enum Type : int32_t { eUnknown = 0, eSkin = 1, eBlendShape = 2, eVertexCache = 3 };

  void Construct(const ZnxObject* source) override;
  const char* GetTypeName() const override { return ""; }
  virtual int32_t GetDeformerType() const { return eUnknown; }
  void SetMultiLayer(bool multiLayer) { mMultiLayer = multiLayer; }
  bool GetMultiLayer() const { return mMultiLayer; }

 protected:
  ZnxDeformer(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
  // The deformer's geometry is its first geometry destination; setting it replaces that one.
  bool SetGeometryDestination(ZnxGeometry* geometry);
  ZnxGeometry* GetGeometryDestination() const;

 private:
  bool mMultiLayer = false;
};

// What a deformer is made of (a skin's clusters, a blend shape's channels).
class ZnxSubDeformer : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxSubDeformer);

 public:
  enum Type : int32_t { eUnknown = 0, eCluster = 1, eBlendShapeChannel = 2 };

  void Construct(const ZnxObject* source) override;
  const char* GetTypeName() const override { return ""; }
  virtual int32_t GetSubDeformerType() const { return eUnknown; }
  void SetMultiLayer(bool multiLayer) { mMultiLayer = multiLayer; }
  bool GetMultiLayer() const { return mMultiLayer; }

 protected:
  ZnxSubDeformer(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  bool mMultiLayer = false;
};

class ZnxCluster : public ZnxSubDeformer {
  ZNX_OBJECT_DECLARE(ZnxCluster);

 public:
  // Written as the field "Mode"; 0 is never written.
  enum ELinkMode : int32_t { eNormalize = 0, eAdditive = 1, eTotalOne = 2 };

  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  const char* GetTypeName() const override { return "SubDeformer"; }
  int32_t GetSubDeformerType() const override { return eCluster; }
  // Shares the source's link and associate model nodes, never duplicates them.
  ZnxObject& Copy(const ZnxObject& source) override;

  // A non-null node joins as a further node source and names the link; null does nothing.
  // The link is the first node source.
  bool SetLink(ZnxNode* node);
  ZnxNode* GetLink() const;
  const char* GetLinkName() const { return mLinkName.CStr(); }
  // A name kept until the link node is found (legacy files name it before it exists).
  void SetLinkName(const char* name) { mLinkName = name ? name : ""; }
  // A null node leaves "SrcModelReference" without source. The associate model name follows
  // the node even when the owner refuses the change.
  void SetAssociateModel(ZnxNode* node);
  ZnxNode* GetAssociateModel() const;
  const char* GetAssociateModelName() const { return mAssociateModelName.CStr(); }
  void SetAssociateModelName(const char* name) { mAssociateModelName = name ? name : ""; }

  // The setters keep the matrices as given; the getters rebuild them from translation,
  // rotation and scaling, so a shear does not come back.
  void SetTransformMatrix(const ZnxAffineMatrix& m) { mTransform = m; }
  void SetTransformLinkMatrix(const ZnxAffineMatrix& m) { mTransformLink = m; }
  void SetTransformAssociateModelMatrix(const ZnxAffineMatrix& m) { mTransformAssociateModel = m; }
  void SetTransformParentMatrix(const ZnxAffineMatrix& m);
  ZnxAffineMatrix& GetTransformMatrix(ZnxAffineMatrix& matrix) const;
  ZnxAffineMatrix& GetTransformLinkMatrix(ZnxAffineMatrix& matrix) const;
  ZnxAffineMatrix& GetTransformAssociateModelMatrix(ZnxAffineMatrix& matrix) const;
  ZnxAffineMatrix& GetTransformParentMatrix(ZnxAffineMatrix& matrix) const;
  ZnxAffineMatrix GetTransformMatrix() const;
  ZnxAffineMatrix GetTransformLinkMatrix() const;
  ZnxAffineMatrix GetTransformAssociateModelMatrix() const;
  ZnxAffineMatrix GetTransformParentMatrix() const;
  bool IsTransformParentSet() const { return mTransformParentSet; }

  // The weighted control points: indices and their weights, in parallel. Pointers stay
  // valid until the arrays are resized.
  int32_t GetControlPointIndicesCount() const { return mIndices.GetCount(); }
  int32_t* GetControlPointIndices() { return mIndices.GetData(); }
  double* GetControlPointWeights() { return mWeights.GetData(); }
  // A negative index is ignored; the weight is kept as given.
  void AddControlPointIndex(int32_t index, double weight);
  // Exactly count elements, new ones 0; false for a negative count (nothing changes).
  bool ResizeControlPointArrays(int32_t count);
  int32_t GetLinkMode() const { return mLinkMode; }
  void SetLinkMode(int32_t mode) { mLinkMode = mode; }
  const char* GetUserDataID() const { return mUserDataId.CStr(); }
  const char* GetUserData() const { return mUserData.CStr(); }
  // The data when the identifier matches the stored one ignoring ASCII case, else "".
  const char* GetUserData(const char* id) const;
  void SetUserData(const char* id, const char* data);
  // Link mode 1, identity matrices, no weights, no user data, no link or associate model.
  void Reset();

  ZnxProperty SrcModelReference;

 protected:
  ZnxCluster(ZnxManager* manager, const char* name) : ZnxSubDeformer(manager, name) {}

 private:
  ZnxString mLinkName;
  ZnxString mAssociateModelName;
  int32_t mLinkMode = eAdditive;
  ZnxString mUserDataId;
  ZnxString mUserData;
  ZnxArray<int32_t> mIndices;
  ZnxArray<double> mWeights;
  ZnxAffineMatrix mTransform;
  ZnxAffineMatrix mTransformLink;
  ZnxAffineMatrix mTransformAssociateModel;
  ZnxAffineMatrix mTransformParent;
  bool mTransformParentSet = false;
};

class ZnxSkin : public ZnxDeformer {
  ZNX_OBJECT_DECLARE(ZnxSkin);

 public:
  // Written as "Linear", "DualQuaternion" and "Blend"; 0 is never written.
  enum EType : int32_t { eRigid = 0, eLinear = 1, eDualQuaternion = 2, eBlend = 3 };

  void Construct(const ZnxObject* source) override;
  const char* GetTypeName() const override { return "Deformer"; }
  int32_t GetDeformerType() const override { return eSkin; }
  // Same class only: accuracy and skinning type, and (outside a clone) new copies of the
  // source's clusters added after this skin's own. The per-point arrays are not copied.
  ZnxObject& Copy(const ZnxObject& source) override;
  // Type 0 clones the clusters with the skin and, given a clone table, records each cluster
  // with its clone.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;
  void TrimMemory() override;

  void SetDeformAccuracy(double accuracy) { mDeformAccuracy = accuracy; }
  double GetDeformAccuracy() const { return mDeformAccuracy; }
  bool SetGeometry(ZnxGeometry* geometry) { return SetGeometryDestination(geometry); }
  ZnxGeometry* GetGeometry() const { return GetGeometryDestination(); }
  bool AddCluster(ZnxCluster* cluster);
  // The cluster when it was disconnected, else null.
  ZnxCluster* RemoveCluster(ZnxCluster* cluster);
  int32_t GetClusterCount() const;
  ZnxCluster* GetCluster(int32_t index) const;
  void SetSkinningType(int32_t type) { mSkinningType = type; }
  int32_t GetSkinningType() const { return mSkinningType; }

  // The skin's own per-control-point blend weights (used by the blended skinning type). A
  // negative index is ignored; the weight is clamped to 0..1.
  void AddControlPointIndex(int32_t index, double blendWeight);
  int32_t GetControlPointIndicesCount() const { return mIndices.GetCount(); }
  int32_t* GetControlPointIndices() { return mIndices.GetData(); }
  double* GetControlPointBlendWeights() { return mBlendWeights.GetData(); }
  bool ResizeControlPointArrays(int32_t count);

 protected:
  ZnxSkin(ZnxManager* manager, const char* name) : ZnxDeformer(manager, name) {}

 private:
  double mDeformAccuracy = 50.0;
  int32_t mSkinningType = eRigid;
  ZnxArray<int32_t> mIndices;
  ZnxArray<double> mBlendWeights;
};
