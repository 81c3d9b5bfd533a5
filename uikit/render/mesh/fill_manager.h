#pragma once
// Shares primitive fills: one live fill per fill description, so that primitives with equal
// fills batch together; and caches the textures made from gradients. One per HAL, built into it
// with the HAL's heap.
//
// Only the object stands so far: fills and gradient textures are not built yet.

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Render {

class FillManager : public RefCountBase {
 public:
  explicit FillManager(MemoryHeap* heap) : heap_(heap) {}

  MemoryHeap* GetHeap() const { return heap_; }

 private:
  MemoryHeap* heap_;
};

}  // namespace Calyxa::Render
