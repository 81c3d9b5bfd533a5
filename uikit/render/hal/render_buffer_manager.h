#pragma once
// Render targets and the pool the HAL takes its temporary targets and depth-stencil buffers from.
// A target is the display's own (the buffer the host has bound), a pooled temporary one, or one
// made for a texture.
//
// The pool serves a request from a released buffer of a fitting size when it has one, else
// makes a new one through the texture manager; released buffers stay, in lists by how recently
// they were used, and the oldest go once the pool's memory passes its reserve. The pool keeps a
// reference of its own on every pooled buffer: a buffer whose only holder is the pool has been
// released, and the pool files it so at its next request or frame end.
//
// Lists: 1 in use this frame, 2 in use with contents still needed, 3 the previous frame's, 4
// older, 5 released this frame, 6 released earlier. Render thread only.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/viewport.h"
#include "uikit/render/image/image_format.h"

#include <cstdint>

namespace Calyxa::Render {

class RenderBufferManager;
class Texture;
class TextureManager;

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

// A buffer the pool may hold: its list links and accounting.
class PooledBuffer : public RefCountBase {
 public:
  int32_t GetType() const { return type_; }
  // The list number Release and SetInUse go by (0: not pooled).
  int32_t GetList() const { return list_; }
  int32_t GetBufferWidth() const { return bufferWidth_; }
  int32_t GetBufferHeight() const { return bufferHeight_; }
  uint64_t GetMemoryBytes() const { return memoryBytes_; }
  RenderBufferManager* GetPool() const { return manager_; }

 protected:
  PooledBuffer(int32_t type, int32_t width, int32_t height) : type_(type), bufferWidth_(width), bufferHeight_(height) {}
  // Evicted from the pool: drop the GPU resources.
  virtual void OnEvicted() {}
  // Filed as released by the pool.
  virtual void OnReleased() {}

 private:
  friend class RenderBufferManager;

  int32_t type_;
  int32_t bufferWidth_;
  int32_t bufferHeight_;
  RenderBufferManager* manager_ = nullptr;
  PooledBuffer* prev_ = nullptr;
  PooledBuffer* next_ = nullptr;
  int32_t list_ = 0;     // the number of the last Release, SetInUse or creation
  int32_t inList_ = 0;   // the list it is linked in
  ImageFormat format_ = 0;
  uint64_t memoryBytes_ = 0;
};

class RenderTarget : public PooledBuffer {
 public:
  enum Kind : uint32_t { Kind_Default = 1, Kind_Temporary = 3 };
  // Kinds of SetInUse: 0 released, 1 in use, 2 in use with contents still needed.
  enum Use : uint32_t { Use_Released = 0, Use_InUse = 1, Use_Kept = 2 };
  enum Status : uint32_t { Status_InUse = 0, Status_Available = 1, Status_Lost = 3 };

  // A target of `kind` on a buffer of that size, the whole buffer used; holds the texture.
  RenderTarget(uint32_t kind, int32_t bufferWidth, int32_t bufferHeight, Texture* texture = nullptr);
  ~RenderTarget() override;

  uint32_t GetKind() const { return uint32_t(GetType()); }
  const RectI& GetRect() const { return rect_; }
  void SetRect(const RectI& rect) { rect_ = rect; }
  Texture* GetTexture() const { return texture_; }
  // Pooled targets move between the lists; every target's status follows.
  void SetInUse(uint32_t use);
  uint32_t GetStatus() const { return status_; }
  // What the back end keeps with the target (its views and depth-stencil buffer); destroyed
  // with the target and when it is evicted.
  RenderTargetData* BackEndData = nullptr;

 protected:
  void OnEvicted() override;
  void OnReleased() override { status_ = Status_Available; }

 private:
  friend class RenderBufferManager;
  RectI rect_;
  Texture* texture_;
  uint32_t status_ = Status_InUse;
};

// A depth-stencil buffer: type 5 reusable (pooled), 6 single use.
class DepthStencilEntry : public PooledBuffer {
 public:
  enum Type : int32_t { Type_Reusable = 5, Type_SingleUse = 6 };
  // Takes a count of the surface.
  DepthStencilEntry(int32_t type, int32_t width, int32_t height, RefCountBase* surface);
  ~DepthStencilEntry() override;
  RefCountBase* GetSurface() const { return surface_; }

 protected:
  void OnEvicted() override;

 private:
  RefCountBase* surface_;
};

class RenderBufferManager : public RefCountBase {
 public:
  static constexpr uint64_t kDefaultReserve = 0x3000000;
  static constexpr int32_t kLists = 7;

  RenderBufferManager() = default;
  ~RenderBufferManager() override;

  bool Initialize(TextureManager* textures);
  void Shutdown();
  virtual void EndFrame();
  void DestroyAll();
  // Wraps a texture as a target (not pooled); the type is the caller's.
  RenderTarget* CreateRenderTarget(const ImageSize& size, uint32_t type, ImageFormat format, Texture* texture);
  // A pooled target at least of the size (rounded up); none over the limit or on failure.
  RenderTarget* CreateTempRenderTarget(const ImageSize& size);
  DepthStencilEntry* CreateDepthStencilBuffer(const ImageSize& size, bool reusable);
  // Returns the previous reserve.
  uint64_t SetLimits(uint64_t reserve, uint64_t limit);

  // 1 exact size, 2 at least as large, else the area rule of render targets.
  int32_t DepthSizeMode = 1;
  uint64_t GetReserveBytes() const { return reserveBytes_; }
  uint64_t GetLimitBytes() const { return limitBytes_; }
  uint64_t GetUsedBytes() const { return usedBytes_; }
  ImageFormat GetTargetFormat() const { return targetFormat_; }
  size_t GetListSize(int32_t list) const { return list >= 0 && list < kLists ? lists_[list].count : 0; }
  ImageSize RoundSize(const ImageSize& size) const;
  // Files buffers that only the pool still holds as released.
  void CollectReleased();
  // A pooled target's SetInUse.
  void SetInUse(RenderTarget* target, uint32_t use);

 private:
  struct List {
    PooledBuffer* first = nullptr;
    PooledBuffer* last = nullptr;
    size_t count = 0;
  };
  enum Found { Found_Reuse = 0, Found_Make = 1, Found_Refuse = 2 };

  void Append(int32_t list, PooledBuffer* buffer);
  void Unlink(PooledBuffer* buffer);
  // Moves a whole list behind another.
  void Splice(int32_t from, int32_t to);
  void Evict(PooledBuffer* buffer);
  bool EvictFrom(int32_t list, uint64_t extra);
  PooledBuffer* Search(int32_t list, int32_t type, ImageFormat format, const ImageSize& size) const;
  Found FindOrMake(int32_t type, ImageFormat format, const ImageSize& size, uint64_t bytes, PooledBuffer** found);
  bool Matches(const PooledBuffer* buffer, int32_t type, ImageFormat format, const ImageSize& size) const;

  TextureManager* textures_ = nullptr;
  uint64_t reserveBytes_ = kDefaultReserve;
  uint64_t limitBytes_ = 0;
  uint64_t usedBytes_ = 0;
  ImageFormat targetFormat_ = 0;
  bool needPow2_ = false;
  List lists_[kLists];
};

}  // namespace Calyxa::Render
