// The display list's mirror in its owner's render container: plain children in list order,
// mask layers as group containers holding the children of their depth range.

#include "uikit/orl/display/display_list.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"

namespace Calyxa::Orl {

using Render::TreeContainer;
using Render::TreeNode;

namespace {

// A clip depth other than zero marks the object as a mask layer; the insert code below groups the
// entries whose depth lies above the layer's and at most this clip depth.
bool IsMaskLayer(const DisplayObject* object) { return object->GetClipDepth() != 0; }

// Gives child `index` of `container`, or null when there is no container, it carries no child
// list, or the index lies outside 0..count-1.
TreeNode* ChildAt(TreeNode* container, int32_t index) {
  const TreeContainer* data = container ? TreeContainer::Of(container) : nullptr;
  if (!data || index < 0 || size_t(index) >= data->Children.GetCount()) return nullptr;
  return data->Children.Get(size_t(index));
}

// Moves `node` (held by the caller) from one container index to a group's end.
bool MoveIntoGroup(TreeNode* container, int32_t from, TreeNode* group, TreeNode* node) {
  // The extra reference keeps the node alive between leaving the container and joining the group,
  // in case the container held the last one; the result only says whether the group took it.
  node->AddRef();
  TreeContainer::Remove(container, size_t(from), 1);
  const bool ok = TreeContainer::Add(group, node);
  node->Release();
  return ok;
}

}  // namespace

// Detached objects get no node, so the insert path here treats them as absent from the render
// tree.
TreeNode* DisplayList::NodeOf(DisplayObject* object) {
  if (object->GetFlags() & DisplayObject::Flag_Detached) return nullptr;
  return object->GetRenderNode();
}

// Makes room for `count` other children at the container's front: the list's first slot moves up
// and every placed entry follows it, e.g. with count 2 an entry at 0 goes to 2, while unplaced
// entries (-1) stay -1. Grouped entries move too, since their RenderIndex is their group's slot.
void DisplayList::ReserveRenderSlots(int32_t count) {
  renderBase_ += count;
  for (size_t i = 0; i < entries_.GetSize(); ++i) {
    if (entries_[i].RenderIndex >= 0) entries_[i].RenderIndex += count;
  }
}

// RenderIndex is the container slot (the group's slot for members), GroupIndex the place inside
// that group or -1. An entry joins the group of a preceding mask layer whose depth range holds it,
// or else becomes a direct child right after the nearest earlier placed entry. Nothing happens
// when the entry is already placed, the owner has no container or the object has no node.
void DisplayList::InsertIntoRenderTree(DisplayObject* owner, size_t index) {
  if (index >= entries_.GetSize()) return;
  DisplayEntry& e = entries_[index];
  DisplayObject* object = e.Object;
  TreeNode* container = owner->GetRenderContainer();
  TreeNode* node = NodeOf(object);
  if (!container || !node || e.RenderIndex != -1) return;

  int32_t prev = -1;
  // The nearest earlier entry with a render slot; the new node goes right after it, or at
  // renderBase_ when there is none.
  for (size_t i = index; i-- > 0;) {
    if (entries_[i].RenderIndex != -1) {
      prev = int32_t(i);
      break;
    }
  }
  int32_t position = renderBase_;
  if (prev >= 0) {
    const DisplayEntry& p = entries_[size_t(prev)];
    position = p.RenderIndex + 1;
    const bool pIsLayer = p.GroupIndex == -1 && IsMaskLayer(p.Object);
    // After a layer or one of its members, the new entry may belong to that layer's group.
    if (pIsLayer || p.GroupIndex != -1) {
      // The group's mask layer and the count of its members between it and this entry.
      int32_t layer = prev;
      while (layer >= 0 && !(entries_[size_t(layer)].RenderIndex == p.RenderIndex &&
                             entries_[size_t(layer)].GroupIndex == -1)) {
        --layer;
      }
      // The layer is the ungrouped entry sharing the group's slot. The members counted between it
      // and `index` give the new entry's place in the group, e.g. two members ahead put it at
      // group index 2.
      if (layer >= 0) {
        const DisplayObject* l = entries_[size_t(layer)].Object;
        int32_t members = 0;
        for (size_t i = size_t(layer) + 1; i < index; ++i) {
          if (entries_[i].RenderIndex == p.RenderIndex && entries_[i].GroupIndex != -1) ++members;
        }
        const int32_t depth = object->GetDepth();
        TreeNode* group = ChildAt(container, p.RenderIndex);
        // It joins only when its depth lies above the layer's and at most the layer's clip depth
        // (depth -1 also joins), and the slot holds a group rather than the layer's bare node.
        if (depth <= int32_t(l->GetClipDepth()) && (depth > l->GetDepth() || depth == -1) && group &&
            group != NodeOf(const_cast<DisplayObject*>(l))) {
          TreeNode* joined = node;
          TreeNode* inner = nullptr;
          // A nested mask layer goes into the group wrapped in a container of its own that it
          // masks.
          if (IsMaskLayer(object)) {
            inner = container->GetContext()->CreateContainerNode();
            if (!inner) return;
            if (!inner->SetMask(node)) {
              inner->Release();
              return;
            }
            joined = inner;
          }
          const bool ok = TreeContainer::Insert(group, size_t(members), joined);
          // The creation reference of the wrapper is dropped whether or not the insert worked.
          if (inner) inner->Release();
          if (!ok) return;
          // Later members at or past the new place move one up in the group.
          for (size_t i = index + 1; i < entries_.GetSize(); ++i) {
            if (entries_[i].RenderIndex == p.RenderIndex && entries_[i].GroupIndex >= members) ++entries_[i].GroupIndex;
          }
          e.RenderIndex = p.RenderIndex;
          e.GroupIndex = members;
          return;
        }
      }
    }
  }

  // net is how far entries at or past `position` shift: +1 for a plain insert.
  int32_t net = 1;
  ArrayBuf<size_t> gathered;
  // A new mask layer becomes a group container masked by its node. It pulls in the following
  // placed, ungrouped entries, stopping at the first one outside (depth, clipDepth] or at another
  // mask layer.
  if (IsMaskLayer(object)) {
    TreeNode* group = container->GetContext()->CreateContainerNode();
    if (!group) return;
    if (!group->SetMask(node)) {
      group->Release();
      return;
    }
    int32_t removed = 0;
    int32_t g = 0;
    for (size_t i = index + 1; i < entries_.GetSize(); ++i) {
      DisplayEntry& m = entries_[i];
      const int32_t depth = m.Object->GetDepth();
      if (depth <= object->GetDepth() || depth > int32_t(object->GetClipDepth())) break;
      if (IsMaskLayer(m.Object)) break;
      if (m.RenderIndex == -1 || m.GroupIndex != -1) continue;
      // Each move shortens the container by one, so later slots are read `removed` lower: members
      // at 3 and 4 are both taken from slot 3.
      TreeNode* member = ChildAt(container, m.RenderIndex - removed);
      if (!member || !MoveIntoGroup(container, m.RenderIndex - removed, group, member)) continue;
      ++removed;
      m.RenderIndex = -2;  // re-pointed below
      m.GroupIndex = g++;
      gathered.PushBack(i);
    }
    const bool ok = TreeContainer::Insert(container, size_t(position), group);
    group->Release();
    if (!ok) return;
    // The group adds one slot and the members leave theirs: with two members net is -1, so an
    // entry that sat at 5 ends at 4.
    net = 1 - removed;
    for (size_t k = 0; k < gathered.GetSize(); ++k) entries_[gathered[k]].RenderIndex = position;
  } else if (!TreeContainer::Insert(container, size_t(position), node)) {
    return;
  }
  // Every other placed entry at or past `position` shifts by net, members of later groups
  // included; gathered members already point at the new group's slot.
  for (size_t i = 0; i < entries_.GetSize(); ++i) {
    if (i == index || entries_[i].RenderIndex == -1) continue;
    bool member = false;
    for (size_t k = 0; k < gathered.GetSize() && !member; ++k) member = gathered[k] == i;
    if (!member && entries_[i].RenderIndex >= position) entries_[i].RenderIndex += net;
  }
  e.RenderIndex = position;
  e.GroupIndex = -1;
}

// Takes entry `index` out of the render tree and corrects the other entries' slots; an unplaced
// entry is left as it is.
void DisplayList::RemoveFromRenderTree(DisplayObject* owner, size_t index) {
  if (index >= entries_.GetSize()) return;
  DisplayEntry& e = entries_[index];
  if (e.RenderIndex == -1) return;
  DisplayObject* object = e.Object;
  TreeNode* container = owner->GetRenderContainer();
  const int32_t at = e.RenderIndex;
  if (MovieImpl* movie = owner->GetMovieImpl()) {
    // The renderer may still draw the child's shapes from its own definition.
    MovieDefImpl* def = object->GetResourceMovieDef();
    if (def && def != owner->GetResourceMovieDef()) movie->KeepResourceAlive(def);
  }
  // A grouped entry leaves only its group: later members of the same group move one place down,
  // and container slots stay as they are.
  if (e.GroupIndex != -1) {
    if (TreeNode* group = ChildAt(container, at)) TreeContainer::Remove(group, size_t(e.GroupIndex), 1);
    for (size_t i = 0; i < entries_.GetSize(); ++i) {
      if (i != index && entries_[i].RenderIndex == at && entries_[i].GroupIndex > e.GroupIndex) --entries_[i].GroupIndex;
    }
    e.RenderIndex = -1;
    e.GroupIndex = -1;
    return;
  }
  TreeNode* child = ChildAt(container, at);
  // A placed mask layer occupies a group container rather than its own node; in that case its
  // members must outlive the group.
  const bool group = child && IsMaskLayer(object) && child != object->PeekRenderNode();
  int32_t moved = 0;
  if (group) {
    // The members go back into the container after the group, in order, then the group goes.
    const TreeContainer* data = TreeContainer::Of(child);
    while (data && data->Children.GetCount() > 0) {
      TreeNode* member = data->Children.Get(0);
      member->AddRef();
      TreeContainer::Remove(child, 0, 1);
      TreeContainer::Insert(container, size_t(at + 1 + moved), member);
      member->Release();
      ++moved;
      data = TreeContainer::Of(child);
    }
    // Clearing the mask detaches the layer's node from the group that is about to go.
    child->SetMask(nullptr);
  }
  if (child) TreeContainer::Remove(container, size_t(at), 1);
  // Freed members land at at+GroupIndex because the group's slot itself goes. Other later entries
  // shift by moved-1, e.g. a group at 2 with three members sends an entry at 3 to 5.
  for (size_t i = 0; i < entries_.GetSize(); ++i) {
    DisplayEntry& other = entries_[i];
    if (i == index || other.RenderIndex == -1) continue;
    if (group && other.RenderIndex == at && other.GroupIndex != -1) {
      other.RenderIndex = at + other.GroupIndex;
      other.GroupIndex = -1;
    } else if (other.RenderIndex > at) {
      other.RenderIndex += moved - 1;
    }
  }
  e.RenderIndex = -1;
  e.GroupIndex = -1;
}

// Returns false before touching the tree when an index is out of range or either object is
// detached.
bool DisplayList::SwapRenderNodes(DisplayObject* owner, size_t a, size_t b) {
  if (a >= entries_.GetSize() || b >= entries_.GetSize()) return false;
  if ((entries_[a].Object->GetFlags() | entries_[b].Object->GetFlags()) & DisplayObject::Flag_Detached) return false;
  // The entries took each other's objects with their render positions: each slot takes its
  // node out and puts it back at the slot's place.
  const bool inA = entries_[a].RenderIndex != -1;
  const bool inB = entries_[b].RenderIndex != -1;
  RemoveFromRenderTree(owner, a);
  RemoveFromRenderTree(owner, b);
  // Reinserting the lower index first lets the higher one find it as its predecessor, and join its
  // group when it is a mask layer covering that depth.
  const size_t first = a < b ? a : b;
  const size_t second = a < b ? b : a;
  if (first == a ? inA : inB) InsertIntoRenderTree(owner, first);
  if (second == a ? inA : inB) InsertIntoRenderTree(owner, second);
  return true;
}

}  // namespace Calyxa::Orl
