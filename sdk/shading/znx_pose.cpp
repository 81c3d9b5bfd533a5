/*
 * Implements a rest or bind pose as a list of owned entries, each pairing a scene node with a
 * matrix and a local flag. The same nodes are connected as sources of the "Nodes" property, so
 * that disconnecting a node can drop its entries. mNodesStale marks when the entries' node
 * pointers must be re-read from that property's sources, and each reader calls RefreshNodes first.
 * The static Search functions scan a scene's or a manager's poses for a node, collecting the pose
 * and index of each match.
 */
#include "sdk/shading/znx_pose.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxPose)

namespace {

// Returned by GetMatrix for an index out of range; it is static so the returned reference stays
// valid.
const ZnxMatrix& Identity() {
  static const ZnxMatrix identity;
  return identity;
}

// The name after its first "::", or the whole name.
const char* WithoutPrefix(const char* name) {
  // A null name reads as an empty string.
  if (!name) return "";
  const char* separator = std::strstr(name, "::");
  return separator ? separator + 2 : name;
}

}  // namespace

void ZnxPose::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  // 'r' selects the RestPose type name; any other value gives BindPose.
  mType = 'r';
  mNodesStale = false;
}

void ZnxPose::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  bool existed = false;
  // existed reports whether the property was already there. The flags below are reset only for a
  // new property or when forced, while eStatic is set every time.
  Nodes = ZnxProperty::Create(this, ZnxObjectDT, "Nodes", "", true, &existed);
  if (!Nodes.IsValid()) return;
  if (force || !existed) {
    // The nodes travel in the writers' own pose records, never as a property.
    Nodes.SetFlag(ZnxPropertyFlags::eNotSavable, true);
    if (Nodes.NotifySetRequest()) Nodes.DisconnectAllSources();
  }
  Nodes.SetFlag(ZnxPropertyFlags::eStatic, true);
}

void ZnxPose::Destruct(bool recursive) {
  // The pose owns its entries and deletes them here.
  for (ZnxPoseEntry* entry : mEntries) ZnxDelete(entry);
  mEntries.Clear();
  ZnxObject::Destruct(recursive);
}

const char* ZnxPose::GetTypeName() const { return mType == 'r' ? "RestPose" : "BindPose"; }

ZnxObject& ZnxPose::Copy(const ZnxObject& source) {
  // A source of another class leaves this pose unchanged.
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxPose&>(source);
  ZnxObject::Copy(source);
  // Any type code other than 'b' becomes 'r'.
  mType = other.mType == 'b' ? 'b' : 'r';
  // The source's entries are refreshed before they are read, since their node pointers may be
  // stale.
  other.RefreshNodes();
  for (const ZnxPoseEntry* entry : other.mEntries) {
    // Passing true skips the cross-pose matrix check, and a duplicate node just returns its
    // existing index.
    Add(entry->mNode, entry->mMatrix, entry->mLocal, true);
  }
  mNodesStale = true;
  return *this;
}

bool ZnxPose::ConnectNotify(const ZnxConnectEvent& event) {
  // A node that leaves "Nodes" (it is destroyed, say) takes its entries along: no entry may
  // keep a pointer to a node that is gone.
  if (!mRelinking && event.mKind == ZnxConnectEvent::eDisconnected && event.mSource &&
      event.mDestination && Nodes.IsValid() && *event.mDestination == Nodes) {
    ZnxObject* source = event.mSource->GetOwner();
    RefreshNodes();
    // Walks backwards so that RemoveAt does not shift entries that have not been checked yet.
    for (int32_t i = mEntries.GetCount() - 1; i >= 0; --i) {
      if (mEntries[i]->mNode == source) ZnxDelete(mEntries.RemoveAt(i));
    }
  }
  return ZnxObject::ConnectNotify(event);
}

void ZnxPose::RefreshNodes() const {
  if (!mNodesStale) return;
  // Entry i takes the i-th ZnxNode source of Nodes; without a valid property, every entry's node
  // becomes null.
  ZnxObjectFilterRef nodes = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
  for (int32_t i = 0; i < mEntries.GetCount(); ++i) {
    mEntries[i]->mNode =
        Nodes.IsValid() ? static_cast<ZnxNode*>(Nodes.GetSourceMatching(nodes.Get(), i)) : nullptr;
  }
  mNodesStale = false;
}

