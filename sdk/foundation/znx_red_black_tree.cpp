#include "sdk/foundation/znx_red_black_tree.h"

namespace {

using Node = ZnxRedBlackNode;
using Tree = ZnxRedBlackTree;

bool IsBlack(const Node* node) { return !Tree::IsRed(node); }  // a missing child counts as black

void SetColor(Node* node, uint32_t color) {
  node->mColor = (node->mColor & ~Tree::kColorMask) | color;
}

void CopyColor(Node* to, const Node* from) { SetColor(to, from->mColor & Tree::kColorMask); }

void DestroySubtree(Node* node, void (*destroy)(Node*)) {
  if (!node) return;
  DestroySubtree(node->mLeft, destroy);
  DestroySubtree(node->mRight, destroy);
  destroy(node);
}

}  // namespace

Node* ZnxRedBlackTree::Leftmost(Node* node) {
  if (!node) return nullptr;
  while (node->mLeft) node = node->mLeft;
  return node;
}

Node* ZnxRedBlackTree::Rightmost(Node* node) {
  if (!node) return nullptr;
  while (node->mRight) node = node->mRight;
  return node;
}

Node* ZnxRedBlackTree::NextNode(Node* node) {
  if (!node) return nullptr;
  if (node->mRight) return Leftmost(node->mRight);
  Node* parent = node->mParent;
  while (parent && node == parent->mRight) {
    node = parent;
    parent = parent->mParent;
  }
  return parent;
}

Node* ZnxRedBlackTree::PreviousNode(Node* node) {
  if (!node) return nullptr;
  if (node->mLeft) return Rightmost(node->mLeft);
  Node* parent = node->mParent;
  while (parent && node == parent->mLeft) {
    node = parent;
    parent = parent->mParent;
  }
  return parent;
}

void ZnxRedBlackTree::RotateLeft(Node* x) {
  Node* y = x->mRight;
  x->mRight = y->mLeft;
  if (y->mLeft) y->mLeft->mParent = x;
  y->mParent = x->mParent;
  if (!x->mParent) {
    mRoot = y;
  } else if (x == x->mParent->mLeft) {
    x->mParent->mLeft = y;
  } else {
    x->mParent->mRight = y;
  }
  y->mLeft = x;
  x->mParent = y;
}

void ZnxRedBlackTree::RotateRight(Node* x) {
  Node* y = x->mLeft;
  x->mLeft = y->mRight;
  if (y->mRight) y->mRight->mParent = x;
  y->mParent = x->mParent;
  if (!x->mParent) {
    mRoot = y;
  } else if (x == x->mParent->mRight) {
    x->mParent->mRight = y;
  } else {
    x->mParent->mLeft = y;
  }
  y->mRight = x;
  x->mParent = y;
}

void ZnxRedBlackTree::LinkNode(Node* node, Node* parent, bool asRightChild) {
  node->mParent = parent;
  node->mLeft = nullptr;
  node->mRight = nullptr;
  node->mColor = kRed;
  ++mCount;
  if (!parent) {
    mRoot = node;
  } else if (asRightChild) {
    parent->mRight = node;
  } else {
    parent->mLeft = node;
  }
  FixAfterInsert(node);
}

void ZnxRedBlackTree::FixAfterInsert(Node* node) {
  while (node->mParent && IsRed(node->mParent)) {
    Node* parent = node->mParent;
    Node* grandparent = parent->mParent;  // a red parent is never the root
    if (parent == grandparent->mLeft) {
      Node* uncle = grandparent->mRight;
      if (IsRed(uncle)) {
        SetColor(parent, kBlack);
        SetColor(uncle, kBlack);
        SetColor(grandparent, kRed);
        node = grandparent;
        continue;
      }
      if (node == parent->mRight) {
        node = parent;
        RotateLeft(node);
        parent = node->mParent;
      }
      SetColor(parent, kBlack);
      SetColor(grandparent, kRed);
      RotateRight(grandparent);
    } else {
      Node* uncle = grandparent->mLeft;
      if (IsRed(uncle)) {
        SetColor(parent, kBlack);
        SetColor(uncle, kBlack);
        SetColor(grandparent, kRed);
        node = grandparent;
        continue;
      }
      if (node == parent->mLeft) {
        node = parent;
        RotateRight(node);
        parent = node->mParent;
      }
      SetColor(parent, kBlack);
      SetColor(grandparent, kRed);
      RotateLeft(grandparent);
    }
    break;
  }
  SetColor(mRoot, kBlack);
}

