#pragma once
// A pose: for a set of nodes, one matrix each (global unless marked local). A bind pose ('b')
// records the matrices the nodes had when skins were bound; a rest pose ('r') any set of node
// transforms. The nodes are sources of the pose's property "Nodes", in entry order; that
// connection list is the authority on which node an entry holds.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class ZnxNode;
class ZnxScene;
class ZnxStatus;
class ZnxUserNotification;

struct ZnxPoseEntry {
  ZnxMatrix mMatrix;
  bool mLocal = false;
  ZnxNode* mNode = nullptr;  // a cache of the entry's "Nodes" connection
};

class ZnxPose : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxPose);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;
  bool ConnectNotify(const ZnxConnectEvent& event) override;
  // "BindPose" or "RestPose": the type the native writers store.
  const char* GetTypeName() const override;

  void SetPoseType(bool bind) { mType = bind ? 'b' : 'r'; }
  void SetIsBindPose(bool bind) { SetPoseType(bind); }
  char GetPoseType() const { return mType; }
  bool IsBindPose() const { return mType == 'b'; }
  bool IsRestPose() const { return mType == 'r'; }

  // The index of the entry that holds the node, or -1 for a null node or a refusal. A node
  // already in the pose keeps its entry; with multipleBindPoses false its matrix (and that of
  // every other bind pose of the manager's scenes holding the node) must match within 1e-6.
  int32_t Add(ZnxNode* node, const ZnxMatrix& matrix, bool localMatrix = false,
              bool multipleBindPoses = true);
  // Out-of-range indices change nothing.
  void Remove(int32_t index);
  int32_t GetCount() const { return mEntries.GetCount(); }
  ZnxNode* GetNode(int32_t index) const;
  // The identity for an index out of range; never a writable shared instance.
  const ZnxMatrix& GetMatrix(int32_t index) const;
  bool IsLocalMatrix(int32_t index) const;
  const ZnxPoseEntry* GetEntry(int32_t index) const;
  // The node's initial, current and name-space names; empty out of range or without node.
  ZnxObjectName GetNodeName(int32_t index) const;
  // The first entry of the node, or -1.
  int32_t Find(const ZnxNode* node) const;
  // Bit 1 of compareMode compares initial names, bit 2 current names, each without its
  // prefix up to the first "::".
  enum ENameComponent : int32_t { eInitialNameComponent = 1, eCurrentNameComponent = 2 };
  int32_t Find(const ZnxObjectName& name, int32_t compareMode) const;

  // Append every pose (and the node's entry index in it) that holds the node; true when
  // one was found. The arrays are not cleared first.
  static bool GetPosesContaining(ZnxScene* scene, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                                 ZnxArray<int32_t>& indexes);
  static bool GetBindPoseContaining(ZnxScene* scene, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                                    ZnxArray<int32_t>& indexes);
  static bool GetRestPoseContaining(ZnxScene* scene, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                                    ZnxArray<int32_t>& indexes);
  // The same over every scene of the manager, in the manager's document order.
  static bool GetPosesContaining(ZnxManager* manager, ZnxNode* node, ZnxArray<ZnxPose*>& poses,
                                 ZnxArray<int32_t>& indexes);
  static bool GetBindPoseContaining(ZnxManager* manager, ZnxNode* node,
                                    ZnxArray<ZnxPose*>& poses, ZnxArray<int32_t>& indexes);
  static bool GetRestPoseContaining(ZnxManager* manager, ZnxNode* node,
                                    ZnxArray<ZnxPose*>& poses, ZnxArray<int32_t>& indexes);

  // Whether this bind pose holds every ancestor of its nodes, every link of the skins of its
  // geometry, and matrices that agree with those skins' clusters within the tolerance. The
  // status keeps the last problem found.
  bool IsValidBindPose(ZnxNode* root, double tolerance = 0.0001, ZnxStatus* status = nullptr);
  // Each array given collects the nodes of its kind and lets the check go on; a kind
  // without an array ends the check at its first problem.
  bool IsValidBindPoseVerbose(ZnxNode* root, ZnxArray<ZnxNode*>* missingAncestors,
                              ZnxArray<ZnxNode*>* missingDeformers,
                              ZnxArray<ZnxNode*>* missingDeformersAncestors,
                              ZnxArray<ZnxNode*>* wrongMatrices, double tolerance = 0.0001,
                              ZnxStatus* status = nullptr);
  // Reports the problems as details of notification entries 0 to 4.
  bool IsValidBindPoseVerbose(ZnxNode* root, ZnxUserNotification* notification,
                              double tolerance = 0.0001, ZnxStatus* status = nullptr);

  ZnxProperty Nodes;

 protected:
  ZnxPose(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  enum EKind { eAnyPose, eBindPoseOnly, eRestPoseOnly };
  static bool Search(ZnxScene* scene, ZnxNode* node, EKind kind, ZnxArray<ZnxPose*>& poses,
                     ZnxArray<int32_t>& indexes);
  static bool Search(ZnxManager* manager, ZnxNode* node, EKind kind, ZnxArray<ZnxPose*>& poses,
                     ZnxArray<int32_t>& indexes);
  // Re-reads the node of every entry from "Nodes" when a copy left them stale.
  void RefreshNodes() const;
  // Connects the entries' nodes to "Nodes" again, in entry order.
  void Relink();

  ZnxArray<ZnxPoseEntry*> mEntries;
  char mType = 'r';
  mutable bool mNodesStale = false;
  bool mRelinking = false;
};
