// The object's side of its document, answered through the lookup the scene layer fills.
#include "sdk/object/znx_object.h"

namespace {

const ZnxObjectDocumentLookup* sLookup = nullptr;

}  // namespace

void ZnxSetObjectDocumentLookup(const ZnxObjectDocumentLookup* lookup) { sLookup = lookup; }

ZnxContentHandler* ZnxObject::GetContentHandler() const {
  return sLookup ? sLookup->mContentHandler(this) : nullptr;
}

bool ZnxObject::ConnectNotify(const ZnxConnectEvent& event) {
  if (event.mDirection != ZnxConnectEvent::eAskedOfDestination || !event.mSource ||
      !event.mDestination || *event.mSource != mRootProperty ||
      event.mKind != ZnxConnectEvent::eConnected) {
    return true;
  }
  ZnxObject* owner = event.mDestination->GetOwner();
  if (owner && sLookup) sLookup->mConnected(this, owner);
  return true;
}

ZnxDocument* ZnxObject::GetDocument() const { return sLookup ? sLookup->mDocument(this) : nullptr; }

ZnxDocument* ZnxObject::GetOutermostDocument() const {
  return sLookup ? sLookup->mOutermostDocument(this) : nullptr;
}

ZnxScene* ZnxObject::GetScene() const { return sLookup ? sLookup->mScene(this) : nullptr; }

void ZnxObject::JoinDocument(ZnxDocument* document) {
  if (sLookup) sLookup->mJoinDocument(this, document);
}
