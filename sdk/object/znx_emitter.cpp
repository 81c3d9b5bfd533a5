#include "sdk/object/znx_emitter.h"

#include "sdk/foundation/znx_alloc.h"

namespace {

void Unlink(ZnxEventListNode* node) {
  if (!node->mNext) return;
  node->mPrevious->mNext = node->mNext;
  node->mNext->mPrevious = node->mPrevious;
  node->mNext = nullptr;
  node->mPrevious = nullptr;
}

void LinkAfter(ZnxEventListNode* node, ZnxEventListNode* at) {
  node->mPrevious = at;
  node->mNext = at->mNext;
  at->mNext->mPrevious = node;
  at->mNext = node;
}

// Handlers are allocated with ZnxNew; the block starts at the most-derived object.
void DestroyHandler(ZnxEventSink* handler) {
  void* block = dynamic_cast<void*>(handler);
  handler->~ZnxEventSink();
  ZnxFree(block);
}

}  // namespace

ZnxEventSink::~ZnxEventSink() { Unlink(&mNode); }

void ZnxEmitter::AddHandler(ZnxEventSink* handler) {
  if (!handler) return;
  if (!mHead) {
    mHead = static_cast<ZnxEventListNode*>(ZnxMalloc(sizeof(ZnxEventListNode)));
    mHead->mNext = mHead;
    mHead->mPrevious = mHead;
    mHead->mHandler = nullptr;
  }
  Unlink(&handler->mNode);  // a handler sits in one list only
  LinkAfter(&handler->mNode, mHead->mPrevious);
}

void ZnxEmitter::RemoveHandler(ZnxEventSink* handler) {
  if (!mHead || !handler) return;
  for (ZnxEventListNode* node = mHead->mNext; node != mHead; node = node->mNext) {
    if (node->mHandler == handler) {
      DestroyHandler(handler);
      return;
    }
  }
}

void ZnxEmitter::RemoveAllHandlers() {
  if (!mHead) return;
  while (mHead->mNext != mHead) {
    ZnxEventListNode* node = mHead->mNext;
    if (node->mHandler) {
      DestroyHandler(node->mHandler);
    } else {
      Unlink(node);  // the place marker of an emission in progress, which then stops
    }
  }
  ZnxFree(mHead);
  mHead = nullptr;
}

bool ZnxEmitter::HasHandlers() const {
  if (!mHead) return false;
  for (ZnxEventListNode* node = mHead->mNext; node != mHead; node = node->mNext) {
    if (node->mHandler) return true;
  }
  return false;
}

void ZnxEmitter::Emit(const ZnxEventBase& event) const {
  ZnxEventListNode* head = mHead;
  if (!head) return;
  const int32_t code = event.GetTypeCode();
  ZnxEventListNode* node = head->mNext;
  while (node != head) {
    ZnxEventSink* handler = node->mHandler;
    if (!handler) {  // another emission's place marker
      node = node->mNext;
      continue;
    }
    // A marker linked after the handler being called keeps our place whatever the handler
    // removes or adds.
    ZnxEventListNode marker;
    LinkAfter(&marker, node);
    if (handler->GetEventTypeCode() == code) handler->Handle(event);
    if (!marker.mNext) return;  // every handler went, and the list with them
    node = marker.mNext;
    Unlink(&marker);
  }
}
