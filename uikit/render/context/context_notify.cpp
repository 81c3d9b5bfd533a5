/*
 * Keeps a drawing-side notify's intrusive list of the contexts it has taken captures from, and
 * walks that list under each context's lock. The walks release render caches at destruction or for
 * owners waiting in Shutdown, and clear capture holds at the end of a drawing frame. The change,
 * destruction and cache hooks do nothing in this base.
 */
#include "uikit/render/context/context_notify.h"

#include "uikit/render/context/context.h"
#include "uikit/render/context/list_links.h"

namespace Calyxa::Render {

namespace {
// All bits set marks a link that is in no list; DetachContext tests next against it before
// unlinking.
ContextNotifyLink* Unlinked() { return reinterpret_cast<ContextNotifyLink*>(~uintptr_t(0)); }
using NotifyLinks = ListLinks<ContextNotifyLink, &ContextNotifyLink::next, &ContextNotifyLink::prev>;
}  // namespace

ContextNotify::ContextNotify(ThreadCommandQueue* queue) : queue_(queue) {}

ContextNotify::~ContextNotify() { ReleaseAllContexts(); }

void ContextNotify::ReleaseAllContexts() {
  // first_ is re-read on every pass, so the loop works on whatever is still the head after the
  // caches are released.
  while (ContextNotifyLink* link = first_) {
    Context* context = link->owner;
    Lock::Locker lock(context->GetLock());
    if (!context->OnOwnerThread()) context->takenFromOtherThread_ = true;
    context->ReleaseRenderCaches();
    // A context whose notify pointer names another notify is not ours to release: unlink it.
    if (first_ == link) DetachContext(context);
  }
}

void ContextNotify::AttachContext(Context* context, bool newCapture) {
  (void)newCapture;
  // Attaching a context that already names this notify does nothing, so a context is never linked
  // twice.
  if (context->notify_ == this) return;
  context->notify_ = this;
  NotifyLinks::PushFront(first_, last_, &context->notifyLink_);
}

void ContextNotify::DetachContext(Context* context) {
  ContextNotifyLink* link = &context->notifyLink_;
  if (link->next != Unlinked()) {
    NotifyLinks::Unlink(first_, last_, link);
    link->next = link->prev = Unlinked();
  }
  context->notify_ = nullptr;
  // Detaching also drops the capture hold, so the context is not left held by a notify it no
  // longer has.
  context->captureHeld_ = false;
}

void ContextNotify::ServiceContextWaits() {
  for (ContextNotifyLink* link = first_; link;) {
    // The next link is read before servicing, so the walk does not rely on the current link
    // afterwards.
    ContextNotifyLink* next = link->next;
    Context* context = link->owner;
    Lock::Locker lock(context->GetLock());
    // Only contexts whose owner is waiting in Shutdown have their caches released here.
    if (context->shutdownWaitEvent_) {
      if (!context->OnOwnerThread()) context->takenFromOtherThread_ = true;
      context->ReleaseRenderCaches();
    }
    link = next;
  }
}

void ContextNotify::EntryChanges(Context* context, const ChangeBlock* first, bool refresh) {
  (void)context, (void)first, (void)refresh;
}

void ContextNotify::EntryDestroyed(TreeNode* entry) { (void)entry; }

void ContextNotify::DropEntryCache(TreeNode* entry) { (void)entry; }

void ContextNotify::ClearCaptureHolds() {
  for (ContextNotifyLink* link = first_; link; link = link->next) {
    Context* context = link->owner;
    Lock::Locker lock(context->GetLock());
    context->captureHeld_ = false;
  }
}

}  // namespace Calyxa::Render
