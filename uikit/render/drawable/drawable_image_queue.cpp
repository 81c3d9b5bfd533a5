/*
 * Queues drawable-image commands per movie and runs them on the CPU at once or later in a batch on
 * the render thread. Commands that cannot run now are copied into fixed-size blocks. Capture moves
 * these blocks from queued_ to captured_, and RunPending splices executingList_, captured_ and
 * optionally queued_ into one batch for ExecuteBatch. Issue, RunPending, Capture and Discard take
 * mutex_ (context_, block lists, executing_) before lock_ (placement, free blocks, queuedUses_,
 * modified lists). Each image's queuedUses_ counter keeps TryExecuteNow from running a command
 * ahead of an earlier queued one naming the same image. The modified lists hold a reference to
 * each image until it is uploaded or fenced.
 */
#include "uikit/render/drawable/drawable_image_queue.h"

#include "uikit/kernel/event.h"
#include "uikit/kernel/thread.h"
#include "uikit/render/context/context_notify.h"
#include "uikit/render/context/thread_command.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/hal/render_sync.h"

#include <optional>

namespace Calyxa::Render {

// Runs the queue on the render thread for Flush, then wakes the movie thread.
class DrawableImageQueue::ExecuteCommand : public ThreadCommand {
 public:
  explicit ExecuteCommand(DrawableImageQueue* queue) : queue_(queue) {}
  void Execute() override {
    queue_->RunFlush();
    // Signalled only after RunFlush returns, so the Flush waiting on the movie thread sees the
    // whole batch executed.
    done_.SetEvent();
  }
  Event& Done() { return done_; }

