/*
 * Implements the deformers declared in the header. A skin holds its clusters as object sources and
 * points at one geometry as a destination. Each cluster holds the weighted control points and bind
 * matrices for one link node. Every relation is a connection, so links, associate models, clusters
 * and geometry are read back from source and destination lists rather than from stored pointers.
 * Copying a skin creates fresh clusters. Cloning a skin suppresses that through the cloning flag
 * and clones the clusters itself, so it can record them in the clone table.
 */
#include "sdk/shading/znx_deformer.h"

#include "sdk/foundation/znx_string.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxDeformer)
ZNX_OBJECT_IMPLEMENT(ZnxSubDeformer)
ZNX_OBJECT_IMPLEMENT(ZnxCluster)
ZNX_OBJECT_IMPLEMENT(ZnxSkin)

namespace {

// The matrix rebuilt from its translation, rotation and scaling.
ZnxAffineMatrix& RebuildTRS(const ZnxAffineMatrix& stored, ZnxAffineMatrix& out) {
  // Decomposes the stored matrix, writes a fresh matrix from the three parts into out and returns
  // it. Anything the parts cannot express, such as a shear, is lost, while the translation row
  // comes back unchanged.
  const ZnxVector4 t = stored.GetTranslation();
  const ZnxVector4 r = stored.GetRotation();
  const ZnxVector4 s = stored.GetScaling();
  out.SetTRS(t, r, s);
  return out;
}

}  // namespace

void ZnxRecordSubObjectClone(void* cloneTable, ZnxObject* original, ZnxObject* clone) {
  // The table arrives untyped, and any null argument makes the call a no-op, so callers can pass a
  // null table when nothing tracks clones.
  auto* table = static_cast<ZnxCloneTable*>(cloneTable);
  if (!table || !original || !clone) return;
  ZnxCloneSetElement element(ZnxCloneSetElement::eSourceCopies,
                             ZnxCloneSetElement::eDestinationsOutside, 0);
  element.mClone = clone;
  table->Insert(original, element);
}

// ---- bases -------------------------------------------------------------------------------------

void ZnxDeformer::Construct(const ZnxObject* source) {
  // Base construction runs first, and the multi-layer flag is then cleared, so it starts false
  // whatever the base did.
  ZnxObject::Construct(source);
  mMultiLayer = false;
}

bool ZnxDeformer::SetGeometryDestination(ZnxGeometry* geometry) {
  ZnxGeometry* current = GetGeometryDestination();
  // Asking for the current geometry again succeeds with no reconnection.
  if (current == geometry) return true;
  // The old geometry is disconnected before the new one connects, so the new one becomes
  // destination 0, which is the one the getter reads.
  if (current) GetRootProperty().DisconnectDestination(current);
  // Null only detaches and reports true; otherwise the result is whether the connection succeeded.
  return !geometry || GetRootProperty().ConnectDestination(geometry);
}

ZnxGeometry* ZnxDeformer::GetGeometryDestination() const {
  return GetDestinationObject<ZnxGeometry>(0);
}

void ZnxSubDeformer::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  mMultiLayer = false;
}

// ---- cluster -----------------------------------------------------------------------------------

void ZnxCluster::ConstructProperties(bool force) {
  ZnxSubDeformer::ConstructProperties(force);
  // After the base properties, adds the object-typed property whose source is the associate model;
  // force is passed through unchanged.
  SrcModelReference = ZnxConstructProperty(this, ZnxObjectDT, "SrcModelReference", {}, force);
}

void ZnxCluster::Construct(const ZnxObject* source) {
  ZnxSubDeformer::Construct(source);
  // Reset puts every cluster field and connection at its default once base construction is done.
  Reset();
}

void ZnxCluster::SetAssociateModel(ZnxNode* node) {
  // The property is touched only when it exists and its owner accepts the change. Old sources are
  // dropped first, so null leaves it empty.
  if (SrcModelReference.IsValid() && SrcModelReference.NotifySetRequest()) {
    SrcModelReference.DisconnectAllSources();
    // The value origin is set and the change confirmed only after a non-null node has connected.
    if (node && SrcModelReference.ConnectSource(node)) {
      SrcModelReference.SetValueOrigin(0);
      SrcModelReference.NotifySetDone();
    }
  }
  // Runs whether or not the property changed.
  mAssociateModelName = node ? node->GetName() : "";
}

ZnxNode* ZnxCluster::GetAssociateModel() const {
  // Null when the property is missing or the owner refuses the read; otherwise the first source
  // cast to a node.
  if (!SrcModelReference.IsValid() || !SrcModelReference.NotifyGetRequest()) return nullptr;
  return ZnxObjectCast<ZnxNode>(SrcModelReference.GetSource(0));
}

bool ZnxCluster::SetLink(ZnxNode* node) {
  if (!node) return false;
  // A failed connection leaves the stored name as it was.
  if (!GetRootProperty().ConnectSource(node)) return false;
  // The name follows the latest node even when an earlier one stays the link, because GetLink
  // reads source 0.
  mLinkName = node->GetName();
  return true;
}

