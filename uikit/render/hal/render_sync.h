#pragma once
// Per-frame GPU fences: a cached resource keeps the handle of the frame that last used it and is
// reused or freed only once that fence has passed. The back end makes the render sync; the HAL
// opens and closes its frames.
//
// Fences are not built yet: the frame bracket is all that stands.

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Render {

class RenderSync : public RefCountBase {
 public:
  virtual void BeginFrame() {}
  // False when no frame is outstanding.
  virtual bool EndFrame() { return false; }
  virtual void FlushPendingFence(int kind) { (void)kind; }
};

}  // namespace Calyxa::Render
