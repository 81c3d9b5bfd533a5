/*
 * Tracks fences by frame: BeginFrame appends a frame to a list running from oldest to newest, and
 * each inserted fence's handle is recorded in the newest frame. EndFrame inserts the frame's end
 * fence and retires frames from the oldest while their end fences are complete. Retiring detaches
 * each handle's fence, so holders then read it as complete, and returns frames and fences to free
 * lists. One pending fence can be shared by many holders before FlushPendingFence inserts it.
 */
#include "uikit/render/hal/render_sync.h"

#include "uikit/render/hal/hal.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace Calyxa::Render {
namespace {

std::atomic<bool> g_TooManyFrames{false};

// Free blocks of FenceHandle's size, linked through their first word. Bounded, so a burst of
// handles gives its memory back.
struct FreeHandleBlock {
  FreeHandleBlock* Next;
};
constexpr size_t kMaxFreeHandleBlocks = 4096;
std::mutex g_FreeHandleLock;
FreeHandleBlock* g_FreeHandleBlocks = nullptr;
size_t g_FreeHandleCount = 0;

}  // namespace

void* FenceHandle::operator new(size_t size) noexcept {
  // Only requests of exactly FenceHandle's size use the free list, so its blocks are always reused
  // whole.
  if (size == sizeof(FenceHandle)) {
    std::lock_guard<std::mutex> lock(g_FreeHandleLock);
    if (FreeHandleBlock* block = g_FreeHandleBlocks) {
      g_FreeHandleBlocks = block->Next;
      --g_FreeHandleCount;
      return block;
    }
  }
  return std::malloc(size);
}

void FenceHandle::operator delete(void* block, size_t size) noexcept {
  if (!block) return;
  if (size == sizeof(FenceHandle)) {
    std::lock_guard<std::mutex> lock(g_FreeHandleLock);
    if (g_FreeHandleCount < kMaxFreeHandleBlocks) {
      auto* free = static_cast<FreeHandleBlock*>(block);
      free->Next = g_FreeHandleBlocks;
      g_FreeHandleBlocks = free;
      ++g_FreeHandleCount;
      return;
    }
  }
  std::free(block);
}

bool Fence::IsPending(int mode) const {
  // A fence with no frame has retired or was never placed, and reads as complete; one placed in a
  // frame but not yet inserted stays pending.
  if (!Frame) return false;
  if (!IsInserted()) return true;
  return Owner->IsPendingImpl(mode, Implementation, Frame);
}

bool Fence::Wait(int mode) {
  // Waiting on a fence not yet inserted flushes the pending fence with mode 2 and reports false,
  // so the caller can wait again.
  if (!Frame) return true;
  if (!IsInserted()) {
    Owner->FlushPendingFence(2);
    return false;
  }
  return Owner->WaitImpl(mode, Implementation, Frame);
}

bool FenceHandle::IsLaterThan(const FenceHandle& other) const {
  // A handle without a fence counts as done, so it is later than nothing, while any inserted fence
  // is later than a done one.
  if (!fence_) return false;
  if (!other.fence_) return fence_->IsInserted();
  return fence_->IsLaterThan(*other.fence_);
}

bool RenderSync::HadTooManyFrames() { return g_TooManyFrames.load(); }

RenderSync::~RenderSync() {
  ReleaseAll();
  while (freeFrames_) {
    FenceFrame* next = freeFrames_->NextFree;
    // The free lists belong to the sync and are deleted here, after ReleaseAll has moved every
    // live frame and fence onto them.
    delete freeFrames_;
    freeFrames_ = next;
  }
  while (freeFences_) {
    Fence* next = freeFences_->NextFree;
    delete freeFences_;
    freeFences_ = next;
  }
}

bool RenderSync::SetContext(HAL* hal) {
  hal_ = hal;
  if (!hal) {
    fenceMode_ = 0;
    ReleaseAll();
    return true;
  }
  RenderSync* own = hal->GetRenderSync();
  if (!own) return true;
  if (own != this) return false;
  // FlushPendingFence ignores requests below this mode: with Config_FenceMode1 mode-1 requests
  // insert the pending fence, otherwise only mode 2 does.
  fenceMode_ = (hal->GetConfigFlags() & HalInitParams::Config_FenceMode1) ? 1 : 2;
  platformObject_ = hal->GetPlatformObject();
  return true;
}

void RenderSync::BeginFrame() {
  inFrame_ = true;
  FenceFrame* frame = freeFrames_;
  if (frame) {
    freeFrames_ = frame->NextFree;
  } else {
    frame = new FenceFrame;
  }
  frame->Owner = this;
  frame->Flushed = 0;
  frame->NextFree = nullptr;
  frame->Next = nullptr;
  frame->Prev = newest_;
  if (newest_) newest_->Next = frame;
  newest_ = frame;
  if (!oldest_) oldest_ = frame;
  if (++outstanding_ > kTooManyFrames) g_TooManyFrames.store(true);
}

bool RenderSync::EndFrame() {
  if (!newest_) return false;
  FenceHandle* end = InsertFence();
  if (newest_->EndFence) newest_->EndFence->Release();
  newest_->EndFence = end;
  const bool flushAll = end && MustFlushAll(end->fence_->Implementation);
  // Frames retire strictly from the oldest: one whose end fence is missing, detached or still
  // pending stops the loop, and the frame just ended retires at once if its fence is already
  // complete.
  while (oldest_) {
    FenceHandle* fence = oldest_->EndFence;
    if (!fence || !fence->fence_ || !fence->fence_->IsInserted() || fence->fence_->IsPending(1)) break;
    RetireFrame(oldest_);
  }
  if (flushAll) {
    for (FenceFrame* f = oldest_; f; f = f->Next) f->Flushed = 1;
  }
  inFrame_ = false;
  return true;
}

