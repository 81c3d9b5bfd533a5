#pragma once
// Finds objects whose names collide in a node hierarchy: nodes, and when asked the materials,
// textures and videos of the hierarchy's geometry, among themselves or against what a
// reference scene already holds. Names are compared byte for byte. Only the later object of a
// colliding pair counts as a clash. The checker points at objects; it owns none.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_string.h"

class ZnxNode;
class ZnxObject;
class ZnxScene;

// Visits a node and its descendants (each node before its children, children in order) and
// collects the nodes its check accepts.
class ZnxNodeTreeVisitor {
 public:
  ZnxNodeTreeVisitor() = default;
  virtual ~ZnxNodeTreeVisitor() = default;
  ZnxNodeTreeVisitor(const ZnxNodeTreeVisitor&) = delete;
  ZnxNodeTreeVisitor& operator=(const ZnxNodeTreeVisitor&) = delete;

  virtual void Reset() = 0;
  // Visits the node and its subtree; returns the node's direct child count.
  virtual int32_t Visit(ZnxNode* node);
  virtual bool Check(ZnxNode* node) = 0;

  // Stores the start node, visits it and returns the accepted nodes.
  const ZnxArray<ZnxNode*>& Run(ZnxNode* start);
  ZnxNode* GetStartNode() const { return mStartNode; }
  const ZnxArray<ZnxNode*>& GetAcceptedNodes() const { return mAccepted; }

 protected:
  ZnxNode* mStartNode = nullptr;
  ZnxArray<ZnxNode*> mAccepted;
};

class ZnxNameClashChecker : public ZnxNodeTreeVisitor {
 public:
  enum Kind : int32_t { eNodes = 0, eMaterials = 1, eTextures = 2, eVideos = 3, eGenericNodes = 4 };

  explicit ZnxNameClashChecker(ZnxScene* referenceScene = nullptr);

  void Reset() override;
  bool Check(ZnxNode* node) override;

  bool GetCheck(int32_t kind) const;
  void SetCheck(int32_t kind, bool on);

  const ZnxArray<ZnxObject*>& GetNodesSeen() const { return mKinds[eNodes].mSeen; }
  const ZnxArray<ZnxObject*>& GetNodeClashes() const { return mKinds[eNodes].mClashes; }
  const ZnxArray<ZnxObject*>& GetMaterialsSeen() const { return mKinds[eMaterials].mSeen; }
  const ZnxArray<ZnxObject*>& GetMaterialClashes() const { return mKinds[eMaterials].mClashes; }
  const ZnxArray<ZnxObject*>& GetTexturesSeen() const { return mKinds[eTextures].mSeen; }
  const ZnxArray<ZnxObject*>& GetTextureClashes() const { return mKinds[eTextures].mClashes; }
  const ZnxArray<ZnxObject*>& GetVideosSeen() const { return mKinds[eVideos].mSeen; }
  const ZnxArray<ZnxObject*>& GetVideoClashes() const { return mKinds[eVideos].mClashes; }
  const ZnxArray<ZnxObject*>& GetGenericNodesSeen() const { return mKinds[eGenericNodes].mSeen; }
  const ZnxArray<ZnxObject*>& GetGenericNodeClashes() const { return mKinds[eGenericNodes].mClashes; }

  // Whether a generic node of the reference scene, or one seen, has the name; the one found
  // is appended to the generic-node clashes.
  bool CheckGenericNodeName(const char* name);

 private:
  // Objects seen and clashing of one kind, with an index of the names seen so that a
  // comparison with every object seen is one look-up.
  struct KindRecord {
    ZnxArray<ZnxObject*> mSeen;
    ZnxArray<ZnxObject*> mClashes;
    ZnxSet<ZnxObject*> mSeenSet;
    ZnxMap<ZnxString, ZnxObject*> mFirstByName;

    void Append(ZnxObject* object);
    void AddSeen(ZnxObject* object);
    ZnxObject* FindSeen(const char* name) const;
    void Clear();
  };

  bool CheckNode(ZnxNode* node);
  // The four steps shared by materials, textures and videos; noted says whether a clash with
  // a seen object was already found in the current group (node or texture element).
  bool CheckObject(int32_t kind, const char* className, ZnxObject* object, bool& noted);
  // Materials, textures and videos are reached through the geometry's layer elements.
  bool CheckMaterials(ZnxNode* node);
  bool CheckTextures(ZnxNode* node);
  bool CheckVideos(ZnxNode* node);
  // The reference scene's member of that class with the name, or null.
  ZnxObject* FindInReferenceScene(const char* className, const char* name) const;

  bool mChecks[5] = {true, false, false, false, true};
  KindRecord mKinds[5];
  ZnxScene* mReferenceScene;
};
