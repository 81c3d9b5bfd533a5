#include "sdk/foundation/znx_red_black_tree.h"

// Every step comes in two mirror forms; a side flag (false the left, true the right) picks
// the form, so each is written once.

namespace {

using Node = ZnxRedBlackNode;
using Tree = ZnxRedBlackTree;

bool IsBlack(const Node* node) { return !Tree::IsRed(node); }  // a missing child counts as black

void SetColor(Node* node, uint32_t color) {
  node->mColor = (node->mColor & ~Tree::kColorMask) | color;
}

void CopyColor(Node* to, const Node* from) { SetColor(to, from->mColor & Tree::kColorMask); }

Node*& Child(Node* node, bool right) { return right ? node->mRight : node->mLeft; }

// Points whatever held old (its parent's link or the root) at replacement.
void Replace(Node*& root, Node* old, Node* replacement) {
  if (!old->mParent) {
    root = replacement;
  } else {
    Child(old->mParent, old == old->mParent->mRight) = replacement;
  }
  if (replacement) replacement->mParent = old->mParent;
}

// The child of x on the given side takes x's place and x becomes its child on the other side:
// a left rotation raises the right child.
void Raise(Node*& root, Node* x, bool side) {
  Node* y = Child(x, side);
  Child(x, side) = Child(y, !side);
  if (Child(y, !side)) Child(y, !side)->mParent = x;
  Replace(root, x, y);
  Child(y, !side) = x;
  x->mParent = y;
}

Node* Outermost(Node* node, bool side) {
  if (!node) return nullptr;
  while (Child(node, side)) node = Child(node, side);
  return node;
}

Node* Step(Node* node, bool forward) {
  if (!node) return nullptr;
  if (Child(node, forward)) return Outermost(Child(node, forward), !forward);
  Node* parent = node->mParent;
  while (parent && node == Child(parent, forward)) {
    node = parent;
    parent = parent->mParent;
  }
  return parent;
}

void DestroySubtree(Node* node, void (*destroy)(Node*)) {
  if (!node) return;
  DestroySubtree(node->mLeft, destroy);
  DestroySubtree(node->mRight, destroy);
  destroy(node);
}

}  // namespace

Node* ZnxRedBlackTree::Leftmost(Node* node) { return Outermost(node, false); }
Node* ZnxRedBlackTree::Rightmost(Node* node) { return Outermost(node, true); }
Node* ZnxRedBlackTree::NextNode(Node* node) { return Step(node, true); }
Node* ZnxRedBlackTree::PreviousNode(Node* node) { return Step(node, false); }

void ZnxRedBlackTree::RotateLeft(Node* node) { Raise(mRoot, node, true); }
void ZnxRedBlackTree::RotateRight(Node* node) { Raise(mRoot, node, false); }

void ZnxRedBlackTree::LinkNode(Node* node, Node* parent, bool asRightChild) {
  node->mParent = parent;
  node->mLeft = nullptr;
  node->mRight = nullptr;
  node->mColor = kRed;
  ++mCount;
  if (parent) {
    Child(parent, asRightChild) = node;
  } else {
    mRoot = node;
  }
  FixAfterInsert(node);
}

void ZnxRedBlackTree::FixAfterInsert(Node* node) {
  while (IsRed(node->mParent)) {
    Node* parent = node->mParent;
    Node* grandparent = parent->mParent;  // a red parent is never the root
    const bool side = parent == grandparent->mRight;
    Node* uncle = Child(grandparent, !side);
    if (IsRed(uncle)) {
      SetColor(parent, kBlack);
      SetColor(uncle, kBlack);
      SetColor(grandparent, kRed);
      node = grandparent;
      continue;
    }
    if (node == Child(parent, !side)) {  // an inner child first comes into line
      node = parent;
      Raise(mRoot, node, !side);
      parent = node->mParent;
    }
    SetColor(parent, kBlack);
    SetColor(grandparent, kRed);
    Raise(mRoot, grandparent, side);
    break;
  }
  SetColor(mRoot, kBlack);
}

void ZnxRedBlackTree::RemoveNode(Node* node) {
  Node* child;        // the node that takes the place of the unlinked one, possibly null
  Node* childParent;  // its parent after the unlinking
  bool removedBlack;  // whether a black node left its place
  if (!node->mLeft || !node->mRight) {
    child = node->mLeft ? node->mLeft : node->mRight;
    childParent = node->mParent;
    removedBlack = !IsRed(node);
    Replace(mRoot, node, child);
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
      Replace(mRoot, successor, successor->mRight);
      successor->mRight = node->mRight;
      successor->mRight->mParent = successor;
    }
    Replace(mRoot, node, successor);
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
    // node may be null; then it is the missing child of parent whose sibling exists.
    const bool side = node != parent->mLeft;
    Node* sibling = Child(parent, !side);
    if (IsRed(sibling)) {
      SetColor(sibling, kBlack);
      SetColor(parent, kRed);
      Raise(mRoot, parent, !side);
      sibling = Child(parent, !side);
    }
    if (IsBlack(sibling->mLeft) && IsBlack(sibling->mRight)) {
      SetColor(sibling, kRed);
      node = parent;
      parent = node->mParent;
      continue;
    }
    if (IsBlack(Child(sibling, !side))) {
      SetColor(Child(sibling, side), kBlack);
      SetColor(sibling, kRed);
      Raise(mRoot, sibling, side);
      sibling = Child(parent, !side);
    }
    CopyColor(sibling, parent);
    SetColor(parent, kBlack);
    SetColor(Child(sibling, !side), kBlack);
    Raise(mRoot, parent, !side);
    node = mRoot;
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
