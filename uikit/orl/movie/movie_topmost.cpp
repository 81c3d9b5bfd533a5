/*
 * Lifts display objects onto a topmost render layer while keeping them where they appeared.
 * AddTopmost keeps topmostObjects_ in drawing order and inserts each object's render node into the
 * layer at the same index. It also records a TopmostEntry that holds references to the former
 * parent node, the object and its former parent object. UpdateTopmostMatrices gives each lifted
 * node the matrix that puts it at its old world position whenever either parent chain has pending
 * changes. RemoveTopmost undoes the list, layer, flag and entry together, and the
 * Take/Release/Retarget helpers pass an entry's references to a caller or to another object.
 */
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/array_edit.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"

namespace Calyxa::Orl {

using Render::Matrix3x4;
using Render::TreeNode;
using Render::TreeNodeData;

namespace {

// Changes of a node on the path that move what lies under it: creation, the mask state, the
// placement and the parent links.
constexpr uint32_t kPathChangeBits = 0x80040181;

// The object, its parent, ... up to its root.
void Chain(DisplayObject* object, ArrayBuf<DisplayObject*>* out) {
  // Resize(0) lets one buffer be reused per call; the last element is always the root.
  out->Resize(0);
  for (DisplayObject* o = object; o; o = o->GetParent()) out->PushBack(o);
}

const TreeNodeData* DataOf(const TreeNode* node) { return static_cast<const TreeNodeData*>(node->GetData()); }

// A 2D matrix (the first two rows) widened to 3D with the row (0, 0, 1, 0).
Matrix3x4 Widened(Matrix3x4 m) {
  // Whatever the third column and third row held is dropped, so a 2D placement cannot carry a z
  // term into the product.
  m.M[0][2] = m.M[1][2] = 0;
  m.M[2][0] = m.M[2][1] = m.M[2][3] = 0;
  m.M[2][2] = 1;
  return m;
}

// The node's matrix as a 3D one; a 3D node marks the result as 3D.
Matrix3x4 MatrixOf(const TreeNode* node, bool* is3D) {
  const TreeNodeData* data = DataOf(node);
  // is3D is only ever set, never cleared, so one 3D node anywhere on a chain makes the whole
  // result 3D.
  if (!data->Is3D()) return Widened(data->Placement);
  *is3D = true;
  return data->Placement;
}

}  // namespace

// A root not listed in levels_ gets -1 and so sorts below every listed level.
int32_t MovieImpl::LevelOf(const DisplayObject* root) const {
  for (size_t i = 0; i < levels_.GetSize(); ++i) {
    if (levels_[i].Root == root) return levels_[i].Level;
  }
  return -1;
}

void MovieImpl::AddTopmost(DisplayObject* object) {
  // A sprite that its script detached from the tree stays where it is: that check comes with
  // sprites.
  if (!object || !topmostLayer_) return;
  // Appending is the default; the loop only moves the index earlier.
  size_t at = topmostObjects_.GetSize();
  if (at > 0) {
    ArrayBuf<DisplayObject*> mine, theirs;
    Chain(object, &mine);
    const int32_t myLevel = LevelOf(mine[mine.GetSize() - 1]);
    for (size_t i = 0; i < topmostObjects_.GetSize(); ++i) {
      DisplayObject* entry = topmostObjects_[i];
      // A duplicate returns before anything changes, so no reference or flag is added twice.
      if (entry == object) return;  // already on the layer
      Chain(entry, &theirs);
      DisplayObject* myRoot = mine[mine.GetSize() - 1];
      DisplayObject* theirRoot = theirs[theirs.GetSize() - 1];
      bool before = false;
      if (myRoot != theirRoot) {
        // Different roots: an entry on a higher level draws above this object, so this object goes
        // before it.
        before = LevelOf(theirRoot) > myLevel;
      } else {
        // From the root down, the first pair of branches that differ decides by depth.
        size_t a = mine.GetSize(), b = theirs.GetSize();
        while (a > 0 && b > 0) {
          --a, --b;
          if (mine[a] == theirs[b]) continue;
          before = mine[a]->GetDepth() < theirs[b]->GetDepth();
          break;
        }
      }
      // The first entry that must draw above this object fixes the index, which keeps the list
      // sorted.
      if (before) {
        at = i;
        break;
      }
    }
  }
  TreeNode* node = object->GetRenderNode();
  // Without a render node, or when the insert fails, nothing has been changed yet.
  if (!node || !ArrayInsert(&topmostObjects_, at, object)) return;
  // The list's reference; RemoveTopmost gives it back.
  object->AddRef();
  object->SetFlags(DisplayObject::Flag_Topmost, true);
  TreeNode* formerParent = object->DetachRenderNode();
  RegisterTopmost(object->GetParent(), formerParent, object);
  // RegisterTopmost has already taken the entry's own reference to the node, so this one is not
  // needed past this call.
  if (formerParent) formerParent->Release();
  // Same index as in topmostObjects_, so list order and layer child order stay equal.
  Render::TreeContainer::Insert(topmostLayer_, at, node);
}

void MovieImpl::RegisterTopmost(DisplayObject* formerParentObject, TreeNode* formerParent, DisplayObject* object) {
  // PathLength -1 never equals a counted length, so the first update always recomputes; if the
  // push fails, no references are taken.
  if (!topmostEntries_.PushBack(TopmostEntry{formerParent, object, formerParentObject, -1})) return;
  if (formerParent) formerParent->AddRef();
  object->AddRef();
  if (formerParentObject) formerParentObject->AddRef();
}

void MovieImpl::ClearTopmostEntries() {
  for (size_t i = 0; i < topmostEntries_.GetSize(); ++i) {
    TopmostEntry& e = topmostEntries_[i];
    if (e.FormerParent) e.FormerParent->Release();
    e.Object->Release();
    if (e.FormerParentObject) e.FormerParentObject->Release();
    e.PathLength = 0;
  }
  topmostEntries_.Clear();
}

// The entry leaves the list with its references, which the caller now holds and hands to
// ReleaseTopmostRegistration.
MovieImpl::TopmostRegistration MovieImpl::TakeTopmostRegistration(const DisplayObject* object) {
  for (size_t i = 0; i < topmostEntries_.GetSize(); ++i) {
    if (topmostEntries_[i].Object != object) continue;
    TopmostRegistration taken = topmostEntries_[i];
    ArrayRemove(&topmostEntries_, i);
    return taken;
  }
  return TopmostRegistration();
}

void MovieImpl::ReleaseTopmostRegistration(TopmostRegistration* registration) {
  if (registration->FormerParent) registration->FormerParent->Release();
  if (registration->Object) registration->Object->Release();
  if (registration->FormerParentObject) registration->FormerParentObject->Release();
  *registration = TopmostRegistration();
}

bool MovieImpl::RetargetTopmostRegistration(const DisplayObject* from, DisplayObject* to) {
  if (!to) return false;
  for (size_t i = 0; i < topmostEntries_.GetSize(); ++i) {
    TopmostEntry& e = topmostEntries_[i];
    if (e.Object != from) continue;
    // AddRef before Release keeps the object alive when from and to are the same.
    to->AddRef();
    e.Object->Release();
    e.Object = to;
    e.PathLength = -1;
    return true;
  }
  return false;
}

void MovieImpl::RemoveTopmost(DisplayObject* object) {
  for (size_t i = 0; i < topmostObjects_.GetSize(); ++i) {
    if (topmostObjects_[i] != object) continue;
    ArrayRemove(&topmostObjects_, i);
    // Index i holds in the layer too, because AddTopmost inserted into both at the same index.
    if (topmostLayer_) Render::TreeContainer::Remove(topmostLayer_, i, 1);
    object->SetFlags(DisplayObject::Flag_Topmost, false);
    for (size_t k = 0; k < topmostEntries_.GetSize(); ++k) {
      // A copy, so the pointers are still readable after ArrayRemove.
      TopmostEntry e = topmostEntries_[k];
      if (e.Object != object) continue;
      ArrayRemove(&topmostEntries_, k);
      if (e.FormerParent) e.FormerParent->Release();
      if (e.FormerParentObject) e.FormerParentObject->Release();
      e.Object->Release();
      break;
    }
    object->Release();
    return;
  }
}

void MovieImpl::UpdateTopmostMatrices() {
  for (size_t i = 0; i < topmostEntries_.GetSize(); ++i) {
    TopmostEntry& e = topmostEntries_[i];
    TreeNode* f = e.Object->PeekRenderNode();
    const DisplayObject::DetachedMatrix* local = e.Object->GetDetachedMatrix();
    if (!f || !local) continue;
    // The node's own pending path changes make it stale as well.
    bool stale = (f->GetPendingChanges() & kPathChangeBits) != 0;
    int32_t length = 0;
    bool pathChanged = false;
    for (TreeNode* n = e.FormerParent; n && n != renderRoot_; n = n->GetParent()) {
      ++length;
      if (n->GetPendingChanges() & kPathChangeBits) pathChanged = true;
    }
    // A different path length means the former parent moved to another depth in the tree.
    if (length != e.PathLength) {
      e.PathLength = length;
      stale = true;
    }
    if (pathChanged) stale = true;
    for (TreeNode* n = f->GetParent(); !stale && n && n != renderRoot_; n = n->GetParent()) {
      if (n->GetPendingChanges() & kPathChangeBits) stale = true;
    }
    if (!stale) continue;
    // W: the world matrix under the former parent; P: the matrix of the layer's chain.
    bool is3D = local->Is3D;
    // w starts as the detached local matrix; each former ancestor is multiplied on the left,
    // giving the matrix up to renderRoot_.
    Matrix3x4 w = is3D ? local->Matrix : Widened(local->Matrix);
    for (TreeNode* n = e.FormerParent; n && n != renderRoot_; n = n->GetParent()) {
      Matrix3x4 product;
      product.SetProduct(MatrixOf(n, &is3D), w);
      w = product;
    }
    Matrix3x4 p;
    p.SetIdentity();
    for (TreeNode* n = f->GetParent(); n && n != renderRoot_; n = n->GetParent()) {
      Matrix3x4 product;
      product.SetProduct(MatrixOf(n, &is3D), p);
      p = product;
    }
    Matrix3x4 inverse, result;
    p.GetInverse(&inverse);
    // p·result = w, so the node under the layer lands where it was; for example, former parent at
    // x 100 and layer at x 30 give a translation of 70.
    result.SetProduct(inverse, w);
    if (is3D) {
      f->SetMatrix3D(result);
    } else {
      // In 2D, only the first two rows are kept.
      Render::Matrix2x4 m2;
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c) m2.M[r][c] = result.M[r][c];
      }
      f->SetMatrix2D(m2);
    }
  }
}

}  // namespace Calyxa::Orl
