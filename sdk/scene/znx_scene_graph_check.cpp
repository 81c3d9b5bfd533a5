#include "sdk/scene/znx_scene_graph_check.h"

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

bool ZnxSceneGraphCheck::HasCycles() {
  if (!mScene) return false;
  mFound = false;
  mStates.Clear();
  // Every node reached gets its state when first visited, whether or not the scene lists it.
  VisitNode(mScene->GetRootNode());
  // A loop that hangs below no root is still a loop: walking up from any of its nodes never
  // ends, so the scene's other nodes are walked too. Visited nodes are skipped at once.
  for (int32_t i = 0, count = mScene->GetNodeCount(); i < count && !mFound; ++i) {
    VisitNode(mScene->GetNode(i));
  }
  if (mFound && mStatus) {
    mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "Cycle(s) detected in the scene graph");
  }
  mStates.Clear();
  return mFound;
}

void ZnxSceneGraphCheck::VisitNode(ZnxNode* node) {
  if (!node) return;
  // Depth first with a stack of its own: the path a looping file describes has no bound, the
  // thread's stack has.
  struct Frame {
    ZnxNode* mNode;
    int32_t mNextChild;
  };
  ZnxArray<Frame> path;
  auto enter = [&](ZnxNode* child) {
    auto inserted = mStates.Insert(child, kOnPath);
    if (inserted.second) {
      path.Add({child, 0});
    } else if (inserted.first->GetValue() == kOnPath) {
      mFound = true;
    }
  };
  enter(node);
  while (path.GetCount() > 0 && !mFound) {
    Frame& top = path[path.GetCount() - 1];
    if (top.mNextChild < top.mNode->GetChildCount()) {
      ZnxNode* child = top.mNode->GetChild(top.mNextChild++);
      if (child) enter(child);
      continue;
    }
    if (auto* entry = mStates.Find(top.mNode)) entry->GetValue() = kDone;
    path.RemoveLast();
  }
}
