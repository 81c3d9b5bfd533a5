#pragma once
// What a render context needs of the data a tree node shows. The node's own copy (its base data)
// is allocated by the node's creator on a kit heap; copies made for captures live in the
// capture's arena and are only ever destructed, never freed one by one.

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Render {

class LinearArena;
class TreeNode;

class EntryData : public HeapObject {
 public:
  EntryData() = default;
  EntryData(const EntryData&) = delete;
  EntryData& operator=(const EntryData&) = delete;
  virtual ~EntryData() = default;

  // A copy allocated from the arena, or null when memory runs out.
  virtual EntryData* Clone(LinearArena* arena) const = 0;
  // Makes `target` (of the same kind) equal to this; shares what it can, allocates nothing.
  virtual void CopyTo(EntryData* target) const = 0;
  // Drops what the data holds of other nodes, before its node is destroyed.
  virtual void ReleaseNodes() {}
  // Recomputes what depends on the children; true when the parent must be recomputed too.
  virtual bool PropagateUp(TreeNode* node) {
    (void)node;
    return false;
  }

  // Runs the destructor without freeing the memory.
  void Destruct() { this->~EntryData(); }
};

}  // namespace Calyxa::Render
