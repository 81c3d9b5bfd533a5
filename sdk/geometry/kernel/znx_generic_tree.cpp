/*
 * Keeps fixed-size keys and values in a red-black tree of raw blocks laid out as links and colour,
 * then key, then value. Sizes, order and specialised searches come from a ZnxTreeOps record built
 * by MakeOps. Inserts search for a spot, get a block from NewNode (free list first, then
 * ZnxMalloc) and pass it to Link, which attaches and recolours. Erasing unlinks through
 * RebalanceForErase and pushes the block onto the free list; only the destructor calls ZnxFree.
 * Every routine relies on mHeader, whose parent is the root and whose left and right are the
 * extreme nodes.
 */
#include "sdk/geometry/kernel/znx_generic_tree.h"

#include <cstddef>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"

namespace {

constexpr int32_t kRed = 1;
constexpr int32_t kBlack = 0;
// With an 8-byte key and a 4-byte value, a node spans 44 bytes and its value starts at byte 40.
constexpr int32_t kKeyOffset = 32;

static_assert(sizeof(ZnxTreeNode) <= kKeyOffset, "keys follow the links and the colour");

// Key orders and the three search routines, specialised per key type so that the compare
// inlines into the walk.
struct PointerKey {
  static bool Less(const void* a, const void* b) {
    uintptr_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y;
  }
};

struct Point2Key {
  static bool Less(const void* a, const void* b) {
    double pa[2], pb[2];
    std::memcpy(pa, a, sizeof pa);
    std::memcpy(pb, b, sizeof pb);
    return pa[0] < pb[0] || (pa[0] == pb[0] && pa[1] < pb[1]);
  }
};

template <class K>
const void* NodeKey(const ZnxTreeNode* n) {
  return reinterpret_cast<const char*>(n) + kKeyOffset;
}

// The first node whose key is not less than key (lower bound) or greater than key (upper).
template <class K, bool Upper>
ZnxTreeNode* Bound(const ZnxGenericTree* tree, const void* key) {
  ZnxTreeNode* result = tree->End();
  for (ZnxTreeNode* x = tree->Root(); x;) {
    // Each node whose key qualifies is remembered, and the walk goes left looking for an earlier
    // one. Example: with keys 10, 20, 20, 30 and key 20, the lower bound is the first 20 and the
    // upper bound is 30.
    bool goLeft = Upper ? K::Less(key, NodeKey<K>(x)) : !K::Less(NodeKey<K>(x), key);
    if (goLeft) {
      result = x;
      x = x->left;
    } else {
      x = x->right;
    }
  }
  return result;
}

template <class K>
ZnxTreeNode* InsertPosition(const ZnxGenericTree* tree, const void* key, bool* left) {
  ZnxTreeNode* parent = tree->End();
  bool goLeft = true;
  for (ZnxTreeNode* x = tree->Root(); x;) {
    parent = x;
    // An equal key goes right, so InsertEqual places duplicates after those already stored.
    goLeft = K::Less(key, NodeKey<K>(x));
    x = goLeft ? x->left : x->right;
  }
  *left = parent == tree->End() || goLeft;
  return parent;
}

template <size_t N>
void CopyBytes(void* dst, const void* src) {
  std::memcpy(dst, src, N);
}
template <size_t N>
void ZeroBytes(void* dst) {
  std::memset(dst, 0, N);
}

// Without a value, the value offset is zero and the value hooks are null, so a point-set node ends
// right after its 16-byte key; no record built here has destroy hooks.
template <class K, size_t KeySize, size_t ValueSize>
constexpr ZnxTreeOps MakeOps() {
  return {
      static_cast<int32_t>(kKeyOffset + KeySize + ValueSize),
      kKeyOffset,
      ValueSize ? kKeyOffset + static_cast<int64_t>(KeySize) : 0,
      &K::Less,
      &CopyBytes<KeySize>,
      ValueSize ? &CopyBytes<ValueSize> : nullptr,
      ValueSize ? &ZeroBytes<ValueSize> : nullptr,
      nullptr,
      nullptr,
      &ZnxGenericTree::DestroySubtree,
      &Bound<K, false>,
      &Bound<K, true>,
      &InsertPosition<K>,
  };
}

ZnxTreeNode*& Child(ZnxTreeNode* n, bool left) { return left ? n->left : n->right; }

// Turns x down to the left (its right child takes its place) or, mirrored, to the right.
void Rotate(ZnxTreeNode* x, ZnxTreeNode*& root, bool left) {
  // With left true, x's right child y takes x's place and x becomes y's left child, adopting y's
  // old left subtree; in-order order is kept.
  ZnxTreeNode* y = Child(x, !left);
  Child(x, !left) = Child(y, left);
  if (Child(y, left)) Child(y, left)->parent = x;
  y->parent = x->parent;
  // The root check must come first: the root's parent is the header, whose left field holds the
  // leftmost node and may equal the root.
  if (x == root) root = y;
  else if (x == x->parent->left) x->parent->left = y;
  else x->parent->right = y;
  Child(y, left) = x;
  x->parent = y;
}

ZnxTreeNode* Minimum(ZnxTreeNode* x) {
  while (x->left) x = x->left;
  return x;
}

ZnxTreeNode* Maximum(ZnxTreeNode* x) {
  while (x->right) x = x->right;
  return x;
}

bool IsBlack(const ZnxTreeNode* n) { return !n || n->colour == kBlack; }

// Unlinks z, restoring the red-black properties and the header's extreme links.
void RebalanceForErase(ZnxTreeNode* z, ZnxTreeNode& header) {
  ZnxTreeNode*& root = header.parent;
  ZnxTreeNode*& leftmost = header.left;
  ZnxTreeNode*& rightmost = header.right;
  ZnxTreeNode* y = z;
  ZnxTreeNode* x = nullptr;
  ZnxTreeNode* xParent = nullptr;

  // y becomes the node physically removed: z itself when it has at most one child, else its
  // successor, which has no left child. x is the child moving into y's place and may be null.
  if (!y->left) {
    x = y->right;
  } else if (!y->right) {
    x = y->left;
  } else {
    y = Minimum(y->right);
    x = y->right;
  }
  if (y != z) {
    // z has two children: its successor y takes its place.
    z->left->parent = y;
    y->left = z->left;
    // A deeper successor is first detached, its right child x moving up to its parent, and then
    // adopts z's right subtree.
    if (y != z->right) {
      xParent = y->parent;
      if (x) x->parent = y->parent;
      y->parent->left = x;
      y->right = z->right;
      z->right->parent = y;
    } else {
      xParent = y;
    }
    if (root == z) root = y;
    else if (z->parent->left == z) z->parent->left = y;
    else z->parent->right = y;
    y->parent = z->parent;
    // The colour swap keeps the colour of z's old position; y then names z, so the test below sees
    // the colour actually taken out.
    int32_t c = y->colour;
    y->colour = z->colour;
    z->colour = c;
    y = z;
  } else {
    xParent = y->parent;
    if (x) x->parent = y->parent;
    if (root == z) root = x;
    else if (z->parent->left == z) z->parent->left = x;
    else z->parent->right = x;
    // Only here can z be extreme, since a node with two children is neither. A leftmost z has no
    // left child, so the new leftmost is the minimum of x, or else z's parent, which is the header
    // once the tree is empty.
    if (leftmost == z) leftmost = z->right ? Minimum(x) : z->parent;
    if (rightmost == z) rightmost = z->left ? Maximum(x) : z->parent;
  }

  if (y->colour == kRed) return;
  // The two sides mirror each other: `near` is the side x hangs on.
  while (x != root && IsBlack(x)) {
    bool near = x == xParent->left;
    ZnxTreeNode* w = Child(xParent, !near);
    if (w->colour == kRed) {
      w->colour = kBlack;
      xParent->colour = kRed;
      Rotate(xParent, root, near);
      w = Child(xParent, !near);
    }
    // Both nephews black: painting w red evens the two sides and moves the missing black up to
    // xParent.
    if (IsBlack(w->left) && IsBlack(w->right)) {
      w->colour = kRed;
      x = xParent;
      xParent = xParent->parent;
    } else {
      if (IsBlack(Child(w, !near))) {
        Child(w, near)->colour = kBlack;
        w->colour = kRed;
        Rotate(w, root, !near);
        w = Child(xParent, !near);
      }
      // Far nephew red: rotating xParent toward x gives x's side the missing black and ends the
      // fix-up.
      w->colour = xParent->colour;
      xParent->colour = kBlack;
      if (Child(w, !near)) Child(w, !near)->colour = kBlack;
      Rotate(xParent, root, near);
      break;
    }
  }
  if (x) x->colour = kBlack;
}

}  // namespace