 private:
  DrawableImageQueue* queue_;  // the queue holds this command
  Event done_{false};
};

// Every record fits a block (a larger one could never be queued, and would be dropped).
static_assert(sizeof(DIPerlinNoise) <= DrawableImageQueue::kBlockBytes && sizeof(DIHitTest) <= DrawableImageQueue::kBlockBytes &&
              sizeof(DICopyPixels) <= DrawableImageQueue::kBlockBytes && sizeof(DIColorTransform) <= DrawableImageQueue::kBlockBytes &&
              sizeof(DIThreshold) <= DrawableImageQueue::kBlockBytes && sizeof(DIDraw) <= DrawableImageQueue::kBlockBytes);

// DICommandBlock lists

void DrawableImageQueue::BlockList::Push(DICommandBlock* b) {
  // Cleared so a block reused from another list never links to that list's blocks.
  b->next = nullptr;
  if (tail) {
    tail->next = b;
  } else {
    head = b;
  }
  tail = b;
  ++count;
}

DrawableImageQueue::DICommandBlock* DrawableImageQueue::BlockList::Pop() {
  DICommandBlock* b = head;
  if (!b) return nullptr;
  head = b->next;
  // Emptying the list resets tail as well, so the next Push sets head again.
  if (!head) tail = nullptr;
  --count;
  b->next = nullptr;
  return b;
}

// Splices in constant time and keeps order: this list's blocks first, then those of from.
void DrawableImageQueue::BlockList::Append(BlockList& from) {
  if (!from.head) return;
  if (tail) {
    tail->next = from.head;
  } else {
    head = from.head;
  }
  tail = from.tail;
  count += from.count;
  // Resets from so that no block stays reachable from two lists.
  from = BlockList();
}

// Life

DrawableImageQueue::DrawableImageQueue(DrawableImageContext* context) : context_(context) {
  // Created once; every Flush that crosses threads pushes this same command.
  executeCommand_ = new ExecuteCommand(this);
}

DrawableImageQueue::~DrawableImageQueue() {
  // Runs OnDiscard and drops the image use counts of every pending command before its block is
  // deleted.
  Discard();
  while (DICommandBlock* b = free_.Pop()) delete b;
  if (executeCommand_) executeCommand_->Release();
}

void DrawableImageQueue::Detach() {
  {
    Mutex::Locker locker(&mutex_);
    context_ = nullptr;
  }
  // Nothing runs any more: the modified lists let go of their images (which hold the queue).
  Lock::Locker lock(&lock_);
  // Walks both lists with one loop; cpu picks the link field and the flag to clear for the list
  // being walked.
  for (DrawableImage** list : {&cpuModified_, &gpuModified_}) {
    while (DrawableImage* image = *list) {
      const bool cpu = list == &cpuModified_;
      *list = cpu ? image->nextCPUModified_ : image->nextGPUModified_;
      (cpu ? image->nextCPUModified_ : image->nextGPUModified_) = nullptr;
      // Clears the membership flag that SetCPUModified or SetGPUModified set, matching the link
      // just unhooked.
      image->state_ &= cpu ? ~8u : ~16u;
      // Drops the reference taken when the image joined the list.
      image->Release();
    }
  }
}

bool DrawableImageQueue::IsDetached() {
  Mutex::Locker locker(&mutex_);
  return context_ == nullptr;
}

// When detached, every requested output gets the value of a default-constructed RenderInterfaces.
void DrawableImageQueue::GetInterfaces(HAL** hal, TextureManager** manager, uint32_t* renderThread) {
  RenderInterfaces ri;
  {
    Mutex::Locker locker(&mutex_);
    if (context_) context_->GetRenderInterfaces(&ri);
  }
  if (hal) *hal = ri.Hal;
  if (manager) *manager = ri.Textures;
  if (renderThread) *renderThread = ri.RenderThreadId;
}

uint32_t DrawableImageQueue::GetWaitingBlockCount() {
  Mutex::Locker locker(&mutex_);
  // executingList_ is not counted here; Issue compares this sum with kFlushAtBlocks.
  return queued_.count + captured_.count;
}

uint32_t DrawableImageQueue::GetFreeBlockCount() {
  Lock::Locker lock(&lock_);
  return free_.count;
}

// Issuing

void DrawableImageQueue::CountUses(const DICommand& command, int delta) {
  DrawableImage* sources[2] = {};
  const uint32_t n = command.GetSourceImages(sources);
  // A delta of -1 becomes 0xFFFFFFFF, and unsigned wraparound turns it into a decrement, e.g. 1 +
  // 0xFFFFFFFF = 0.
  if (DrawableImage* t = command.GetImage()) t->queuedUses_ += uint32_t(delta);
  for (uint32_t i = 0; i < n; ++i) sources[i]->queuedUses_ += uint32_t(delta);
}

// Bump allocation in the newest block. With used 400 out of 496, a 100-byte record does not fit in
// the 96 bytes left, so it starts a new block with used = 100. A record never spans two blocks,
// and the tail space stays unused.
void* DrawableImageQueue::Reserve(size_t size) {
  if (size > kBlockBytes) return nullptr;
  DICommandBlock* newest = queued_.tail;
  if (newest && kBlockBytes - newest->used >= size) {
    void* place = newest->storage + newest->used;
    newest->used += uint32_t(size);
    return place;
  }
  DICommandBlock* b = free_.Pop();
  if (!b) b = new DICommandBlock;
  if (!b) return nullptr;
  b->used = uint32_t(size);
  queued_.Push(b);
  return b->storage;
}

// At most kKeptFreeBlocks empty blocks are kept; with three already free, a returned block is
// deleted.
void DrawableImageQueue::GiveBack(DICommandBlock* block) {
  Lock::Locker lock(&lock_);
  block->used = 0;
  if (free_.count < kKeptFreeBlocks) {
    free_.Push(block);
  } else {
    delete block;
  }
}

void DrawableImageQueue::Issue(const DICommand& command) {
  if (TryExecuteNow(command)) return;
  if (IsDetached()) {
    // The movie is gone and nothing will run the queue: an image a script still holds keeps
    // its pixels, on the CPU from now on.
    if (!(command.GetOwnCaps() & DICaps_CPU)) return;
    // Runs from a stack copy under lock_, as TryExecuteNow does, because the command is never
    // queued.
    alignas(DICommand::kAlign) unsigned char place[kBlockBytes];
    if (command.GetSize() > sizeof(place)) return;
    Lock::Locker lock(&lock_);
    DICommand* copy = command.CopyInto(place);
    ExecuteOnCPU(*copy);
    // The copy was built by placement, so its destructor is called explicitly.
    copy->~DICommand();
    return;
  }
  // The queue is bounded: past the limit it runs before it takes another block.
  if (GetWaitingBlockCount() >= kFlushAtBlocks) Flush();
  {
    // The mutex (the block lists) before the lock (placement and the free blocks).
    Mutex::Locker locker(&mutex_);
    // Checked again under the mutex, since Flush above may have run while the context was
    // detaching.
    if (!context_) return;  // the movie went meanwhile
    Lock::Locker lock(&lock_);
    void* place = Reserve(command.GetSize());
    if (!place) return;  // no memory: the command is dropped
    command.CopyInto(place);
    // Counted under lock_ right after the copy, so TryExecuteNow sees these images as named by a
    // queued command.
    CountUses(command, +1);
  }
  HAL* hal = nullptr;
  GetInterfaces(&hal, nullptr, nullptr);
  // Capabilities are asked again with the current HAL; a command that needs its result at once
  // flushes the queue it just joined.
  if (command.GetRenderCaps(hal) & DICaps_Flush) Flush();
}

bool DrawableImageQueue::TryExecuteNow(const DICommand& command) {
  if (!(command.GetOwnCaps() & DICaps_CPU)) return false;
  HAL* hal = nullptr;
  GetInterfaces(&hal, nullptr, nullptr);
  // A command the HAL prefers on the GPU waits for the render thread.
  const uint32_t caps = command.GetRenderCaps(hal);
  // Only the exact CPU bit passes. For example, CPU together with PreferGPU masks to a value other
  // than DICaps_CPU, so the command is queued.
  if ((caps & (DICaps_CPU | DICaps_PreferGPU)) != DICaps_CPU) return false;
  Lock::Locker lock(&lock_);
  DrawableImage* target = command.GetImage();
  // A nonzero queuedUses_ means an earlier command on this image is still queued; running this one
  // now would reorder them.
  if (!target || !target->IsMapped() || target->queuedUses_) return false;
  DrawableImage* sources[2] = {};
  const uint32_t n = command.GetSourceImages(sources);
  for (uint32_t i = 0; i < n; ++i) {
    if (!sources[i]->IsMapped() || sources[i]->queuedUses_) return false;
  }
  // The record is run from a copy: the bodies may keep state in it while they run.
  alignas(DICommand::kAlign) unsigned char place[kBlockBytes];
  if (command.GetSize() > sizeof(place)) return false;
  DICommand* copy = command.CopyInto(place);
  const bool ran = ExecuteOnCPU(*copy);
  copy->~DICommand();
  // Returns true even when ExecuteOnCPU failed, so Issue does not queue the command as well.
  if (ran && !(caps & DICaps_ReadOnly)) SetCPUModified(target);
  return true;
}

bool DrawableImageQueue::ExecuteOnCPU(DICommand& command) {
  DrawableImage* target = command.GetImage();
  const bool write = !(command.GetOwnCaps() & DICaps_ReadOnly);
  ImageData targetData;
  // The target is mapped for writing unless the command is read-only; sources are always mapped
  // read-only.
  if (!target || !target->MapForCPU(write, &targetData)) return false;
  DrawableImage* images[2] = {};
  const uint32_t n = command.GetSourceImages(images);
  ImageData views[2];
  // Optional so that a PixelSurface is constructed only for the n sources actually present.
  std::optional<PixelSurface> surfaces[2];
  PixelSurface* sources[2] = {};
  for (uint32_t i = 0; i < n; ++i) {
    if (!images[i]->MapForCPU(false, &views[i])) return false;
    surfaces[i].emplace(views[i], images[i]->IsTransparent());
    sources[i] = &*surfaces[i];
  }
  PixelSurface t(targetData, target->IsTransparent());
  command.ExecuteSW(t, sources);
  return true;
}

// Running the queue

void DrawableImageQueue::Flush() {
  {
    // Nothing waits: no trip to the render thread.
    Mutex::Locker locker(&mutex_);
    // executingList_ is checked too, so a flush still runs blocks left there.
    if (!queued_.head && !captured_.head && !executingList_.head) return;
  }
  uint32_t renderThread = 0;
  GetInterfaces(nullptr, nullptr, &renderThread);
  ThreadCommandQueue* threads = nullptr;
  {
    Mutex::Locker locker(&mutex_);
    if (context_) threads = context_->GetThreadCommandQueue();
  }
  // Keeps the queue alive while the render thread runs it and this thread waits.
  AddRef();
  // On the render thread (the viewer's one thread) or without one the queue runs inline: the
  // render thread must never wait for itself.
  if (!threads || renderThread == 0 || renderThread == Thread::CurrentId()) {
    RunFlush();
  } else {
    ExecuteCommand* command = executeCommand_;
    // Reference for the thread-command queue, given back by the Release after the wait.
    command->AddRef();
    threads->PushThreadCommand(command);
    command->Done().Wait(-1);
    // Reset so the next Flush waits for its own run rather than this signal.
    command->Done().ResetEvent();
    command->Release();
  }
  Release();
}

void DrawableImageQueue::RunFlush() { RunPending(true); }

void DrawableImageQueue::RunPending(bool withQueued) {
  HAL* hal = nullptr;
  TextureManager* manager = nullptr;
  GetInterfaces(&hal, &manager, nullptr);
  BlockList batch;
  {
    Mutex::Locker locker(&mutex_);
    Lock::Locker lock(&lock_);
    // Splicing in this order keeps issue order: blocks left executing, then the captured ones,
    // then the queued ones.
    batch.Append(executingList_);
    batch.Append(captured_);
    if (withQueued) batch.Append(queued_);
    // Marks a batch in progress; Capture waits until it is cleared below.
    executing_ = &batch;
  }
  ExecuteBatch(batch, hal, manager);
  Mutex::Locker locker(&mutex_);
  executing_ = nullptr;
  // Wakes any Capture blocked on executing_.
  waitCondition_.NotifyAll();
}

void DrawableImageQueue::Capture() {
  Mutex::Locker locker(&mutex_);
  while (executing_) waitCondition_.Wait(&mutex_, -1);
  Lock::Locker lock(&lock_);
  captured_.Append(queued_);
}

void DrawableImageQueue::ProcessCaptured(ContextNotify* notify) {
  // CPU changes go up into render targets before the captured GPU commands use them.
  UploadCPUModified();
  ExecuteCaptured(notify);
}

void DrawableImageQueue::ExecuteCaptured(ContextNotify* notify) {
  // A movie made without a host queue takes the one of the back end that draws it.
  if (ThreadCommandQueue* threads = notify ? notify->GetThreadCommandQueue() : nullptr) {
    Mutex::Locker locker(&mutex_);
    if (context_) context_->AdoptThreadCommandQueue(threads);
  }
  // Leaves queued_ in place; those commands go with the next capture or flush.
  RunPending(false);
}

void DrawableImageQueue::Discard() {
  BlockList batch;
  {
    Mutex::Locker locker(&mutex_);
    Lock::Locker lock(&lock_);
    batch.Append(executingList_);
    batch.Append(captured_);
    batch.Append(queued_);
  }
  while (DICommandBlock* b = batch.Pop()) {
    for (uint32_t offset = 0; offset < b->used;) {
      auto* command = reinterpret_cast<DICommand*>(b->storage + offset);
      offset += uint32_t(command->GetSize());
      // Each record learns that it will not run before its use counts drop and it is destroyed.
      command->OnDiscard();
      {
        Lock::Locker lock(&lock_);
        CountUses(*command, -1);
      }
      command->~DICommand();
    }
    // Discarded blocks are deleted, not returned to free_.
    delete b;
  }
}

// Modified lists

void DrawableImageQueue::SetCPUModified(DrawableImage* image) {
  // Only a render target needs the upload; another texture follows the pixels by itself.
  if (!image->renderTarget_ || IsDetached()) return;
  Lock::Locker lock(&lock_);
  // Already listed: the list keeps one reference, so a second mark adds nothing.
  if (image->state_ & 8) return;
  image->state_ |= 8;
  image->AddRef();
  image->nextCPUModified_ = cpuModified_;
  // Pushes at the front, so the list runs from the newest mark to the oldest.
  cpuModified_ = image;
}

void DrawableImageQueue::SetGPUModified(DrawableImage* image) {
  const bool detached = IsDetached();  // the mutex before the lock
  Lock::Locker lock(&lock_);
  // The image is marked as GPU-written even when detached or already listed.
  image->MarkGPUWritten();
  if (detached || (image->state_ & 16)) return;
  image->state_ |= 16;
  image->AddRef();
  image->nextGPUModified_ = gpuModified_;
  gpuModified_ = image;
}

void DrawableImageQueue::UploadCPUModified() {
  DrawableImage* list;
  {
    Lock::Locker lock(&lock_);
    // Takes the whole list under the lock, so images marked during the uploads start a new list.
    list = cpuModified_;
    cpuModified_ = nullptr;
  }
  while (DrawableImage* image = list) {
    list = image->nextCPUModified_;
    image->nextCPUModified_ = nullptr;
    {
      Lock::Locker lock(&lock_);
      image->state_ &= ~8u;
    }
    // Checked again because the render target may have gone since the image was listed.
    if (image->renderTarget_) image->UploadPixels();
    image->Release();
  }
}

void DrawableImageQueue::ResolveGPUModified(HAL* hal) {
  DrawableImage* list;
  {
    Lock::Locker lock(&lock_);
    list = gpuModified_;
    gpuModified_ = nullptr;
  }
  RenderSync* sync = hal ? hal->GetRenderSync() : nullptr;
  while (DrawableImage* image = list) {
    list = image->nextGPUModified_;
    image->nextGPUModified_ = nullptr;
    {
      Lock::Locker lock(&lock_);
      image->state_ &= ~16u;
    }
    // CPU reads of the pixels wait for this fence (the CPU copy is brought back on first need).
    if (sync && sync->IsInFrame()) {
      FenceHandle* fence = sync->InsertFence();
      image->SetFence(fence);
      if (fence) fence->Release();
    }
    image->Release();
  }
}

// Execution on the render thread

void DrawableImageQueue::ExecuteBatch(BlockList& batch, HAL* hal, TextureManager* manager) {
  if (!batch.head) return;
  // openedFrame records whether this batch began the frame; sceneOnEntry whether it ended a scene
  // that was open, to reopen it at the end.
  bool prepared = false, openedFrame = false, sceneOnEntry = false;
  DrawableImage* bound = nullptr;  // counted while bound
  bool eventOpen = false;
  auto openEvent = [&] {
    if (hal && !eventOpen) hal->GetEvents()->Begin(16, "Calyxa::Render::DrawableImage");
    eventOpen = hal != nullptr;
  };
  auto closeEvent = [&] {
    if (hal && eventOpen) hal->GetEvents()->End(16);
    eventOpen = false;
  };
  // Ends the display and scene, uploads CPU changes, pops the bound target and fences it before
  // dropping the bound reference.
  auto finishBound = [&] {
    if (!bound) return;
    hal->FinishQueue();
    hal->EndDisplay();
    hal->EndScene();
    UploadCPUModified();
    hal->PopRenderTarget(2);
    if (RenderSync* sync = hal->GetRenderSync(); sync && sync->IsInFrame()) {
      FenceHandle* fence = sync->InsertFence();
      bound->SetFence(fence);
      if (fence) fence->Release();
    }
    bound->Release();
    bound = nullptr;
  };
  auto prepare = [&] {
    if (prepared) return;
    prepared = true;
    const uint32_t state = hal->GetState();
    if (state & HalState_InScene) {
      sceneOnEntry = true;
      hal->EndScene();
    }
    // The frame is begun only when none is open, and ended at the end only when this batch began
    // it.
    if (!(state & HalState_InFrame)) openedFrame = hal->BeginFrame();
  };

  openEvent();
  while (DICommandBlock* block = batch.Pop()) {
    for (uint32_t offset = 0; offset < block->used;) {
      auto* command = reinterpret_cast<DICommand*>(block->storage + offset);
      offset += uint32_t(command->GetSize());
      DrawableImage* target = command->GetImage();
      // Holds the target for the whole command; released after the record's destructor.
      target->AddRef();
      uint32_t caps = command->GetRenderCaps(hal);
      const bool cpu = (caps & (DICaps_CPU | DICaps_PreferGPU)) == DICaps_CPU;
      // If the target is already bound, it stays bound only for a command that writes it;
      // otherwise a GPU command without NoBind binds its target. For example, a NoBind command on
      // a new target leaves wantBound false.
      bool wantBound = (bound == target) ? (caps & DICaps_WritesTarget) != 0 : !(cpu || (caps & DICaps_NoBind));
      if (!hal) wantBound = false;
      // A binding to another target, or one no longer wanted, is finished first, and the debug
      // event is reopened around it.
      if (bound && (bound != target || !wantBound)) {
        finishBound();
        closeEvent();
        openEvent();
      }
      bool runOnCPU = cpu || !hal;
      if (wantBound && bound != target) {
        prepare();
        if (target->EnsureRenderTarget(hal, manager) &&
            hal->PushRenderTarget(target->renderTarget_, 11, RectI{0, 0, int32_t(target->width_), int32_t(target->height_)}, 0)) {
          target->AddRef();
          bound = target;
          hal->BeginScene();
          Viewport view;
          view.BufferWidth = view.Width = int32_t(target->width_);
          view.BufferHeight = view.Height = int32_t(target->height_);
          Matrix2x4 identity;
          identity.SetIdentity();
          hal->BeginDisplay(0, view, false, identity);
        } else {
          // No render target: a command with a CPU body still runs there.
          runOnCPU = (caps & DICaps_CPU) != 0;
          // caps of 0 keeps the GPU branch below from running this command.
          if (!runOnCPU) caps = 0;
        }
      }
      if (runOnCPU) {
        if (caps & DICaps_CPU) {
          // GPU-written images get their fences before the CPU maps any pixels.
          ResolveGPUModified(hal);
          if (ExecuteOnCPU(*command) && !(caps & DICaps_ReadOnly)) SetCPUModified(target);
        }
      } else if (caps && (bound == target || (caps & DICaps_NoBind))) {
        UploadCPUModified();
        command->ExecuteHW(hal);
        // NoBind commands never put their target on the GPU-modified list.
        if ((caps & (DICaps_WritesTarget | DICaps_NoBind)) == DICaps_WritesTarget) SetGPUModified(target);
      }
      ++executed_;
      {
        Lock::Locker lock(&lock_);
        CountUses(*command, -1);
      }
      command->~DICommand();
      target->Release();
    }
    // A binding never outlives its block; each block is finished and given back before the next
    // one.
    if (hal) finishBound();
    closeEvent();
    GiveBack(block);
    openEvent();
  }
  closeEvent();
  UploadCPUModified();
  ResolveGPUModified(hal);
  if (prepared) {
    // Without a scene to reopen, no scene end will insert the fence that the batch's draws
    // share: it goes in now, before the frame closes.
    if (!sceneOnEntry) {
      // The shared fence goes in now, before EndFrame closes the frame.
      if (RenderSync* sync = hal->GetRenderSync()) sync->FlushPendingFence(2);
    }
    if (openedFrame) hal->EndFrame();
    if (sceneOnEntry) hal->BeginScene();
  }
}

}  // namespace Calyxa::Render
