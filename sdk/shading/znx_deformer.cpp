#include "sdk/shading/znx_deformer.h"

#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxDeformer)
ZNX_OBJECT_IMPLEMENT(ZnxSubDeformer)
ZNX_OBJECT_IMPLEMENT(ZnxCluster)
ZNX_OBJECT_IMPLEMENT(ZnxSkin)

void ZnxRecordSubObjectClone(void* cloneTable, ZnxObject* original, ZnxObject* clone) {
  auto* table = static_cast<ZnxCloneTable*>(cloneTable);
  if (!table || !original || !clone) return;
  ZnxCloneSetElement element(ZnxCloneSetElement::eSourceCopies,
                             ZnxCloneSetElement::eDestinationsOutside, 0);
  element.mClone = clone;
  table->Insert(original, element);
}

void ZnxCluster::ConstructProperties(bool force) {
  ZnxSubDeformer::ConstructProperties(force);
  SrcModelReference = ZnxConstructProperty(this, ZnxObjectDT, "SrcModelReference", {}, force);
}

void ZnxCluster::SetAssociateModel(ZnxNode* node) {
  if (SrcModelReference.IsValid() && SrcModelReference.NotifySetRequest()) {
    SrcModelReference.DisconnectAllSources();
    if (node && SrcModelReference.ConnectSource(node)) {
      SrcModelReference.SetValueOrigin(0);
      SrcModelReference.NotifySetDone();
    }
  }
  mAssociateModelName = node ? node->GetName() : "";
}

ZnxNode* ZnxCluster::GetAssociateModel() const {
  if (!SrcModelReference.IsValid() || !SrcModelReference.NotifyGetRequest()) return nullptr;
  return ZnxObjectCast<ZnxNode>(SrcModelReference.GetSource(0));
}

bool ZnxCluster::SetLink(ZnxNode* node) {
  ZnxObjectFilterRef nodes = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
  GetRootProperty().DisconnectAllSourcesMatching(nodes.Get());
  return !node || GetRootProperty().ConnectSource(node);
}

ZnxNode* ZnxCluster::GetLink() const { return GetSourceObject<ZnxNode>(0); }

ZnxObject& ZnxCluster::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxCluster&>(source);
  Reset();
  ZnxSubDeformer::Copy(source);
  if (ZnxNode* link = other.GetLink()) GetRootProperty().ConnectSource(link);
  SetAssociateModel(other.GetAssociateModel());
  mUserDataId = other.mUserDataId;
  mUserData = other.mUserData;
  mLinkMode = other.mLinkMode;
  mTransform = other.mTransform;
  mTransformLink = other.mTransformLink;
  mTransformAssociateModel = other.mTransformAssociateModel;
  mTransformParent = other.mTransformParent;
  mIndices = other.mIndices;
  mWeights = other.mWeights;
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
  SetAssociateModel(nullptr);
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
  for (int32_t i = 0, n = GetClusterCount(); i < n; ++i) {
    ZnxCluster* cluster = GetCluster(i);
    ZnxCluster* clusterCopy = cluster ? ZnxObjectCast<ZnxCluster>(cluster->Clone(0, container, nullptr)) : nullptr;
    if (!clusterCopy) continue;
    copy->AddCluster(clusterCopy);
    ZnxRecordSubObjectClone(cloneTable, cluster, clusterCopy);
  }
  return copy;
}