ZnxNode* ZnxCluster::GetLink() const {
  // Checks the count first, so a cluster with no node source yields null.
  return GetSourceObjectCount<ZnxNode>() > 0 ? GetSourceObject<ZnxNode>(0) : nullptr;
}

void ZnxCluster::SetTransformParentMatrix(const ZnxAffineMatrix& m) {
  mTransformParent = m;
  // Only this setter raises the flag, and Reset clears it.
  mTransformParentSet = true;
}

// Each getter fills the caller's matrix through RebuildTRS. The by-value forms below wrap these
// getters with a local matrix.
ZnxAffineMatrix& ZnxCluster::GetTransformMatrix(ZnxAffineMatrix& matrix) const {
  return RebuildTRS(mTransform, matrix);
}
ZnxAffineMatrix& ZnxCluster::GetTransformLinkMatrix(ZnxAffineMatrix& matrix) const {
  return RebuildTRS(mTransformLink, matrix);
}
ZnxAffineMatrix& ZnxCluster::GetTransformAssociateModelMatrix(ZnxAffineMatrix& matrix) const {
  return RebuildTRS(mTransformAssociateModel, matrix);
}
ZnxAffineMatrix& ZnxCluster::GetTransformParentMatrix(ZnxAffineMatrix& matrix) const {
  return RebuildTRS(mTransformParent, matrix);
}
ZnxAffineMatrix ZnxCluster::GetTransformMatrix() const {
  ZnxAffineMatrix m;
  return GetTransformMatrix(m);
}
ZnxAffineMatrix ZnxCluster::GetTransformLinkMatrix() const {
  ZnxAffineMatrix m;
  return GetTransformLinkMatrix(m);
}
ZnxAffineMatrix ZnxCluster::GetTransformAssociateModelMatrix() const {
  ZnxAffineMatrix m;
  return GetTransformAssociateModelMatrix(m);
}
ZnxAffineMatrix ZnxCluster::GetTransformParentMatrix() const {
  ZnxAffineMatrix m;
  return GetTransformParentMatrix(m);
}

ZnxObject& ZnxCluster::Copy(const ZnxObject& source) {
  // A source of another class leaves this cluster untouched.
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxCluster&>(source);
  // Reset first disconnects this cluster's own link and associate model and empties its arrays, so
  // the copy does not keep them alongside the source's.
  Reset();
  ZnxSubDeformer::Copy(source);
  // The source's link node is connected, not duplicated; a source without a link leaves this
  // cluster without one.
  if (ZnxNode* link = other.GetLink()) SetLink(link);
  // A null associate model on the source clears this cluster's associate model.
  SetAssociateModel(other.GetAssociateModel());
  mUserDataId = other.mUserDataId;
  mUserData = other.mUserData;
  mLinkMode = other.mLinkMode;
  mTransform = other.mTransform;
  mTransformLink = other.mTransformLink;
  mTransformAssociateModel = other.mTransformAssociateModel;
  mTransformParent = other.mTransformParent;
  mTransformParentSet = other.mTransformParentSet;
  // Indices and weights are copied together, so they stay parallel.
  mIndices = other.mIndices;
  mWeights = other.mWeights;
  return *this;
}

void ZnxCluster::AddControlPointIndex(int32_t index, double weight) {
  // Dropping a negative index before either append keeps indices and weights the same length.
  if (index < 0) return;
  mIndices.Add(index);
  mWeights.Add(weight);
}

bool ZnxCluster::ResizeControlPointArrays(int32_t count) {
  if (count < 0) return false;
  // Both arrays take the same count, so they stay parallel.
  mIndices.Resize(count);
  return mWeights.Resize(count);
}

const char* ZnxCluster::GetUserData(const char* id) const {
  // Matching ignores case, so a stored "MyID" answers "myid"; a null or different identifier gets
  // an empty string.
  return (id && mUserDataId.CompareNoCase(id) == 0) ? mUserData.CStr() : "";
}

void ZnxCluster::SetUserData(const char* id, const char* data) {
  // Null arguments are stored as empty strings, so the getters never return null.
  mUserDataId = id ? id : "";
  mUserData = data ? data : "";
}

void ZnxCluster::Reset() {
  mUserDataId.Clear();
  mUserData.Clear();
  mLinkMode = eAdditive;
  mTransform = ZnxAffineMatrix();
  mTransformLink = ZnxAffineMatrix();
  mTransformAssociateModel = ZnxAffineMatrix();
  mTransformParent = ZnxAffineMatrix();
  mTransformParentSet = false;
  mIndices.Clear();
  mWeights.Clear();
  mLinkName.Clear();
  mAssociateModelName.Clear();
  // The link is disconnected only after the names are cleared. If further node sources exist, the
  // next one becomes the link.
  if (ZnxNode* link = GetLink()) GetRootProperty().DisconnectSource(link);
  // Clears the associate model's connection through the same owner check as any other change.
  SetAssociateModel(nullptr);
}