const ZnxTreeOps kZnxTreeOpsPointerToInt32 = MakeOps<PointerKey, 8, 4>();
const ZnxTreeOps kZnxTreeOpsPointerToByte = MakeOps<PointerKey, 8, 1>();
const ZnxTreeOps kZnxTreeOpsPointerToPointer = MakeOps<PointerKey, 8, 8>();
const ZnxTreeOps kZnxTreeOpsPoint2Set = MakeOps<Point2Key, 16, 0>();

void ZnxGenericTree::Init(const ZnxTreeOps* ops) {
  mOps = ops;
  mCount = 0;
  mFreeNodes = nullptr;
  mHeader.colour = kRed;
  ResetHeader();
}

void ZnxGenericTree::ResetHeader() {
  // Self-pointing extremes make Begin() equal End() on an empty tree.
  mHeader.left = &mHeader;
  mHeader.right = &mHeader;
  mHeader.parent = nullptr;
  mCount = 0;
}

ZnxGenericTree::~ZnxGenericTree() {
  // Live nodes join the free list first, so the loop frees every block the tree owns.
  if (mHeader.parent) mOps->destroySubtree(this, mHeader.parent);
  while (mFreeNodes) {
    ZnxTreeNode* next = mFreeNodes->right;
    ZnxFree(mFreeNodes);
    mFreeNodes = next;
  }
}

