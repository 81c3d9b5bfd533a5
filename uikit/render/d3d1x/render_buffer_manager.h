#pragma once
// Render targets and the pool the HAL takes its temporary targets from. A target is the display's
// own (the buffer the host has bound), a pooled temporary one, or one made for a texture.
//
// The pool itself is not built yet: targets and the frame hook stand.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/viewport.h"

#include <cstdint>

namespace Calyxa::Render {

class Texture;

// What a back end keeps with a render target (its views and depth-stencil buffer): owned by the
// target, which destroys it. The base keeps the depth-stencil buffer and the primitive that owns
// the target as a cached result.
class RenderTargetData : public HeapObject {
 public:
  virtual ~RenderTargetData() { RenderTargetData::ReleaseDepthStencil(); }
  // Drops the depth-stencil buffer (and what the back end keeps of it).
  virtual void ReleaseDepthStencil() {
    if (DepthStencil) DepthStencil->Release();
    DepthStencil = nullptr;
  }

  RefCountBase* DepthStencil = nullptr;  // counted
  void* CachedOwner = nullptr;
};

class RenderTarget : public RefCountBase {
 public:
  enum Kind : uint32_t { Kind_Default = 1, Kind_Temporary = 3 };
  // Pool states of SetInUse: 0 released, 1 in use, 2 in use with contents still needed.
  enum Use : uint32_t { Use_Released = 0, Use_InUse = 1, Use_Kept = 2 };

  // A target of `kind` on a buffer of that size, the whole buffer used; holds the texture.
  RenderTarget(uint32_t kind, int32_t bufferWidth, int32_t bufferHeight, Texture* texture = nullptr);
  ~RenderTarget() override;

  uint32_t GetKind() const { return kind_; }
  int32_t GetBufferWidth() const { return bufferWidth_; }
  int32_t GetBufferHeight() const { return bufferHeight_; }
  const RectI& GetRect() const { return rect_; }
  void SetRect(const RectI& rect) { rect_ = rect; }
  Texture* GetTexture() const { return texture_; }
  void SetInUse(uint32_t use) { use_ = use; }
  uint32_t GetStatus() const { return use_; }
  // What the back end keeps with the target (its views and depth-stencil buffer); destroyed
  // with the target.
  RenderTargetData* BackEndData = nullptr;

 private:
  uint32_t kind_;
  int32_t bufferWidth_;
  int32_t bufferHeight_;
  RectI rect_;
  Texture* texture_;
  uint32_t use_ = Use_InUse;
};

class RenderBufferManager : public RefCountBase {
 public:
  virtual void EndFrame() {}
};

}  // namespace Calyxa::Render
