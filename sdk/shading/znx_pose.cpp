#include "sdk/shading/znx_pose.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxPose)

int32_t ZnxPose::Add(ZnxNode* node, const ZnxMatrix& matrix, bool localMatrix, bool multipleAllowed) {
  if (!node) return -1;
  int32_t known = Find(node);
  if (known >= 0) {
    if (multipleAllowed) return known;
    const ZnxMatrix& stored = mEntries[known]->mMatrix;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (stored.Get(r, c) != matrix.Get(r, c)) return -1;
      }
    }
    return known;
  }
  ZnxProperty& root = GetRootProperty();
  if (!root.IsConnectedSource(node) && !root.ConnectSource(node)) return -1;
  return mEntries.Add(ZnxNew<Entry>(Entry{node, matrix, localMatrix}));
}

void ZnxPose::Remove(int32_t index) {
  if (index < 0 || index >= mEntries.GetCount()) return;
  ZnxNode* node = mEntries[index]->mNode;
  ZnxDelete(mEntries.RemoveAt(index));
  if (Find(node) < 0) GetRootProperty().DisconnectSource(node);
}

ZnxNode* ZnxPose::GetNode(int32_t index) const {
  return (index >= 0 && index < mEntries.GetCount()) ? mEntries[index]->mNode : nullptr;
}

ZnxMatrix ZnxPose::GetMatrix(int32_t index) const {
  return (index >= 0 && index < mEntries.GetCount()) ? mEntries[index]->mMatrix : ZnxMatrix();
}

bool ZnxPose::IsLocalMatrix(int32_t index) const {
  return index >= 0 && index < mEntries.GetCount() && mEntries[index]->mLocal;
}

int32_t ZnxPose::Find(const ZnxNode* node) const {
  for (int32_t i = 0; i < mEntries.GetCount(); ++i) {
    if (mEntries[i]->mNode == node) return i;
  }
  return -1;
}

bool ZnxPose::ConnectNotify(const ZnxConnectEvent& event) {
  // A node that is disconnected (or destroyed) must not stay behind as a dangling entry.
  if (event.mKind == ZnxConnectEvent::eDisconnected && event.mSource && event.mDestination &&
      *event.mDestination == GetRootProperty()) {
    ZnxObject* source = event.mSource->GetOwner();
    for (int32_t i = mEntries.GetCount() - 1; i >= 0; --i) {
      if (mEntries[i]->mNode == source) ZnxDelete(mEntries.RemoveAt(i));
    }
  }
  return ZnxObject::ConnectNotify(event);
}

void ZnxPose::Destruct(bool recursive) {
  for (Entry* entry : mEntries) ZnxDelete(entry);
  mEntries.Clear();
  ZnxObject::Destruct(recursive);
}
