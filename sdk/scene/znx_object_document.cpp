// The object's side of its document: an object belongs to the document its root property
// connects to, and joining a document brings along every object connected to it.
#include "sdk/object/znx_object.h"

#include "sdk/foundation/znx_array.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Documents nested in documents come from files; a walk up the chain stops after this many.
constexpr int kMaxDocumentDepth = 4096;

// A join that is running: objects met on the way wait here instead of being joined
// recursively, so a long chain of sources cannot exhaust the call stack.
struct JoinWalk {
  ZnxDocument* mDocument = nullptr;
  ZnxArray<ZnxObject*> mPending;
};
JoinWalk* sJoinWalk = nullptr;

}  // namespace

ZnxContentHandler* ZnxObject::GetContentHandler() const {
  ZnxDocument* document = GetDocument();
  return document ? document->GetContentHandler() : nullptr;
}

bool ZnxObject::ConnectNotify(const ZnxConnectEvent& event) {
  if (event.mDirection != ZnxConnectEvent::eAskedOfDestination || !event.mSource ||
      !event.mDestination || *event.mSource != mRootProperty ||
      event.mKind != ZnxConnectEvent::eConnected) {
    return true;
  }
  ZnxObject* owner = event.mDestination->GetOwner();
  if (!owner) return true;
  if (ZnxDocument* document = ZnxObjectCast<ZnxDocument>(owner)) {
    JoinDocument(document);
  } else if (ZnxDocument* document = owner->GetDocument()) {
    JoinDocument(document);
  }
  return true;
}

ZnxDocument* ZnxObject::GetDocument() const { return GetDestinationObject<ZnxDocument>(0); }

ZnxDocument* ZnxObject::GetOutermostDocument() const {
  ZnxDocument* document = GetDocument();
  if (!document) {
    return ZnxObjectCast<ZnxDocument>(const_cast<ZnxObject*>(static_cast<const ZnxObject*>(this)));
  }
  // Iterative and bounded: a cycle of documents read from a file stops the walk.
  for (int depth = 0; depth < kMaxDocumentDepth; ++depth) {
    ZnxDocument* outer = document->GetDocument();
    if (!outer || outer == document) break;
    document = outer;
  }
  return document;
}

ZnxScene* ZnxObject::GetScene() const { return GetDestinationObject<ZnxScene>(0); }

void ZnxObject::JoinOne(ZnxDocument* document) {
  if (!mRootProperty.IsConnectedDestination(document)) {
    mRootProperty.ConnectDestination(document);
  }
  auto queue = [&](ZnxObject* source) {
    if (source && source != document && !source->GetDocument()) {
      sJoinWalk->mPending.Add(source);
    }
  };
  for (int32_t i = 0; i < mRootProperty.CountSources(); ++i) queue(mRootProperty.GetSource(i));
  // Only a property with a connection record of this object's own has sources; walking all of
  // them cost more than the rest of creating a node.
  for (ZnxProperty p = mRootProperty.FirstLinkedInSubtree(); p.IsValid();
       p = mRootProperty.NextLinkedInSubtree(p)) {
    for (int32_t i = 0; i < p.CountSources(); ++i) queue(p.GetSource(i));
  }
}

void ZnxObject::JoinDocument(ZnxDocument* document) {
  ZnxDocument* current = GetDocument();
  if (!document) {
    if (current) mRootProperty.DisconnectDestination(current);
    return;
  }
  // An object already in another document is not moved.
  if (current && current != document) return;
  if (sJoinWalk) {
    if (sJoinWalk->mDocument == document) {
      JoinOne(document);
      return;
    }
  }
  JoinWalk walk;
  walk.mDocument = document;
  JoinWalk* outer = sJoinWalk;
  sJoinWalk = &walk;
  JoinOne(document);
  // The queue only grows while it is walked: taking from its front one at a time made a large
  // tree of new objects (a drawing's block inserts) cost the square of its size.
  for (int32_t i = 0; i < walk.mPending.GetCount(); ++i) {
    ZnxObject* next = walk.mPending[i];
    if (!next->GetDocument()) next->JoinDocument(document);
  }
  sJoinWalk = outer;
}
