#pragma once
// The node walk of the version-5 writer: the subtree below a node in depth-first pre-order,
// children in order, each node once, so that a deep or looped graph can neither exhaust the
// stack nor run forever. The node itself is not visited.

#include <unordered_set>
#include <vector>

#include "sdk/scene/znx_node.h"

template <typename Visit>
void ZnxV5VisitBelow(ZnxNode* root, Visit visit) {
  if (!root) return;
  std::unordered_set<const ZnxNode*> seen{root};
  std::vector<ZnxNode*> pending;
  for (int32_t i = root->GetChildCount() - 1; i >= 0; --i) pending.push_back(root->GetChild(i));
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    if (!node || !seen.insert(node).second) continue;
    visit(node);
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
  }
}
