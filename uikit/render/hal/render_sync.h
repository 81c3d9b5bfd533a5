#pragma once
// Per-frame GPU fences: a cached resource keeps the handle of the frame that last used it and is
// reused or freed only once that fence has passed. The back end makes the render sync; the HAL
// opens and closes its frames.
//
// Fences are not built yet: the frame bracket is all that stands.

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Render {

// A handle on the GPU fence of a draw: components that keep GPU-read resources (glyph slots,
// mesh cache items) keep one and reuse the resource only once the fence has passed.
class FenceHandle : public RefCountBase {
 public:
  // The GPU has not passed the fence yet (mode 1: the fence is flushed first).
  virtual bool IsPending(int mode) const = 0;
  // Waits for the fence; true once it has passed.
  virtual bool Wait(int mode) = 0;
};

class RenderSync : public RefCountBase {
 public:
  virtual void BeginFrame() {}
  // False when no frame is outstanding.
  virtual bool EndFrame() { return false; }
  virtual void FlushPendingFence(int kind) { (void)kind; }
};

}  // namespace Calyxa::Render
