/*
 * Pools render targets and depth-stencil buffers by reference count and byte budget. Each pooled
 * buffer sits in one of several linked lists: an in-use buffer goes to list 1 and an available one
 * to list 2, and when only the pool's reference is left, CollectReleased moves it to list 5 or 6.
 * EndFrame shifts lists 1 and 2 into 3, 3 into 4 and 5 into 6. FindOrMake looks for a matching
 * buffer and evicts from the lists in a fixed order until a new one fits the reserve. Evicted
 * buffers drop their GPU data, become lost and leave the pool.
 */
#include "uikit/render/hal/render_buffer_manager.h"

#include "uikit/render/image/image.h"
#include "uikit/render/image/texture.h"

namespace Calyxa::Render {

RenderTarget::RenderTarget(uint32_t kind, int32_t bufferWidth, int32_t bufferHeight, Texture* texture)
    : PooledBuffer(int32_t(kind), bufferWidth, bufferHeight), rect_{0, 0, bufferWidth, bufferHeight}, texture_(texture) {
  // The target holds its own reference to the texture.
  if (texture_) texture_->AddRef();
}

RenderTarget::~RenderTarget() {
  delete BackEndData;
  if (texture_) texture_->Release();
}

void RenderTarget::SetInUse(uint32_t use) {
  // A pooled target lets the manager move it between lists; a lost target keeps its lost status.
  if (RenderBufferManager* manager = GetPool()) {
    manager->SetInUse(this, use);
    return;
  }
  if (status_ != Status_Lost) status_ = use == Use_InUse ? Status_InUse : Status_Available;
}

void RenderTarget::OnEvicted() {
  // The texture and back-end data go; the target object lives on while holders keep references.
  if (texture_) texture_->Release();
  texture_ = nullptr;
  delete BackEndData;
  BackEndData = nullptr;
  status_ = Status_Lost;
}

DepthStencilEntry::DepthStencilEntry(int32_t type, int32_t width, int32_t height, RefCountBase* surface)
    : PooledBuffer(type, width, height), surface_(surface) {}

DepthStencilEntry::~DepthStencilEntry() {
  if (surface_) surface_->Release();
}

void DepthStencilEntry::OnEvicted() {
  if (surface_) surface_->Release();
  surface_ = nullptr;
}

RenderBufferManager::~RenderBufferManager() { Shutdown(); }

bool RenderBufferManager::Initialize(TextureManager* textures) {
  // The new manager is referenced before the old one is released, so passing the same one again is
  // harmless.
  if (textures) textures->AddRef();
  if (textures_) textures_->Release();
  textures_ = textures;
  targetFormat_ = textures ? textures->GetRenderTargetFormat() : 0;
  // Without a texture manager the target format is 0 and no power-of-two rounding is used.
  needPow2_ = textures && !textures->IsNonPowerOfTwoSupported(targetFormat_, ImageUse_Bit10);
  return true;
}

void RenderBufferManager::Shutdown() {
  DestroyAll();
  targetFormat_ = 0;
  if (textures_) textures_->Release();
  textures_ = nullptr;
}

ImageSize RenderBufferManager::RoundSize(const ImageSize& size) const {
  auto round = [this](uint32_t v) {
    if (needPow2_) {
      // Power-of-two mode: 100 becomes 128 and 20 becomes 32; doubling stops at 0x80000000.
      uint32_t p = 32;
      while (p < v && p < 0x80000000u) p <<= 1;
      return p;
    }
    // Otherwise sizes round up to a multiple of 32: 100 gives 128 and 0 gives 32, and results
    // above 0xFFFFFFE0 are held there.
    const uint64_t r = (uint64_t(v) + 31) / 32 * 32;
    return uint32_t(r < 32 ? 32 : r > 0xFFFFFFE0u ? 0xFFFFFFE0u : r);
  };
  return {round(size.Width), round(size.Height)};
}

void RenderBufferManager::Append(int32_t list, PooledBuffer* buffer) {
  // Appends at the tail, so each list keeps insertion order and searches find the earliest added
  // first.
  List& l = lists_[list];
  buffer->prev_ = l.last;
  buffer->next_ = nullptr;
  if (l.last) l.last->next_ = buffer;
  else l.first = buffer;
  l.last = buffer;
  ++l.count;
  buffer->inList_ = list;
}

void RenderBufferManager::Unlink(PooledBuffer* buffer) {
  // inList_ names the list the buffer is in; Unlink leaves it as it was.
  List& l = lists_[buffer->inList_];
  if (buffer->prev_) buffer->prev_->next_ = buffer->next_;
  else l.first = buffer->next_;
  if (buffer->next_) buffer->next_->prev_ = buffer->prev_;
  else l.last = buffer->prev_;
  --l.count;
  buffer->prev_ = buffer->next_ = nullptr;
}

void RenderBufferManager::Splice(int32_t from, int32_t to) {
  // Moves every buffer of one list to the tail of another, keeping their order; list_ is not
  // updated.
  while (PooledBuffer* b = lists_[from].first) {
    Unlink(b);
    Append(to, b);
  }
}

void RenderBufferManager::CollectReleased() {
  for (int32_t list = 1; list <= 4; ++list) {
    // The next buffer is read first because the current one may be moved.
    for (PooledBuffer* b = lists_[list].first; b;) {
      PooledBuffer* next = b->next_;
      // The pool's own reference is the last one: its holder released it.
      if (b->GetRefCount() == 1) {
        Unlink(b);
        // A buffer whose list_ is 1 or 2 goes to list 5; one whose list_ is 3 or 4 goes to list 6.
        b->list_ = b->list_ > 2 ? 6 : 5;
        Append(b->list_, b);
        b->OnReleased();
      }
      b = next;
    }
  }
}

void RenderBufferManager::SetInUse(RenderTarget* target, uint32_t use) {
  // Only temporary targets of this pool are moved.
  if (target->GetType() != RenderTarget::Kind_Temporary || target->manager_ != this) return;
  if (target->status_ == RenderTarget::Status_Lost) return;
  if (use == RenderTarget::Use_InUse) {
    Unlink(target);
    target->list_ = 1;
    Append(1, target);
    target->status_ = RenderTarget::Status_InUse;
  } else {
    // A target marked available moves from list 1 to list 2; one whose list_ is 2 or more stays
    // where it is.
    if (target->list_ < 2) {
      Unlink(target);
      target->list_ = 2;
      Append(2, target);
    }
    target->status_ = RenderTarget::Status_Available;
  }
}

void RenderBufferManager::Evict(PooledBuffer* buffer) {
  Unlink(buffer);
  // The pool stops counting the bytes that were set when the buffer was made.
  usedBytes_ -= buffer->memoryBytes_;
  buffer->manager_ = nullptr;
  buffer->list_ = 0;
  buffer->inList_ = 0;
  buffer->OnEvicted();
  // The pool's reference: a holder keeps a lost buffer until its own release.
  buffer->Release();
}

bool RenderBufferManager::EvictFrom(int32_t list, uint64_t extra) {
  while (usedBytes_ + extra > reserveBytes_ && lists_[list].first) Evict(lists_[list].first);
  return usedBytes_ + extra <= reserveBytes_;
}

bool RenderBufferManager::Matches(const PooledBuffer* b, int32_t type, ImageFormat format, const ImageSize& size) const {
  if (b->type_ != type || b->format_ != format) return false;
  const uint64_t W = uint64_t(b->bufferWidth_), H = uint64_t(b->bufferHeight_), w = size.Width, h = size.Height;
  const bool depth = type == DepthStencilEntry::Type_Reusable;
  // Depth mode 1 needs the same size; mode 2 takes any buffer at least as large.
  if (depth && DepthSizeMode == 1) return W == w && H == h;
  if (depth && DepthSizeMode == 2) return W >= w && H >= h;
  // The request covers at least 27/32 of the buffer.
  return W >= w && H >= h && w * h >= ((W * H * 27) >> 5);
}

PooledBuffer* RenderBufferManager::Search(int32_t list, int32_t type, ImageFormat format, const ImageSize& size) const {
  for (PooledBuffer* b = lists_[list].first; b; b = b->next_) {
    if (Matches(b, type, format, size)) return b;
  }
  return nullptr;
}

RenderBufferManager::Found RenderBufferManager::FindOrMake(int32_t type, ImageFormat format, const ImageSize& size, uint64_t bytes,
                                                           PooledBuffer** found) {
  CollectReleased();
  *found = nullptr;
  // A single request above a nonzero limit is refused outright.
  if (limitBytes_ > 0 && limitBytes_ < bytes) return Found_Refuse;
  // Search and eviction alternate: reuse from 6 or 5; else make after evicting from 6; else reuse
  // from 4; else evict from 4 or 5; then the same with 3, then with 2.
  if ((*found = Search(6, type, format, size))) return Found_Reuse;
  if ((*found = Search(5, type, format, size))) return Found_Reuse;
  if (EvictFrom(6, bytes)) return Found_Make;
  if ((*found = Search(4, type, format, size))) return Found_Reuse;
  if (EvictFrom(4, bytes) || EvictFrom(5, bytes)) return Found_Make;
  if ((*found = Search(3, type, format, size))) return Found_Reuse;
  if (EvictFrom(3, bytes)) return Found_Make;
  if ((*found = Search(2, type, format, size))) return Found_Reuse;
  if (EvictFrom(2, bytes)) return Found_Make;
  // Nothing could be evicted to fit the reserve; a new buffer is still made unless it would pass a
  // nonzero limit.
  if (limitBytes_ > 0 && limitBytes_ < bytes + usedBytes_) return Found_Refuse;
  return Found_Make;
}

RenderTarget* RenderBufferManager::CreateRenderTarget(const ImageSize& size, uint32_t type, ImageFormat format, Texture* texture) {
  auto* target = new RenderTarget(type, int32_t(size.Width), int32_t(size.Height), texture);
  if (target) target->format_ = format;
  return target;
}

RenderTarget* RenderBufferManager::CreateTempRenderTarget(const ImageSize& size) {
  if (!textures_ || size.Width == 0 || size.Height == 0) return nullptr;
  const ImageSize rounded = RoundSize(size);
  // E.g. a 100 by 60 request rounds to 128 by 64, which at 32 bits per pixel counts 32768 bytes.
  const uint64_t bytes = uint64_t(rounded.Width) * rounded.Height * GetBitsPerPixel(targetFormat_) / 8;
  // The used rectangle is the size asked for, not the rounded one.
  const RectI used{0, 0, int32_t(size.Width), int32_t(size.Height)};
  PooledBuffer* found = nullptr;
  switch (FindOrMake(RenderTarget::Kind_Temporary, targetFormat_, rounded, bytes, &found)) {
    case Found_Refuse: return nullptr;
    case Found_Reuse: {
      auto* target = static_cast<RenderTarget*>(found);
      // A reused target drops the depth-stencil and cached owner of its previous use.
      if (target->BackEndData) {
        target->BackEndData->ReleaseDepthStencil();
        target->BackEndData->CachedOwner = nullptr;
      }
      SetInUse(target, RenderTarget::Use_InUse);
      target->rect_ = used;
      // The caller's reference; the pool keeps its own.
      target->AddRef();
      return target;
    }
    case Found_Make: break;
  }
  Texture* texture = textures_->CreateTexture(targetFormat_, 1, rounded, ImageUse_Bit10, nullptr, nullptr);
  if (!texture) return nullptr;
  // The target's size is the texture's actual size, which may differ from the rounded request.
  auto* target = new RenderTarget(RenderTarget::Kind_Temporary, int32_t(texture->GetWidth()), int32_t(texture->GetHeight()), texture);
  // The target took its own reference in its constructor, so the creation reference is dropped.
  texture->Release();
  if (!target) return nullptr;
  target->manager_ = this;
  target->format_ = targetFormat_;
  target->memoryBytes_ = bytes;
  target->list_ = 1;
  target->rect_ = used;
  Append(1, target);
  usedBytes_ += bytes;
  // One reference for the pool, one for the caller.
  target->AddRef();
  return target;
}

DepthStencilEntry* RenderBufferManager::CreateDepthStencilBuffer(const ImageSize& size, bool reusable) {
  if (!textures_ || size.Width == 0 || size.Height == 0) return nullptr;
  // Mode 1 keeps the exact size to suit the equality test in Matches; other modes round like
  // targets. Each pixel counts four bytes.
  const ImageSize s = DepthSizeMode == 1 ? size : RoundSize(size);
  const uint64_t bytes = uint64_t(s.Width) * s.Height * 4;
  if (reusable) {
    PooledBuffer* found = nullptr;
    // Depth buffers are matched with format 0.
    switch (FindOrMake(DepthStencilEntry::Type_Reusable, 0, s, bytes, &found)) {
      case Found_Refuse: return nullptr;
      case Found_Reuse:
        // Reuse moves the entry back to list 1 and gives the caller a reference.
        Unlink(found);
        found->list_ = 1;
        Append(1, found);
        found->AddRef();
        return static_cast<DepthStencilEntry*>(found);
      case Found_Make: break;
    }
  }
  RefCountBase* surface = textures_->CreateDepthStencilSurface(s);
  if (!surface) return nullptr;
  auto* entry = new DepthStencilEntry(reusable ? DepthStencilEntry::Type_Reusable : DepthStencilEntry::Type_SingleUse, int32_t(s.Width),
                                      int32_t(s.Height), surface);
  // When the entry cannot be made, the surface's reference is given back.
  if (!entry) {
    surface->Release();
    return nullptr;
  }
  entry->memoryBytes_ = bytes;
  // A single-use entry is neither pooled nor counted in usedBytes_, and the pool keeps no
  // reference to it.
  if (reusable) {
    entry->manager_ = this;
    entry->list_ = 1;
    Append(1, entry);
    usedBytes_ += bytes;
    entry->AddRef();
  }
  return entry;
}

void RenderBufferManager::EndFrame() {
  CollectReleased();
  // Released buffers are evicted from lists 6 and 4 as needed to fit the reserve before the lists
  // shift.
  EvictFrom(6, 0);
  EvictFrom(4, 0);
  // Order matters: 1 moves into 2 and 3 into 4 before 2 moves into 3, so this frame's lists 1 and
  // 2 both end in 3 and the old list 3 ends in 4.
  Splice(1, 2);
  Splice(3, 4);
  Splice(2, 3);
  Splice(5, 6);
}

uint64_t RenderBufferManager::SetLimits(uint64_t reserve, uint64_t limit) {
  const uint64_t previous = reserveBytes_;
  reserveBytes_ = reserve;
  limitBytes_ = limit;
  // Only a smaller reserve evicts at once; a larger reserve or a new limit is applied at the next
  // request.
  if (reserve < previous) {
    CollectReleased();
    EvictFrom(6, 0);
    EvictFrom(4, 0);
  }
  return previous;
}

void RenderBufferManager::DestroyAll() {
  // List 0 is skipped; every buffer in the other lists is evicted, which also drops the pool's
  // reference.
  for (int32_t list = 1; list < kLists; ++list) {
    while (lists_[list].first) Evict(lists_[list].first);
  }
}

}  // namespace Calyxa::Render
