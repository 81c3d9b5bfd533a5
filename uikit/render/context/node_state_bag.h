#pragma once
// The optional states of a render node (blend mode, scissor rectangle, filters, mask, 3D view
// and projection ...), keyed by state type, in two words: one state inline, more in a counted
// array. Each state type knows how a bag holds its value:
//   mode 0 - a node's own bag sets or removes a state;
//   mode 1 - a bag is copied, or an array freed;
//   mode 2 - the node is destroyed and lets go of the nodes it holds.
// Counted objects are held by every bag and array that holds them (released except in mode 2);
// nodes are held once per node, by the mode-0 operations, and let go in mode 0 or 2.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

enum NodeStateIndex : unsigned {
  State_Value = 0,
  State_BlendMode = 1,         // integer
  State_ScissorRect = 2,       // RectState
  State_Filters = 3,           // FilterSet
  State_Mask = 4,              // TreeNode
  State_ViewMatrix = 5,        // Matrix3x4State
  State_ProjectionMatrix = 6,  // Matrix4x4State
  State_NodeInfo = 7,          // NodeInfo
  State_RelatedNode = 8,       // TreeNode
  State_MaskOwner = 9,         // TreeNode, not held
  State_UnfilteredBounds = 10, // RectState: bounds before the filters widened them
  State_TypeCount = 11,
};

class StateType {
 public:
  enum RefKind : uint8_t { Ref_None, Ref_Object, Ref_Node };

  constexpr StateType(unsigned index, RefKind kind) : index_(index), kind_(kind) {}
  unsigned GetIndex() const { return index_; }
  void AddRef(uintptr_t value, unsigned mode) const;
  void Release(uintptr_t value, unsigned mode) const;
  // The registered type of that index, or null.
  static const StateType* Get(unsigned index);

 private:
  unsigned index_;
  RefKind kind_;
};

struct NodeState {
  // The type; bit 0 is set when the state is a bag's only one.
  uintptr_t typeWord;
  uintptr_t value;

  const StateType* GetType() const { return reinterpret_cast<const StateType*>(typeWord & ~uintptr_t(1)); }
};

class NodeStateBag {
 public:
  NodeStateBag() = default;
  ~NodeStateBag() { Release(); }
  NodeStateBag(const NodeStateBag&) = delete;
  NodeStateBag& operator=(const NodeStateBag&) = delete;

  size_t GetCount() const;
  const NodeState* GetAt(size_t i) const;
  // The state of that type, or null.
  const NodeState* Find(unsigned index) const;
  // Sets or replaces the state (mode 0). False, with nothing changed, for want of memory or an
  // unknown type.
  bool Set(unsigned index, uintptr_t value);
  // Removes the state when present (mode 0). False, with nothing changed, for want of memory.
  bool Remove(unsigned index);
  // Into an empty bag: a copy whose array, if any, is its own (mode 1). False for want of memory.
  bool CopyFrom(const NodeStateBag& source);
  // Drops this bag's states and shares `source`'s (mode 1); allocates nothing.
  void Assign(const NodeStateBag& source);
  // Lets go of the nodes the states hold (mode 2).
  void ReleaseNodes();
  void Release();

 private:
  struct Array;
  bool IsSingle() const { return (pair_.typeWord & 1) != 0; }
  Array* GetArray() const { return reinterpret_cast<Array*>(pair_.value); }
  NodeState* Pairs() const;
  Array* NewArray(size_t count) const;
  static NodeState* PairsOf(Array* a);
  static void ReleaseArray(Array* a, size_t count);
  // A new array of the pairs except `skip` (or all of them), each held in mode 1, with room
  // for `extra` more at the end.
  Array* CopyPairs(size_t skip, size_t extra) const;

  // Empty: typeWord 0. One state: the state itself. Several: typeWord 2 x count, value the array.
  NodeState pair_{0, 0};
};

}  // namespace Calyxa::Render