Fence* RenderSync::NewFence() {
  Fence* fence = freeFences_;
  if (fence) {
    freeFences_ = fence->NextFree;
    *fence = Fence{};
  } else {
    fence = new Fence;
  }
  fence->Owner = this;
  return fence;
}

FenceHandle* RenderSync::NewHandle(Fence* fence) {
  auto* handle = new FenceHandle;
  if (handle) handle->fence_ = fence;
  return handle;
}

bool RenderSync::AppendHandle(FenceFrame* frame, FenceHandle* handle) {
  ArrayBuf<FenceHandle*>& handles = frame->Handles;
  if (handles.GetSize() == handles.GetCapacity()) {
    size_t n = handles.GetCapacity();
    // Grows to 128 first, then by a quarter rounded up to a multiple of 64: 128 becomes 160,
    // rounded to 192, and 192 becomes 240, rounded to 256.
    size_t capacity = n < 128 ? 128 : n + n / 4;
    capacity = (capacity + 63) / 64 * 64;
    if (!handles.Reserve(capacity)) return false;
  }
  handle->AddRef();
  return handles.PushBack(handle);
}

FenceHandle* RenderSync::InsertFence() {
  if (!newest_) return nullptr;
  Fence* fence = NewFence();
  fence->Frame = newest_;
  fence->Implementation = GetFence(2);
  fence->Sequence = ++sequence_;
  FenceHandle* handle = NewHandle(fence);
  if (!handle) {
    ReleaseFence(fence->Implementation);
    fence->NextFree = freeFences_;
    freeFences_ = fence;
    return nullptr;
  }
  if (!AppendHandle(newest_, handle)) {
    // Kept out of the frame, the fence would never retire: the handle reads as complete.
    ReleaseFence(fence->Implementation);
    handle->fence_ = nullptr;
    fence->NextFree = freeFences_;
    freeFences_ = fence;
  }
  return handle;
}

void RenderSync::GetPendingFence(FenceHandle** slot) {
  // Every caller between flushes shares one pending handle, made on the first request with a fence
  // that has a frame but no implementation yet.
  if (!pending_) {
    if (!newest_) {
      // Outside any frame nothing can be inserted: the holder gets no fence.
      if (*slot) (*slot)->Release();
      *slot = nullptr;
      return;
    }
    Fence* fence = NewFence();
    fence->Frame = newest_;
    pending_ = NewHandle(fence);
    if (!pending_) {
      fence->NextFree = freeFences_;
      freeFences_ = fence;
      return;
    }
  }
  pending_->AddRef();
  if (*slot) (*slot)->Release();
  *slot = pending_;
}

void RenderSync::FlushPendingFence(int mode) {
  // Requests below the configured mode are ignored: with mode 2 only mode-2 flushes insert, with
  // mode 1 both do, and after SetContext(nullptr) any mode does.
  if (mode < fenceMode_ || !pending_) return;
  Fence* fence = pending_->fence_;
  if (newest_) {
    fence->Frame = newest_;
    fence->Implementation = GetFence(mode);
    fence->Sequence = ++sequence_;
    if (!AppendHandle(newest_, pending_)) {
      ReleaseFence(fence->Implementation);
      pending_->fence_ = nullptr;
      fence->NextFree = freeFences_;
      freeFences_ = fence;
    }
  } else {
    // With no frame open the fence cannot be inserted, so the handle is detached and its holders
    // see it complete.
    pending_->fence_ = nullptr;
    fence->NextFree = freeFences_;
    freeFences_ = fence;
  }
  // Only the sync's reference goes: holders keep theirs, and the next GetPendingFence starts a new
  // fence.
  pending_->Release();
  pending_ = nullptr;
}

void RenderSync::RetireFrame(FenceFrame* frame) {
  if (frame->Prev) frame->Prev->Next = frame->Next;
  else oldest_ = frame->Next;
  if (frame->Next) frame->Next->Prev = frame->Prev;
  else newest_ = frame->Prev;
  ArrayBuf<FenceHandle*>& handles = frame->Handles;
  for (size_t i = 0; i < handles.GetSize(); ++i) {
    FenceHandle* handle = handles[i];
    if (Fence* fence = handle->fence_) {
      handle->fence_ = nullptr;
      // Only an inserted fence has an implementation to give back; a never-flushed pending one is
      // just recycled.
      if (fence->IsInserted()) ReleaseFence(fence->Implementation);
      fence->NextFree = freeFences_;
      freeFences_ = fence;
    }
  }
  for (size_t i = handles.GetSize(); i-- > 0;) handles[i]->Release();
  handles.Truncate(0);
  // The end fence's handle is held apart from the frame's list reference, so it is released
  // separately.
  if (frame->EndFence) frame->EndFence->Release();
  frame->EndFence = nullptr;
  frame->Prev = frame->Next = nullptr;
  frame->NextFree = freeFrames_;
  freeFrames_ = frame;
  --outstanding_;
}

void RenderSync::ReleaseAll() {
  if (pending_) {
    // Never inserted: its holders see it complete.
    if (Fence* fence = pending_->fence_) {
      pending_->fence_ = nullptr;
      fence->NextFree = freeFences_;
      freeFences_ = fence;
    }
    pending_->Release();
    pending_ = nullptr;
  }
  while (oldest_) RetireFrame(oldest_);
  inFrame_ = false;
}

}  // namespace Calyxa::Render
