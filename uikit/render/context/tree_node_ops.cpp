// The node-data operations of render nodes: placement, visibility, edge AA, states, masks, node
// information, and copies of properties and subtrees.

#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"

#include <cstring>

namespace Calyxa::Render {

namespace {
// The object's address itself is the state word: SetObjectState stores it, and readers turn a
// GetStateValue result back into the object with StateObject.
inline uintptr_t ObjectWord(RefCountBase* object) { return reinterpret_cast<uintptr_t>(object); }

// Whether a child of the node is 3D or has a 3D node below it.
bool ChildrenHold3D(const TreeNode* node) {
  // A node without a child list yields null here and so reports nothing 3D below it.
  const TreeContainer* data = TreeContainer::Of(node);
  if (!data) return false;
  for (size_t i = 0; i < data->Children.GetCount(); ++i) {
    const TreeNode* child = data->Children.Get(i);
    const auto* d = child ? static_cast<const TreeNodeData*>(child->GetData()) : nullptr;
    // Checking one level is enough only while each child's own Flag_3DBelow is current, since that
    // mark stands for the child's whole subtree.
    if (d && (d->Is3D() || (d->Flags & TreeNodeData::Flag_3DBelow))) return true;
  }
  return false;
}
}  // namespace

// Walks up from this node and recomputes each node's Flag_3DBelow from its children, stopping at
// the first 3D node or the first node whose mark is already right. Example: a leaf leaves 3D, so
// its parent P loses its mark if no other child is 3D; then the grandparent G is checked, and if G
// still has a 3D child the walk stops there. Returns false only when writable data can't be had.
bool TreeNode::Refresh3DBelow() {
  for (TreeNode* p = this; p && !p->NodeData()->Is3D(); p = p->parent_) {
    const bool below = ChildrenHold3D(p);
    // Once a node's mark is unchanged, nothing above it can change either.
    if (below == ((p->NodeData()->Flags & TreeNodeData::Flag_3DBelow) != 0)) return true;
    TreeNodeData* w = p->WritableNodeData(Change_Placement | Change_3D);
    if (!w) return false;
    w->Flags = below ? uint16_t(w->Flags | TreeNodeData::Flag_3DBelow) : uint16_t(w->Flags & ~TreeNodeData::Flag_3DBelow);
    p->QueueIfIdle();
  }
  return true;
}

// The node itself counts. A mask's parent_ is the node it masks (SetMask sets it), so the walk
// goes through mask owners too.
bool TreeNode::IsSelfOrAncestor(const TreeNode* node) const {
  for (const TreeNode* p = this; p; p = p->parent_) {
    if (p == node) return true;
  }
  return false;
}

// True when making `node` a child or mask of this node would close a loop, that is, when `node` is
// this node or one of its ancestors.
bool TreeNode::WouldLoop(const TreeNode* node) const {
  if (node == this) return true;
  // A node that holds neither children nor a mask is nobody's parent: no walk needed.
  const auto* data = static_cast<const TreeNodeData*>(node->GetData());
  const bool holdsNodes = (data->Flags & TreeNodeData::Flag_HasMask) ||
                          ((data->Type == TreeNodeData::Type_Container || data->Type == TreeNodeData::Type_Root) &&
                           static_cast<const TreeContainer*>(data)->Children.GetCount() != 0);
  return holdsNodes && IsSelfOrAncestor(node);
}

bool TreeNode::SetMatrix2D(const Matrix2x4& m) {
  TreeNodeData* w = WritableNodeData(Change_Placement);
  if (!w) return false;
  // Only the 2D entries are written, over the start of Placement; Flag_3D and the ancestors' marks
  // are left as they are.
  std::memcpy(w->Placement.M, m.M, sizeof(m.M));
  QueueIfIdle();
  return true;
}

bool TreeNode::SetMatrix3D(const Matrix3x4& m) {
  // A node that is already 3D changes only its placement: Change_3D isn't reported and no ancestor
  // is marked.
  const bool was2D = !NodeData()->Is3D();
  const uint32_t bits = Change_Placement | (was2D ? uint32_t(Change_3D) : 0u);
  TreeNodeData* w = WritableNodeData(bits);
  if (!w) return false;
  w->Placement = m;
  w->Flags |= TreeNodeData::Flag_3D;
  bool ok = true;
  if (was2D) {
    // Every 2D ancestor learns that a node below it is 3D.
    for (TreeNode* p = parent_; p && !p->NodeData()->Is3D(); p = p->parent_) {
      TreeNodeData* pw = p->WritableNodeData(bits);
      if (!pw) {
        ok = false;
        break;
      }
      pw->Flags |= TreeNodeData::Flag_3DBelow;
      p->QueueIfIdle();
    }
  }
  QueueIfIdle();
  return ok;
}

bool TreeNode::ClearMatrix() {
  const bool was3D = NodeData()->Is3D();
  TreeNodeData* w = WritableNodeData(Change_Placement | (was3D ? uint32_t(Change_3D) : 0u));
  if (!w) return false;
  w->Placement.SetIdentity();
  w->Flags &= ~TreeNodeData::Flag_3D;
  // The 2D ancestors keep their mark only while another node below them is 3D.
  return !was3D || !parent_ || !(parent_->NodeData()->Flags & TreeNodeData::Flag_3DBelow) || parent_->Refresh3DBelow();
}

bool TreeNode::SetVisible(bool visible) {
  // An unchanged value returns true without asking for writable data.
  if (NodeData()->IsVisible() == visible) return true;
  TreeNodeData* w = WritableNodeData(Change_Visible);
  if (!w) return false;
  if (visible) {
    w->Flags |= TreeNodeData::Flag_Visible;
  } else {
    w->Flags &= ~TreeNodeData::Flag_Visible;
  }
  QueueParent();
  return true;
}

bool TreeNode::SetEdgeAAMode(unsigned mode) {
  // Bits outside the edge-AA mask are dropped from the argument, and the node's other flag bits
  // are kept.
  mode &= TreeNodeData::Flag_EdgeAAMask;
  if (NodeData()->GetEdgeAAMode() == mode) return true;
  TreeNodeData* w = WritableNodeData(Change_EdgeAA);
  if (!w) return false;
  w->Flags = uint16_t((w->Flags & ~TreeNodeData::Flag_EdgeAAMask) | mode);
  return true;
}

bool TreeNode::SetBlendMode(uint32_t mode) {
  if (NodeData()->GetStateValue(State_BlendMode) == mode) return true;
  TreeNodeData* w = WritableNodeData(Change_BlendMode);
  if (!w) return false;
  // A zero mode removes the entry rather than storing a zero.
  const bool ok = mode ? w->States.Set(State_BlendMode, mode) : w->States.Remove(State_BlendMode);
  QueueIfIdle();
  return ok;
}

// The caller's reference to `object` is released on every path, whether or not it was stored. A
// null object, such as a failed heap allocation, returns false without touching the node.
bool TreeNode::SetObjectState(unsigned index, uint32_t bits, uint16_t flag, RefCountBase* object) {
  TreeNodeData* w = object ? WritableNodeData(bits) : nullptr;
  const bool ok = w && w->States.Set(index, ObjectWord(object));
  if (ok) w->Flags |= flag;
  if (object) object->Release();
  return ok;
}

bool TreeNode::ClearState(unsigned index, uint32_t bits, uint16_t flag) {
  // Writable data is taken before the removal is tried. A state that wasn't there returns false
  // and leaves `flag` set as it was.
  TreeNodeData* w = WritableNodeData(bits);
  if (!w || !w->States.Remove(index)) return false;
  w->Flags &= ~flag;
  return true;
}

bool TreeNode::SetScissorRect(const RectF& rect) {
  // An empty rectangle removes the scissor. No node flag tracks it, so the flag argument is 0.
  if (rect.IsEmpty()) return ClearState(State_ScissorRect, Change_ScissorRect, 0);
  return SetObjectState(State_ScissorRect, Change_ScissorRect, 0, new (GetContext()->GetHeap()) RectState(rect));
}

bool TreeNode::SetFilters(const FilterSet* filters) {
  bool ok = true;
  // A null or empty set clears the filters, but only when Flag_HasFilters shows some are stored,
  // so clearing nothing returns true. Change_Cxform is reported alongside Change_Filters.
  if (filters && filters->GetFilterCount()) {
    // A clone is stored, never the caller's set.
    ok = SetObjectState(State_Filters, Change_Filters | Change_Cxform, TreeNodeData::Flag_HasFilters,
                        filters->Clone(false, GetContext()->GetHeap()));
  } else if (NodeData()->Flags & TreeNodeData::Flag_HasFilters) {
    ok = ClearState(State_Filters, Change_Filters | Change_Cxform, TreeNodeData::Flag_HasFilters);
  }
  QueueIfIdle();
  return ok;
}

// Undoes the mask side of SetMask: the parent link goes first, and the result of removing the
// owner state is ignored.
void TreeNode::DetachAsMask() {
  parent_ = nullptr;
  if (TreeNodeData* w = WritableNodeData(Change_MaskRole)) {
    w->Flags &= ~TreeNodeData::Flag_IsMask;
    w->States.Remove(State_MaskOwner);
  }
}

bool TreeNode::SetMask(TreeNode* mask) {
  // A node masked by itself or by one of its ancestors would make the tree a loop.
  if (mask && WouldLoop(mask)) return false;
  // The old mask is read before the node takes writable data.
  auto* old = reinterpret_cast<TreeNode*>(NodeData()->GetStateValue(State_Mask));
  TreeNodeData* w = WritableNodeData(Change_Mask);
  if (!w) return false;
  // A mask that is replaced lets go of this node as well, not only a mask that is removed.
  if (old && old != mask) old->DetachAsMask();
  bool ok = true;
  if (mask) {
    TreeNodeData* mw = mask->WritableNodeData(Change_MaskRole);
    ok = mw && mw->States.Set(State_MaskOwner, reinterpret_cast<uintptr_t>(this)) &&
         w->States.Set(State_Mask, reinterpret_cast<uintptr_t>(mask));
    // parent_ and both flags change only when both states were stored.
    if (ok) {
      mask->parent_ = this;
      mw->Flags |= TreeNodeData::Flag_IsMask;
      w->Flags |= TreeNodeData::Flag_HasMask;
    }
  } else if (old) {
    ok = w->States.Remove(State_Mask);
    if (ok) w->Flags &= ~TreeNodeData::Flag_HasMask;
  }
  QueueIfIdle();
  return ok;
}

// A null node removes the link. The flag follows the state only when Set or Remove succeeds.
bool TreeNode::SetRelatedNode(TreeNode* node) {
  TreeNodeData* w = WritableNodeData(Change_ScissorRect);
  if (!w) return false;
  bool ok;
  if (node) {
    ok = w->States.Set(State_RelatedNode, reinterpret_cast<uintptr_t>(node));
    if (ok) w->Flags |= TreeNodeData::Flag_HasRelatedNode;
  } else {
    ok = w->States.Remove(State_RelatedNode);
    if (ok) w->Flags &= ~TreeNodeData::Flag_HasRelatedNode;
  }
  QueueIfIdle();
  return ok;
}

bool TreeNode::SetViewMatrix(const Matrix3x4& m) {
  return SetObjectState(State_ViewMatrix, Change_ViewMatrix, TreeNodeData::Flag_HasViewMatrix,
                        new (GetContext()->GetHeap()) Matrix3x4State(m));
}

bool TreeNode::ClearViewMatrix() {
  return ClearState(State_ViewMatrix, Change_ViewMatrix, TreeNodeData::Flag_HasViewMatrix);
}

bool TreeNode::SetProjectionMatrix(const Matrix4x4& m) {
  return SetObjectState(State_ProjectionMatrix, Change_ProjectionMatrix, TreeNodeData::Flag_HasProjection,
                        new (GetContext()->GetHeap()) Matrix4x4State(m));
}

bool TreeNode::ClearProjectionMatrix() {
  return ClearState(State_ProjectionMatrix, Change_ProjectionMatrix, TreeNodeData::Flag_HasProjection);
}

// The information object is shared with the versions the drawing side reads: a change makes a
// new one from the old one's fields.
template <typename Setter>
bool TreeNode::SetInfo(Setter set) {
  // The new object starts from the old one's four fields, and the old object is left as it was.
  // Example: SetInfoInt(5) then SetInfoFloat(1.5f) gives Int 5, Float 1.5 and Has_Int|Has_Float.
  auto* info = new (GetContext()->GetHeap()) NodeInfo();
  if (!info) return false;
  if (const auto* old = StateObject<NodeInfo>(NodeData()->GetStateValue(State_NodeInfo))) {
    info->Text = old->Text;
    info->Float = old->Float;
    info->Int = old->Int;
    info->Flags = old->Flags;
  }
  set(info);
  return SetObjectState(State_NodeInfo, Change_NodeInfo, 0, info);
}

bool TreeNode::SetInfoInt(int32_t value) {
  return SetInfo([value](NodeInfo* info) {
    info->Int = value;
    info->Flags |= NodeInfo::Has_Int;
  });
}

bool TreeNode::SetInfoFloat(float value) {
  return SetInfo([value](NodeInfo* info) {
    info->Float = value;
    info->Flags |= NodeInfo::Has_Float;
  });
}

bool TreeNode::SetInfoString(const char* text) {
  return SetInfo([text](NodeInfo* info) {
    // A null text is stored as an empty string.
    info->Text = text ? text : "";
    info->Flags |= NodeInfo::Has_String;
  });
}

// The Has_ bits aren't checked here. Without an info object the result is 0, and GetInfoString
// likewise returns an empty string.
float TreeNode::GetInfoFloat() const {
  const auto* info = StateObject<NodeInfo>(NodeData()->GetStateValue(State_NodeInfo));
  return info ? info->Float : 0.f;
}

const char* TreeNode::GetInfoString() const {
  const auto* info = StateObject<NodeInfo>(NodeData()->GetStateValue(State_NodeInfo));
  return info ? info->Text.ToCStr() : "";
}

uint8_t TreeNode::GetInfoByte() const {
  const auto* info = StateObject<NodeInfo>(NodeData()->GetStateValue(State_NodeInfo));
  // Only the low byte of Int comes back: 0x1234 gives 0x34, and -1 gives 255.
  return info ? uint8_t(info->Int & 0xFF) : 0;
}

RectF TreeNode::GetScissorRect() const {
  const auto* r = StateObject<RectState>(NodeData()->GetStateValue(State_ScissorRect));
  return r ? r->Rect : RectF{};
}

const NodeState* TreeNode::GetState(unsigned index) const { return NodeData()->States.Find(index); }

bool TreeNode::CopyPropertiesFrom(TreeNode* source) {
  if (!source) return false;
  // The change is reported as Change_Placement and Change_Cxform. A null source fails before any
  // writable data is taken.
  TreeNodeData* w = WritableNodeData(Change_Placement | Change_Cxform);
  return w && w->CopyProperties(this, source);
}

TreeNode* TreeNode::CloneInto(Context* context) {
  if (!context) return nullptr;
  // The data builds the node inside the target context, and FinishClone then receives both the
  // original and the clone.
  TreeNode* clone = NodeData()->CloneIntoContext(context);
  if (!clone) return nullptr;
  return context->FinishClone(this, clone);
}

}  // namespace Calyxa::Render