void ZnxPose::Relink() {
  if (!Nodes.IsValid()) return;
  mRelinking = true;
  // Rebuilds the sources of Nodes from the entries, in entry order, so that RefreshNodes matches
  // them by index again.
  Nodes.DisconnectAllSources();
  for (const ZnxPoseEntry* entry : mEntries) {
    if (entry->mNode) Nodes.ConnectSource(entry->mNode);
  }
  mRelinking = false;
}

// For a bind pose without multipleBindPoses, this fails with -1 when another non-empty bind pose
// in any of the manager's scenes holds the node under a different matrix. A node that is already
// present returns its index, or -1 if its matrix differs and multipleBindPoses is false. Otherwise
// the node must connect to Nodes before a new entry is appended and its index returned.
int32_t ZnxPose::Add(ZnxNode* node, const ZnxMatrix& matrix, bool localMatrix,
                     bool multipleBindPoses) {
  if (!node) return -1;
  RefreshNodes();
  ZnxManager* manager = GetManager();
  if (!multipleBindPoses && IsBindPose() && manager) {
    for (int32_t d = 0; d < manager->GetDocumentCount(); ++d) {
      ZnxScene* scene = ZnxObjectCast<ZnxScene>(manager->GetDocument(d));
      if (!scene) continue;
      for (int32_t p = 0; p < scene->GetPoseCount(); ++p) {
        ZnxPose* other = scene->GetPose(p);
        if (!other || other == this || !other->IsBindPose() || other->GetCount() == 0) continue;
        const int32_t at = other->Find(node);
        if (at >= 0 && other->GetMatrix(at) != matrix) return -1;
      }
    }
  }
  const int32_t known = Find(node);
  if (known >= 0) {
    if (multipleBindPoses) return known;
    return mEntries[known]->mMatrix == matrix ? known : -1;
  }
  if (!Nodes.IsValid() || !Nodes.ConnectSource(node)) return -1;
  ZnxPoseEntry* entry = ZnxNew<ZnxPoseEntry>();
  entry->mMatrix = matrix;
  entry->mLocal = localMatrix;
  entry->mNode = node;
  // The pointers were just refreshed and the new entry's node was set directly, so nothing is
  // stale.
  mNodesStale = false;
  return mEntries.Add(entry);
}

void ZnxPose::Remove(int32_t index) {
  RefreshNodes();
  if (index < 0 || index >= mEntries.GetCount()) return;
  ZnxDelete(mEntries.RemoveAt(index));
  // Reconnecting drops the removed node from Nodes and keeps the source order in line with the
  // entries.
  Relink();
}

ZnxNode* ZnxPose::GetNode(int32_t index) const {
  RefreshNodes();
  return (index >= 0 && index < mEntries.GetCount()) ? mEntries[index]->mNode : nullptr;
}

const ZnxMatrix& ZnxPose::GetMatrix(int32_t index) const {
  RefreshNodes();
  return (index >= 0 && index < mEntries.GetCount()) ? mEntries[index]->mMatrix : Identity();
}

bool ZnxPose::IsLocalMatrix(int32_t index) const {
  RefreshNodes();
  return index >= 0 && index < mEntries.GetCount() && mEntries[index]->mLocal;
}

const ZnxPoseEntry* ZnxPose::GetEntry(int32_t index) const {
  RefreshNodes();
  return (index >= 0 && index < mEntries.GetCount()) ? mEntries[index] : nullptr;
}

ZnxObjectName ZnxPose::GetNodeName(int32_t index) const {
  ZnxObjectName name;
  const ZnxNode* node = GetNode(index);
  if (!node) return name;
  name.SetInitialName(node->GetInitialName());
  name.SetCurrentName(node->GetName());
  name.SetNameSpace(node->GetNameSpace());
  return name;
}

