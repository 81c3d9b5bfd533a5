// The object's side of its document: an object belongs to the document its root property
// connects to, and joining a document brings along every object connected to it. The object
// layer asks through the lookup this file fills.
#include "sdk/scene/znx_document_membership.h"

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Documents nested in documents come from files; a walk up the chain stops after this many.
constexpr int kMaxDocumentDepth = 4096;

// A join that is running: objects met on the way wait here instead of being joined
// recursively, so a long chain of sources cannot exhaust the call stack. The walk lives on the
// stack of the call that started it, so each thread keeps its own: two threads, each with a
// manager of its own, join documents at the same time.
struct JoinWalk {
  ZnxDocument* mDocument = nullptr;
  ZnxArray<ZnxObject*> mPending;
};
thread_local JoinWalk* sJoinWalk = nullptr;

ZnxDocument* DocumentOf(const ZnxObject* object) { return object->GetDestinationObject<ZnxDocument>(0); }

ZnxScene* SceneOf(const ZnxObject* object) { return object->GetDestinationObject<ZnxScene>(0); }

ZnxContentHandler* ContentHandlerOf(const ZnxObject* object) {
  ZnxDocument* document = DocumentOf(object);
  return document ? document->GetContentHandler() : nullptr;
}

ZnxDocument* OutermostDocumentOf(const ZnxObject* object) {
  ZnxDocument* document = DocumentOf(object);
  if (!document) return ZnxObjectCast<ZnxDocument>(const_cast<ZnxObject*>(object));
  // Iterative and bounded: a cycle of documents read from a file stops the walk.
  for (int depth = 0; depth < kMaxDocumentDepth; ++depth) {
    ZnxDocument* outer = DocumentOf(document);
    if (!outer || outer == document) break;
    document = outer;
  }
  return document;
}

void JoinOne(ZnxObject* object, ZnxDocument* document) {
  ZnxProperty& root = object->GetRootProperty();
  if (!root.IsConnectedDestination(document)) root.ConnectDestination(document);
  auto queue = [&](ZnxObject* source) {
    if (source && source != document && !DocumentOf(source)) sJoinWalk->mPending.Add(source);
  };
  for (int32_t i = 0; i < root.CountSources(); ++i) queue(root.GetSource(i));
  // Only a property with a connection record of this object's own has sources; walking all of
  // them cost more than the rest of creating a node.
  for (ZnxProperty p = root.FirstLinkedInSubtree(); p.IsValid(); p = root.NextLinkedInSubtree(p)) {
    for (int32_t i = 0; i < p.CountSources(); ++i) queue(p.GetSource(i));
  }
}

void JoinDocumentOf(ZnxObject* object, ZnxDocument* document) {
  ZnxDocument* current = DocumentOf(object);
  if (!document) {
    if (current) object->GetRootProperty().DisconnectDestination(current);
    return;
  }
  // An object already in another document is not moved.
  if (current && current != document) return;
  if (sJoinWalk && sJoinWalk->mDocument == document) {
    JoinOne(object, document);
    return;
  }
  JoinWalk walk;
  walk.mDocument = document;
  JoinWalk* outer = sJoinWalk;
  sJoinWalk = &walk;
  JoinOne(object, document);
  // The queue only grows while it is walked: taking from its front one at a time made a large
  // tree of new objects (a drawing's block inserts) cost the square of its size.
  for (int32_t i = 0; i < walk.mPending.GetCount(); ++i) {
    ZnxObject* next = walk.mPending[i];
    if (!DocumentOf(next)) next->JoinDocument(document);
  }
  sJoinWalk = outer;
}

void Connected(ZnxObject* object, ZnxObject* destination) {
  if (ZnxDocument* document = ZnxObjectCast<ZnxDocument>(destination)) {
    object->JoinDocument(document);
  } else if (ZnxDocument* document = DocumentOf(destination)) {
    object->JoinDocument(document);
  }
}

const ZnxObjectDocumentLookup kDocumentLookup = {&DocumentOf,       &SceneOf,       &OutermostDocumentOf,
                                         &ContentHandlerOf, &JoinDocumentOf, &Connected};

}  // namespace

void ZnxInstallDocumentMembership() { ZnxSetObjectDocumentLookup(&kDocumentLookup); }