void ZnxGenericTree::ReleaseNode(ZnxTreeNode* node) {
  node->right = mFreeNodes;
  mFreeNodes = node;
}

void ZnxGenericTree::DestroySubtree(ZnxGenericTree* tree, ZnxTreeNode* node) {
  // Recurses only into right subtrees, so the depth stays within the tree's height.
  while (node) {
    DestroySubtree(tree, node->right);
    ZnxTreeNode* left = node->left;
    tree->ReleaseNode(node);
    node = left;
  }
}

int32_t ZnxGenericTree::FreeNodeCount() const {
  int32_t n = 0;
  for (ZnxTreeNode* f = mFreeNodes; f; f = f->right) ++n;
  return n;
}

void ZnxGenericTree::Clear() {
  if (mHeader.parent) mOps->destroySubtree(this, mHeader.parent);
  ResetHeader();
}

void ZnxGenericTree::CopyConstruct(const ZnxGenericTree& other) {
  // Init overwrites every field, including the free list, and adopts other's record, which Assign
  // then uses.
  Init(other.mOps);
  Assign(other);
}

void ZnxGenericTree::Assign(const ZnxGenericTree& other) {
  // Without this check, Clear would empty other before it is read.
  if (&other == this) return;
  Clear();
  // In-order InsertEqual keeps duplicates, and blocks freed by Clear are reused first.
  for (ZnxTreeNode* n = other.Begin(); n != other.End(); n = other.Next(n))
    InsertEqual(other.Key(n), mOps->valueCopy ? other.Value(n) : nullptr);
}

ZnxTreeNode* ZnxGenericTree::NewNode(const void* key, const void* value) {
  ZnxTreeNode* node = mFreeNodes;
  if (node) mFreeNodes = node->right;
  else node = static_cast<ZnxTreeNode*>(ZnxMalloc(static_cast<size_t>(mOps->nodeSize)));
  mOps->keyCopy(Key(node), key);
  if (value && mOps->valueCopy) mOps->valueCopy(Value(node), value);
  else if (mOps->valueDefault) mOps->valueDefault(Value(node));
  return node;
}