// ---- skin --------------------------------------------------------------------------------------

void ZnxSkin::Construct(const ZnxObject* source) {
  ZnxDeformer::Construct(source);
  // Matches the member defaults, so a constructed skin starts at accuracy 50 with rigid skinning.
  mDeformAccuracy = 50.0;
  mSkinningType = eRigid;
}

bool ZnxSkin::AddCluster(ZnxCluster* cluster) {
  // A cluster joins by becoming a source of the skin's root property; null fails without touching
  // connections.
  return cluster && GetRootProperty().ConnectSource(cluster);
}

ZnxCluster* ZnxSkin::RemoveCluster(ZnxCluster* cluster) {
  // Returns the cluster only when a connection was actually removed, so a second removal gives
  // null.
  return (cluster && GetRootProperty().DisconnectSource(cluster)) ? cluster : nullptr;
}

int32_t ZnxSkin::GetClusterCount() const { return GetSourceObjectCount<ZnxCluster>(); }

ZnxCluster* ZnxSkin::GetCluster(int32_t index) const {
  // Negative indices are refused here, before the source lookup.
  if (index < 0) return nullptr;
  return GetSourceObject<ZnxCluster>(index);
}

void ZnxSkin::AddControlPointIndex(int32_t index, double blendWeight) {
  if (index < 0) return;
  // NaN passes both tests and is kept as given.
  if (blendWeight <= 0.0) blendWeight = 0.0;
  // For example, 1.7 becomes 1.0 and -0.2 becomes 0.0, while 0.25 is kept.
  if (blendWeight >= 1.0) blendWeight = 1.0;
  mIndices.Add(index);
  mBlendWeights.Add(blendWeight);
}

bool ZnxSkin::ResizeControlPointArrays(int32_t count) {
  if (count < 0) return false;
  mIndices.Resize(count);
  return mBlendWeights.Resize(count);
}

void ZnxSkin::TrimMemory() {
  // Resizing each array to its own count releases spare capacity left by appends without changing
  // the contents.
  mIndices.Resize(mIndices.GetCount());
  mBlendWeights.Resize(mBlendWeights.GetCount());
  ZnxDeformer::TrimMemory();
}

ZnxObject& ZnxSkin::Copy(const ZnxObject& source) {
  // Only a source of the same class is copied; otherwise nothing changes.
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxSkin&>(source);
  ZnxDeformer::Copy(source);
  mDeformAccuracy = other.mDeformAccuracy;
  mSkinningType = other.mSkinningType;
  // A clone brings its clusters itself.
  ZnxManager* manager = GetManager();
  // Clone sets the cloning flag so this loop is skipped and clusters are not added twice. Without
  // a manager, no new clusters can be created.
  if (GetObjectFlag(eCloning) || !manager) return *this;
  for (int32_t i = 0, n = other.GetClusterCount(); i < n; ++i) {
    ZnxCluster* cluster = other.GetCluster(i);
    // Each source cluster gets a new, unnamed cluster from the manager, whose Copy shares the same
    // link node. Null entries and failed creations are skipped.
    ZnxCluster* copy = cluster ? ZnxCluster::Create(manager, "") : nullptr;
    if (!copy) continue;
    copy->Copy(*cluster);
    AddCluster(copy);
  }
  return *this;
}

ZnxObject* ZnxSkin::Clone(int32_t cloneType, ZnxObject* container, void* cloneTable) const {
  // Only type 0 is handled here; other types go to the base clone.
  if (cloneType != 0) return ZnxDeformer::Clone(cloneType, container, cloneTable);
  ZnxManager* manager = GetManager();
  if (!manager) return nullptr;
  ZnxSkin* copy =
      ZnxObjectCast<ZnxSkin>(manager->CreateObjectOfClass(GetClassId(), GetName(), container, nullptr));
  if (!copy) return nullptr;
  // The flag must wrap Copy: without it, Copy would add fresh cluster copies and the loop below
  // would add clones too, doubling the clusters.
  copy->SetObjectFlag(eCloning, true);
  copy->Copy(*this);
  copy->SetObjectFlag(eCloning, false);
  for (int32_t i = 0, n = GetClusterCount(); i < n; ++i) {
    ZnxCluster* cluster = GetCluster(i);
    ZnxCluster* clusterCopy =
        cluster ? ZnxObjectCast<ZnxCluster>(cluster->Clone(0, container, cloneTable)) : nullptr;
    if (!clusterCopy) continue;
    copy->AddCluster(clusterCopy);
    // Each cluster clone is recorded after it is attached; a null table makes this a no-op.
    ZnxRecordSubObjectClone(cloneTable, cluster, clusterCopy);
  }
  return copy;
}
