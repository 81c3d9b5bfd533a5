/*
 * Ties a movie's drawable images to its render context. Create makes the own render context and
 * the queue, then registers as a listener of the movie's context, releasing the half-made object
 * on any failure. Each capture of the movie's context captures the own context and the queue and
 * releases the trees drawn since. Taking a capture hands both to the notify. Shutdown flushes or
 * discards the queue, detaches it and drops the movie link, after which IsShutDown is true.
 */
#include "uikit/render/drawable/drawable_image_context.h"

#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/drawable/drawable_image_queue.h"

namespace Calyxa::Render {

DrawableImageContext::DrawableImageContext(Context* movieContext, RenderInterfaceProvider* queue)
    : movieContext_(movieContext), threadQueue_(queue) {}

DrawableImageContext::~DrawableImageContext() {
  // Discarded draws hand their trees to the list: the queue goes first.
  if (queue_) {
    queue_->Discard();
    queue_->Detach();
    queue_->Release();
  }
  ReleaseDrawnTrees();
  if (ownContext_) ownContext_->Release();
}

DrawableImageContext* DrawableImageContext::Create(Context* movieContext, RenderInterfaceProvider* queue) {
  if (!movieContext) return nullptr;
  DrawableImageContext* c = new DrawableImageContext(movieContext, queue);
  if (!c) return nullptr;
  c->ownContext_ = Context::Create(movieContext->GetHeap());
  c->queue_ = new DrawableImageQueue(c);
  // AddListener is tried last, so a context that failed earlier is never registered; Release then
  // frees the queue and own context through the destructor.
  if (!c->ownContext_ || !c->queue_ || !movieContext->AddListener(c)) {
    c->Release();
    return nullptr;
  }
  return c;
}

void DrawableImageContext::GetRenderInterfaces(RenderInterfaces* out) const {
  *out = RenderInterfaces();
  // The host's interfaces come first; each non-null override then replaces its field, so a zero
  // override keeps the host's value.
  if (RenderInterfaceProvider* threads = threadQueue_.load(std::memory_order_acquire)) threads->GetRenderInterfaces(out);
  if (overrides_.Textures) out->Textures = overrides_.Textures;
  if (overrides_.Hal) out->Hal = overrides_.Hal;
  if (overrides_.RenderThreadId) out->RenderThreadId = overrides_.RenderThreadId;
}

void DrawableImageContext::AdoptThreadCommandQueue(ThreadCommandQueue* queue) {
  // Asked on every capture: once a queue is kept there is nothing to cast.
  if (threadQueue_.load(std::memory_order_acquire)) return;
  auto* provider = dynamic_cast<RenderInterfaceProvider*>(queue);
  RenderInterfaceProvider* none = nullptr;
  // The compare-exchange keeps whichever provider was stored first when two adoptions race.
  if (provider) threadQueue_.compare_exchange_strong(none, provider, std::memory_order_acq_rel);
}

void DrawableImageContext::SetRefreshFlag() {
  if (!movieContext_) return;
  movieContext_->SetRefreshFlag();
  movieContext_->SetExtraWorkPending();
}

void DrawableImageContext::OnCapture() {
  if (ownContext_) ownContext_->Capture();
  if (queue_) queue_->Capture();
  ReleaseDrawnTrees();
}

void DrawableImageContext::OnTakeCapture(ContextNotify* notify) {
  if (ownContext_) ownContext_->TakeCaptureAndNotify(notify, 0);
  if (queue_) queue_->ProcessCaptured(notify);
}

void DrawableImageContext::TakeOwnCapture(ContextNotify* notify) {
  if (ownContext_) ownContext_->TakeCaptureAndNotify(notify, 0);
}

void DrawableImageContext::OnShutdown(bool wait) {
  if (DrawableImageQueue* queue = queue_) {
    if (wait) {
      queue->Flush();
    } else {
      queue->Discard();
    }
    // The member is cleared before Detach, so IsShutDown already holds while the queue is taken
    // apart.
    queue_ = nullptr;
    queue->Detach();
    queue->Release();
  }
  ReleaseDrawnTrees();
  if (ownContext_) {
    if (wait) {
      ownContext_->Release();
      ownContext_ = nullptr;
    } else {
      // Without wait the own context is only shut down; the destructor releases it later.
      ownContext_->Shutdown(false);
    }
  }
  movieContext_ = nullptr;
}

bool DrawableImageContext::AddDrawnTree(TreeNode* root) {
  if (!root) return false;
  Lock::Locker lock(&lock_);
  // A failed push takes no reference, so the caller's tree count stays as it was.
  if (!drawnTrees_.PushBack(root)) return false;
  root->AddRef();
  return true;
}

void DrawableImageContext::ReleaseDrawnTrees() {
  Lock::Locker lock(&lock_);
  for (size_t i = 0; i < drawnTrees_.GetSize(); ++i) drawnTrees_[i]->Release();
  drawnTrees_.Clear();
}

}  // namespace Calyxa::Render
