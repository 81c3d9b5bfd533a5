// The object's side of its document, answered through the lookup the scene layer fills.
#include <atomic>

#include "sdk/object/znx_object.h"

namespace {

// Every ZnxManager::Create installs the same table, also while other threads use theirs.
std::atomic<const ZnxObjectDocumentLookup*> sDocumentLookup{nullptr};

// Acquire pairs with the release store below, so a thread that reads a non-null table also sees
// its filled-in function pointers. The pointer stays null until the first install, and every
// member below then answers null or does nothing.
const ZnxObjectDocumentLookup* DocumentLookup() { return sDocumentLookup.load(std::memory_order_acquire); }

}  // namespace

void ZnxSetObjectDocumentLookup(const ZnxObjectDocumentLookup* lookup) {
  sDocumentLookup.store(lookup, std::memory_order_release);
}

ZnxContentHandler* ZnxObject::GetContentHandler() const {
  const ZnxObjectDocumentLookup* lookup = DocumentLookup();
  return lookup ? lookup->mContentHandler(this) : nullptr;
}

// Only a connected event, asked of the destination, with this object's root property as the
// source, reaches the lookup. Every event, passed on or not, returns true, so no connection is
// refused here.
bool ZnxObject::ConnectNotify(const ZnxConnectEvent& event) {
  if (event.mDirection != ZnxConnectEvent::eAskedOfDestination || !event.mSource ||
      !event.mDestination || *event.mSource != mRootProperty ||
      event.mKind != ZnxConnectEvent::eConnected) {
    return true;
  }
  ZnxObject* owner = event.mDestination->GetOwner();
  const ZnxObjectDocumentLookup* lookup = DocumentLookup();
  // Without a scene-layer lookup, or when the destination property has no owning object, the
  // object joins no document.
  if (owner && lookup) lookup->mConnected(this, owner);
  return true;
}

ZnxDocument* ZnxObject::GetDocument() const {
  const ZnxObjectDocumentLookup* lookup = DocumentLookup();
  return lookup ? lookup->mDocument(this) : nullptr;
}

ZnxDocument* ZnxObject::GetOutermostDocument() const {
  const ZnxObjectDocumentLookup* lookup = DocumentLookup();
  return lookup ? lookup->mOutermostDocument(this) : nullptr;
}

ZnxScene* ZnxObject::GetScene() const {
  const ZnxObjectDocumentLookup* lookup = DocumentLookup();
  return lookup ? lookup->mScene(this) : nullptr;
}

// Without an installed lookup this does nothing, and the object keeps having no document.
void ZnxObject::JoinDocument(ZnxDocument* document) {
  if (const ZnxObjectDocumentLookup* lookup = DocumentLookup()) lookup->mJoinDocument(this, document);
}
