#pragma once
// How the viewer hands the texture manager and the HAL to the movie layer: a provider object
// that also runs thread commands (at once, on the pushing thread, in this system).

#include "uikit/render/context/thread_command.h"

#include <cstdint>

namespace Calyxa::Render {

class HAL;
class TextureManager;

struct RenderInterfaces {
  TextureManager* Textures = nullptr;
  HAL* Hal = nullptr;
  uint32_t RenderThreadId = 0;
};

class RenderInterfaceProvider : public ThreadCommandQueue {
 public:
  explicit RenderInterfaceProvider(HAL* hal = nullptr) : hal_(hal) {}
  // Runs the command now.
  void PushThreadCommand(ThreadCommand* command) override;
  // The HAL's texture manager, the HAL and its render thread; zeros without a HAL.
  virtual void GetRenderInterfaces(RenderInterfaces* out) const;
  void SetHal(HAL* hal) { hal_ = hal; }

 private:
  HAL* hal_;
};

// The viewer's name for the provider it constructs its HAL with: it runs every HAL command at
// once on the calling thread and hands the HAL (set after the HAL is made) to the kit.
using HalCommandQueue = RenderInterfaceProvider;

}  // namespace Calyxa::Render
