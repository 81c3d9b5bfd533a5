#include "sdk/shading/znx_deformer.h"

#include "sdk/foundation/znx_clone_manager.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxDeformer)
ZNX_OBJECT_IMPLEMENT(ZnxSubDeformer)
ZNX_OBJECT_IMPLEMENT(ZnxCluster)
ZNX_OBJECT_IMPLEMENT(ZnxSkin)

bool ZnxCluster::SetLink(ZnxNode* node) {
  ZnxObjectFilterRef nodes = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
  GetRootProperty().DisconnectAllSourcesMatching(nodes.Get());
  return !node || GetRootProperty().ConnectSource(node);
}

ZnxNode* ZnxCluster::GetLink() const { return GetSourceObject<ZnxNode>(0); }

ZnxObject& ZnxCluster::Copy(const ZnxObject& source) {
  ZnxSubDeformer::Copy(source);
  if (const ZnxCluster* cluster = ZnxObjectCast<ZnxCluster>(&source)) {
    mTransform = cluster->mTransform;
    mTransformLink = cluster->mTransformLink;
    mTransformAssociateModel = cluster->mTransformAssociateModel;
    mTransformParent = cluster->mTransformParent;
    mIndices = cluster->mIndices;
    mWeights = cluster->mWeights;
    mLinkMode = cluster->mLinkMode;
    mUserDataId = cluster->mUserDataId;
    mUserData = cluster->mUserData;
  }
  return *this;
}

void ZnxCluster::AddControlPointIndex(int32_t index, double weight) {
  if (index < 0) return;
  mIndices.Add(index);
  mWeights.Add(weight);
}

void ZnxCluster::SetUserData(const char* id, const char* data) {
  mUserDataId = id ? id : "";
  mUserData = data ? data : "";
}

void ZnxCluster::Reset() {
  mIndices.Clear();
  mWeights.Clear();
  mUserDataId.Clear();
  mUserData.Clear();
  SetLink(nullptr);
  mTransform = ZnxAffineMatrix();
  mTransformLink = ZnxAffineMatrix();
  mTransformAssociateModel = ZnxAffineMatrix();
  mTransformParent = ZnxAffineMatrix();
}

bool ZnxSkin::AddCluster(ZnxCluster* cluster) {
  return cluster && GetRootProperty().ConnectSource(cluster);
}

int32_t ZnxSkin::GetClusterCount() const { return GetSourceObjectCount<ZnxCluster>(); }

ZnxCluster* ZnxSkin::GetCluster(int32_t index) const { return GetSourceObject<ZnxCluster>(index); }

ZnxObject* ZnxSkin::Clone(int32_t cloneType, ZnxObject* container, void* cloneTable) const {
  if (cloneType != 0) return ZnxDeformer::Clone(cloneType, container, cloneTable);
  ZnxSkin* copy = ZnxObjectCast<ZnxSkin>(ZnxDeformer::Clone(0, container, nullptr));
  if (!copy) return nullptr;
  auto* table = static_cast<ZnxCloneTable*>(cloneTable);
  for (int32_t i = 0, n = GetClusterCount(); i < n; ++i) {
    ZnxCluster* cluster = GetCluster(i);
    ZnxCluster* clusterCopy = cluster ? ZnxObjectCast<ZnxCluster>(cluster->Clone(0, container, nullptr)) : nullptr;
    if (!clusterCopy) continue;
    copy->AddCluster(clusterCopy);
    if (table) {
      ZnxCloneSetElement element(ZnxCloneSetElement::eSourceCopies, ZnxCloneSetElement::eDestinationsOutside, 0);
      element.mClone = clusterCopy;
      table->Insert(cluster, element);
    }
  }
  return copy;
}