ZnxTreeNode* ZnxGenericTree::Link(ZnxTreeNode* x, ZnxTreeNode* parent, bool left) {
  ZnxTreeNode*& root = mHeader.parent;
  // A red leaf keeps black heights, leaving only a red-parent conflict to repair.
  x->parent = parent;
  x->left = x->right = nullptr;
  x->colour = kRed;
  if (left) {
    parent->left = x;
    // Only an empty tree inserts under the header, so the node becomes root, leftmost (through
    // parent->left) and rightmost at once.
    if (parent == &mHeader) {
      mHeader.parent = x;
      mHeader.right = x;
    } else if (parent == mHeader.left) {
      mHeader.left = x;
    }
  } else {
    parent->right = x;
    if (parent == mHeader.right) mHeader.right = x;
  }
  ZnxTreeNode* node = x;
  // A red parent is never the root, so xpp is always a real node here.
  while (x != root && x->parent->colour == kRed) {
    ZnxTreeNode* xpp = x->parent->parent;
    bool parentLeft = x->parent == xpp->left;
    ZnxTreeNode* uncle = Child(xpp, !parentLeft);
    if (uncle && uncle->colour == kRed) {
      x->parent->colour = kBlack;
      uncle->colour = kBlack;
      xpp->colour = kRed;
      x = xpp;
    } else {
      // Black or missing uncle: an inner x is first rotated outward, then one rotation at the
      // grandparent ends the loop.
      if (x == Child(x->parent, !parentLeft)) {
        x = x->parent;
        Rotate(x, root, parentLeft);
      }
      x->parent->colour = kBlack;
      xpp->colour = kRed;
      Rotate(xpp, root, !parentLeft);
    }
  }
  root->colour = kBlack;
  ++mCount;
  // x may have moved up during the fix-up, so the saved node is returned.
  return node;
}

ZnxTreeNode* ZnxGenericTree::InsertAt(ZnxTreeNode* parent, bool left, const void* key, const void* value) {
  return Link(NewNode(key, value), parent, left);
}

ZnxTreeNode* ZnxGenericTree::InsertUnique(const void* key, const void* value, bool* inserted) {
  bool left = true;
  // j becomes the greatest node whose key is not above key: parent when key went right, else
  // parent's predecessor.
  ZnxTreeNode* parent = mOps->insertPosition(this, key, &left);
  ZnxTreeNode* j = parent;
  if (left) {
    // Below the leftmost, or in an empty tree where the leftmost is the header, nothing can be
    // equal.
    if (j == mHeader.left) {
      if (inserted) *inserted = true;
      return InsertAt(parent, left, key, value);
    }
    j = Previous(j);
  }
  // Otherwise j's key equals key. Example: with 10 and 20 stored, inserting 20 ends under 20,
  // less(20, 20) is false, and the 20 node returns.
  if (mOps->less(Key(j), key)) {
    if (inserted) *inserted = true;
    return InsertAt(parent, left, key, value);
  }
  if (inserted) *inserted = false;
  return j;
}

ZnxTreeNode* ZnxGenericTree::InsertUniqueWithHint(ZnxTreeNode* hint, const void* key, const void* value) {
  const auto less = mOps->less;
  // A hint at End() helps only for a key above the rightmost node, whose right child is always
  // free.
  if (hint == &mHeader) {
    if (mCount > 0 && less(Key(mHeader.right), key)) return InsertAt(mHeader.right, false, key, value);
    return InsertUnique(key, value);
  }
  // For a key between the predecessor and the hint, either before has no right child or hint has
  // no left child, since one lies in the other's subtree.
  if (less(key, Key(hint))) {
    if (hint == mHeader.left) return InsertAt(hint, true, key, value);
    ZnxTreeNode* before = Previous(hint);
    if (less(Key(before), key)) {
      if (!before->right) return InsertAt(before, false, key, value);
      return InsertAt(hint, true, key, value);
    }
    return InsertUnique(key, value);
  }
  if (less(Key(hint), key)) {
    if (hint == mHeader.right) return InsertAt(hint, false, key, value);
    ZnxTreeNode* after = Next(hint);
    if (less(key, Key(after))) {
      if (!hint->right) return InsertAt(hint, false, key, value);
      return InsertAt(after, true, key, value);
    }
    return InsertUnique(key, value);
  }
  return hint;  // equal key
}