int32_t ZnxPose::Find(const ZnxNode* node) const {
  RefreshNodes();
  for (int32_t i = 0; i < mEntries.GetCount(); ++i) {
    if (mEntries[i]->mNode == node) return i;
  }
  return -1;
}

// Prefixes up to the first "::" are dropped on both sides, so "ns::Arm" matches a node named
// "Arm". The bits of compareMode choose the initial name, the current name or both, and the first
// matching entry wins.
int32_t ZnxPose::Find(const ZnxObjectName& name, int32_t compareMode) const {
  RefreshNodes();
  const char* initial = WithoutPrefix(name.GetInitialName());
  const char* current = WithoutPrefix(name.GetCurrentName());
  for (int32_t i = 0; i < mEntries.GetCount(); ++i) {
    const ZnxNode* node = mEntries[i]->mNode;
    if (!node) continue;
    if ((compareMode & eInitialNameComponent) &&
        std::strcmp(WithoutPrefix(node->GetInitialName()), initial) == 0) {
      return i;
    }
    if ((compareMode & eCurrentNameComponent) &&
        std::strcmp(WithoutPrefix(node->GetName()), current) == 0) {
      return i;
    }
  }
  return -1;
}

// ---- searches ----------------------------------------------------------------------------------

bool ZnxPose::Search(ZnxScene* scene, ZnxNode* node, EKind kind, ZnxArray<ZnxPose*>& poses,
                     ZnxArray<int32_t>& indexes) {
  // Appends to poses and indexes in parallel without clearing them, and returns whether this call
  // added anything.
  if (!scene || !node) return false;
  bool found = false;
  for (int32_t p = 0; p < scene->GetPoseCount(); ++p) {
    ZnxPose* pose = scene->GetPose(p);
    if (!pose) continue;
    if ((kind == eBindPoseOnly && !pose->IsBindPose()) ||
        (kind == eRestPoseOnly && !pose->IsRestPose())) {
      continue;
    }
    const int32_t index = pose->Find(node);
    if (index < 0) continue;
    poses.Add(pose);
    indexes.Add(index);
    found = true;
  }
  return found;
}

bool ZnxPose::Search(ZnxManager* manager, ZnxNode* node, EKind kind, ZnxArray<ZnxPose*>& poses,
                     ZnxArray<int32_t>& indexes) {
  if (!manager) return false;
  bool found = false;
  for (int32_t d = 0; d < manager->GetDocumentCount(); ++d) {
    if (ZnxScene* scene = ZnxObjectCast<ZnxScene>(manager->GetDocument(d))) {
      // Search is called before the ||, so every scene is scanned even after a match.
      found = Search(scene, node, kind, poses, indexes) || found;
    }
  }
  return found;
}

// Each wrapper below fixes the kind of pose to search for and forwards to Search.
bool ZnxPose::GetPosesContaining(ZnxScene* scene, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                                 ZnxArray<int32_t>& indexes) {
  return Search(scene, node, eAnyPose, poses, indexes);
}
bool ZnxPose::GetBindPoseContaining(ZnxScene* scene, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                                    ZnxArray<int32_t>& indexes) {
  return Search(scene, node, eBindPoseOnly, poses, indexes);
}
bool ZnxPose::GetRestPoseContaining(ZnxScene* scene, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                                    ZnxArray<int32_t>& indexes) {
  return Search(scene, node, eRestPoseOnly, poses, indexes);
}
bool ZnxPose::GetPosesContaining(ZnxManager* manager, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                                 ZnxArray<int32_t>& indexes) {
  return Search(manager, node, eAnyPose, poses, indexes);
}
bool ZnxPose::GetBindPoseContaining(ZnxManager* manager, ZnxNode* node,
                                    ZnxArray<ZnxPose*>& poses, ZnxArray<int32_t>& indexes) {
  return Search(manager, node, eBindPoseOnly, poses, indexes);
}
bool ZnxPose::GetRestPoseContaining(ZnxManager* manager, ZnxNode* node,
                                    ZnxArray<ZnxPose*>& poses, ZnxArray<int32_t>& indexes) {
  return Search(manager, node, eRestPoseOnly, poses, indexes);
}
