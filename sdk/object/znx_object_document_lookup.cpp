// The object's side of its document, answered through the lookup the scene layer fills.
#include "sdk/object/znx_object.h"

namespace {

const ZnxObjectDocumentLookup* sDocumentLookup = nullptr;

}  // namespace

void ZnxSetObjectDocumentLookup(const ZnxObjectDocumentLookup* lookup) { sDocumentLookup = lookup; }

ZnxContentHandler* ZnxObject::GetContentHandler() const {
  return sDocumentLookup ? sDocumentLookup->mContentHandler(this) : nullptr;
}

bool ZnxObject::ConnectNotify(const ZnxConnectEvent& event) {
  if (event.mDirection != ZnxConnectEvent::eAskedOfDestination || !event.mSource ||
      !event.mDestination || *event.mSource != mRootProperty ||
      event.mKind != ZnxConnectEvent::eConnected) {
    return true;
  }
  ZnxObject* owner = event.mDestination->GetOwner();
  if (owner && sDocumentLookup) sDocumentLookup->mConnected(this, owner);
  return true;
}

ZnxDocument* ZnxObject::GetDocument() const { return sDocumentLookup ? sDocumentLookup->mDocument(this) : nullptr; }

ZnxDocument* ZnxObject::GetOutermostDocument() const {
  return sDocumentLookup ? sDocumentLookup->mOutermostDocument(this) : nullptr;
}

ZnxScene* ZnxObject::GetScene() const { return sDocumentLookup ? sDocumentLookup->mScene(this) : nullptr; }

void ZnxObject::JoinDocument(ZnxDocument* document) {
  if (sDocumentLookup) sDocumentLookup->mJoinDocument(this, document);
}
