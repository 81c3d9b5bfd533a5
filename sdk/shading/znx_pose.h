#pragma once
// A pose: for a set of nodes, one matrix each (global unless marked local). A bind pose
// ('b') records the matrices the nodes had when a skin was bound; a rest pose is 'r'. The
// nodes are connected as sources of the pose; a node that leaves the pose's connections
// leaves its entries too.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/object/znx_object.h"

class ZnxNode;

class ZnxPose : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxPose);

 public:
  void SetPoseType(bool bind) { mType = bind ? 'b' : 'r'; }
  void SetIsBindPose(bool bind) { SetPoseType(bind); }
  char GetPoseType() const { return mType; }
  bool IsBindPose() const { return mType == 'b'; }
  bool IsRestPose() const { return mType == 'r'; }

  // Adds the node with its matrix, or gives the index of the entry the node already has
  // (when multiple entries are not allowed, an existing entry's matrix must match). -1 for
  // a null node or a refused connection.
  int32_t Add(ZnxNode* node, const ZnxMatrix& matrix, bool localMatrix = false, bool multipleAllowed = true);
  void Remove(int32_t index);
  int32_t GetCount() const { return mEntries.GetCount(); }
  ZnxNode* GetNode(int32_t index) const;
  ZnxMatrix GetMatrix(int32_t index) const;
  bool IsLocalMatrix(int32_t index) const;
  // The first entry of the node, or -1.
  int32_t Find(const ZnxNode* node) const;

  bool ConnectNotify(const ZnxConnectEvent& event) override;
  void Destruct(bool recursive) override;

 protected:
  ZnxPose(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  struct Entry {
    ZnxNode* mNode;
    ZnxMatrix mMatrix;
    bool mLocal;
  };

  ZnxArray<Entry*> mEntries;
  char mType = 'r';
};
