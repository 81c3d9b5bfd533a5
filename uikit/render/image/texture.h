#pragma once
// Textures: the GPU copies of images, and the manager that makes them for one device. The back
// end derives its own; the HAL brackets frames and scenes on the manager.
//
// Creation, mapping and updates are not built yet: sizes and the frame and scene hooks stand.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Render {

class RenderSync;

class Texture : public RefCountBase {
 public:
  Texture(uint32_t width, uint32_t height) : width_(width), height_(height) {}
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }

 private:
  uint32_t width_;
  uint32_t height_;
};

class TextureManager : public RefCountBase {
 public:
  ~TextureManager() override { SetRenderSync(nullptr); }
  virtual void BeginFrame() {}
  virtual void EndFrame() {}
  virtual void BeginScene() {}
  virtual void EndScene() {}
  // Holds a reference to the render sync whose pending fence marks the textures drawn with.
  void SetRenderSync(RenderSync* sync);
  RenderSync* GetRenderSync() const { return renderSync_; }

 private:
  RenderSync* renderSync_ = nullptr;
};

}  // namespace Calyxa::Render