void ZnxRedBlackTree::RemoveNode(Node* node) {
  // Puts replacement (possibly null) where old stood under old's parent.
  auto transplant = [this](Node* old, Node* replacement) {
    if (!old->mParent) {
      mRoot = replacement;
    } else if (old == old->mParent->mLeft) {
      old->mParent->mLeft = replacement;
    } else {
      old->mParent->mRight = replacement;
    }
    if (replacement) replacement->mParent = old->mParent;
  };

  Node* child;          // the node that takes the place of the unlinked one, possibly null
  Node* childParent;    // its parent after the unlinking
  bool removedBlack;    // whether a black node left its place
  if (!node->mLeft || !node->mRight) {
    child = node->mLeft ? node->mLeft : node->mRight;
    childParent = node->mParent;
    removedBlack = !IsRed(node);
    transplant(node, child);
  } else {
    // The successor has no left child: unlink it from its own place, then let it take the
    // removed node's place, links and colour.
    Node* successor = Leftmost(node->mRight);
    removedBlack = !IsRed(successor);
    child = successor->mRight;
    if (successor->mParent == node) {
      childParent = successor;
    } else {
      childParent = successor->mParent;
      transplant(successor, successor->mRight);
      successor->mRight = node->mRight;
      successor->mRight->mParent = successor;
    }
    transplant(node, successor);
    successor->mLeft = node->mLeft;
    successor->mLeft->mParent = successor;
    CopyColor(successor, node);
  }
  if (removedBlack) FixAfterRemove(child, childParent);
  node->mParent = nullptr;
  node->mLeft = nullptr;
  node->mRight = nullptr;
}

void ZnxRedBlackTree::FixAfterRemove(Node* node, Node* parent) {
  while (node != mRoot && IsBlack(node)) {
    if (node == parent->mLeft) {
      Node* sibling = parent->mRight;
      if (IsRed(sibling)) {
        SetColor(sibling, kBlack);
        SetColor(parent, kRed);
        RotateLeft(parent);
        sibling = parent->mRight;
      }
      if (IsBlack(sibling->mLeft) && IsBlack(sibling->mRight)) {
        SetColor(sibling, kRed);
        node = parent;
        parent = node->mParent;
        continue;
      }
      if (IsBlack(sibling->mRight)) {
        SetColor(sibling->mLeft, kBlack);
        SetColor(sibling, kRed);
        RotateRight(sibling);
        sibling = parent->mRight;
      }
      CopyColor(sibling, parent);
      SetColor(parent, kBlack);
      SetColor(sibling->mRight, kBlack);
      RotateLeft(parent);
    } else {
      Node* sibling = parent->mLeft;
      if (IsRed(sibling)) {
        SetColor(sibling, kBlack);
        SetColor(parent, kRed);
        RotateRight(parent);
        sibling = parent->mLeft;
      }
      if (IsBlack(sibling->mLeft) && IsBlack(sibling->mRight)) {
        SetColor(sibling, kRed);
        node = parent;
        parent = node->mParent;
        continue;
      }
      if (IsBlack(sibling->mLeft)) {
        SetColor(sibling->mRight, kBlack);
        SetColor(sibling, kRed);
        RotateLeft(sibling);
        sibling = parent->mLeft;
      }
      CopyColor(sibling, parent);
      SetColor(parent, kBlack);
      SetColor(sibling->mLeft, kBlack);
      RotateRight(parent);
    }
    node = mRoot;
    break;
  }
  if (node) SetColor(node, kBlack);
}

void ZnxRedBlackTree::DestroyAll(void (*destroy)(Node*)) {
  if (!mRoot) return;
  Node* root = mRoot;
  mRoot = nullptr;
  mCount = 0;
  DestroySubtree(root, destroy);
}
