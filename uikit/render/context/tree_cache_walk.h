#pragma once
// The tree cache's walk over a subtree, without recursion: a tree shaped by a movie may be deeper
// than the stack.

#include "uikit/render/context/tree_cache.h"

namespace Calyxa::Render {

// Pre-order walk of `top`'s subtree through the child lists (and the masks when asked), without
// recursion. `enter(n)` says whether to go into n's children; `leave(n)` runs once the subtree of
// an entered node is done.
template <typename Enter, typename Leave>
inline void WalkSubtree(TreeCacheNode* top, bool withMasks, Enter enter, Leave leave) {
  auto firstKid = [withMasks](TreeCacheNode* n) { return withMasks && n->GetMask() ? n->GetMask() : n->GetFirstChild(); };
  auto nextKid = [withMasks](TreeCacheNode* n) -> TreeCacheNode* {
    TreeCacheNode* p = n->GetParent();
    if (withMasks && p && p->GetMask() == n) return p->GetFirstChild();
    return n->GetNextSibling();
  };
  TreeCacheNode* n = top;
  for (;;) {
    const bool into = enter(n);
    if (TreeCacheNode* kid = into ? firstKid(n) : nullptr) {
      n = kid;
      continue;
    }
    if (into) leave(n);
    TreeCacheNode* next = nullptr;
    while (n != top) {
      next = nextKid(n);
      if (next) break;
      n = n->GetParent();
      leave(n);
    }
    if (!next) return;
    n = next;
  }
}

template <typename Enter>
inline void WalkSubtree(TreeCacheNode* top, bool withMasks, Enter enter) {
  WalkSubtree(top, withMasks, enter, [](TreeCacheNode*) {});
}

}  // namespace Calyxa::Render
