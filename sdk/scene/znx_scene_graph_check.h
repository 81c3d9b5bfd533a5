#pragma once
// Finds parent-child loops in a freshly read scene, so that a reader can refuse the file
// instead of recursing forever later. The root node's tree is walked first, then every other
// node of the scene.

#include <cstdint>

#include "sdk/foundation/znx_map.h"

class ZnxNode;
class ZnxScene;
class ZnxStatus;

class ZnxSceneGraphCheck {
 public:
  // The status, when given, receives code 8 and "Cycle(s) detected in the scene graph".
  ZnxSceneGraphCheck(ZnxScene* scene, ZnxStatus* status) : mScene(scene), mStatus(status) {}
  ~ZnxSceneGraphCheck() {}
  ZnxSceneGraphCheck(const ZnxSceneGraphCheck&) = delete;
  ZnxSceneGraphCheck& operator=(const ZnxSceneGraphCheck&) = delete;

  // True when the scene graph has no loop.
  bool Validate() { return !HasCycles(); }
  bool HasCycles();

 private:
  // States of a visited node: on the current path, or its subtree finished.
  enum : uint8_t { kOnPath = 2, kDone = 0 };

  void VisitNode(ZnxNode* node);

  ZnxScene* mScene;
  ZnxStatus* mStatus;
  bool mFound = false;
  ZnxMap<const ZnxNode*, uint8_t> mStates;
};