ZnxTreeNode* ZnxGenericTree::InsertEqual(const void* key, const void* value) {
  bool left = true;
  ZnxTreeNode* parent = mOps->insertPosition(this, key, &left);
  return InsertAt(parent, left, key, value);
}

ZnxTreeNode* ZnxGenericTree::InsertEqualWithHint(ZnxTreeNode* hint, const void* key, const void* value) {
  const auto less = mOps->less;
  // Appending in order is the common use: a hint at the end with a key not below the last.
  if (hint == &mHeader && mCount > 0 && !less(key, Key(mHeader.right)))
    return InsertAt(mHeader.right, false, key, value);
  // Equal keys land before the hint here, whereas InsertEqual puts them after.
  if (hint != &mHeader && !less(Key(hint), key)) {
    if (hint == mHeader.left) return InsertAt(hint, true, key, value);
    ZnxTreeNode* before = Previous(hint);
    if (!less(key, Key(before))) {
      if (!before->right) return InsertAt(before, false, key, value);
      return InsertAt(hint, true, key, value);
    }
  }
  return InsertEqual(key, value);
}

ZnxTreeNode* ZnxGenericTree::Find(const void* key) const {
  ZnxTreeNode* lb = mOps->lowerBound(this, key);
  if (lb == End() || mOps->less(key, Key(lb))) return End();
  return lb;
}

void* ZnxGenericTree::FindOrInsertDefault(const void* key) {
  ZnxTreeNode* lb = mOps->lowerBound(this, key);
  // As a hint, lb takes the quick path: its predecessor is below key, so the node links beside lb
  // without a second walk.
  if (lb == &mHeader || mOps->less(key, Key(lb))) lb = InsertUniqueWithHint(lb, key, nullptr);
  return Value(lb);
}

void ZnxGenericTree::EqualRange(const void* key, ZnxTreeNode** first, ZnxTreeNode** last) const {
  *first = mOps->lowerBound(this, key);
  *last = mOps->upperBound(this, key);
}

int32_t ZnxGenericTree::Count(const void* key) const {
  ZnxTreeNode *first, *last;
  EqualRange(key, &first, &last);
  int32_t n = 0;
  for (; first != last; first = Next(first)) ++n;
  return n;
}

void ZnxGenericTree::EraseNode(ZnxTreeNode* node) {
  if (node == &mHeader) return;
  // Unlinking must precede ReleaseNode, which overwrites the right link.
  RebalanceForErase(node, mHeader);
  if (mOps->keyDestroy) mOps->keyDestroy(Key(node));
  if (mOps->valueDestroy) mOps->valueDestroy(Value(node));
  ReleaseNode(node);
  --mCount;
}

void ZnxGenericTree::EraseRange(ZnxTreeNode* first, ZnxTreeNode* last) {
  if (first == mHeader.left && last == &mHeader) {
    Clear();
    return;
  }
  while (first != last) {
    // next stays valid because erasing relinks nodes rather than moving keys between them.
    ZnxTreeNode* next = Next(first);
    EraseNode(first);
    first = next;
  }
}

int32_t ZnxGenericTree::EraseKey(const void* key) {
  ZnxTreeNode *first, *last;
  EqualRange(key, &first, &last);
  int32_t before = mCount;
  EraseRange(first, last);
  return before - mCount;
}

ZnxTreeNode* ZnxGenericTree::Next(ZnxTreeNode* x) const {
  if (x == &mHeader) return mHeader.left;
  if (x->right) return Minimum(x->right);
  ZnxTreeNode* y = x->parent;
  // From the rightmost node, the climb passes the root to the header, returning End().
  while (y != &mHeader && x == y->right) {
    x = y;
    y = y->parent;
  }
  return y;
}

ZnxTreeNode* ZnxGenericTree::Previous(ZnxTreeNode* x) const {
  if (x == &mHeader) return mHeader.right;
  if (x->left) return Maximum(x->left);
  ZnxTreeNode* y = x->parent;
  while (y != &mHeader && x == y->left) {
    x = y;
    y = y->parent;
  }
  return y;
}
