/*
 * A document is a collection that owns a document information record and a list of take infos, and
 * tracks root members through its SourceObject property. It creates and finds animation stacks by
 * name, loads or releases its members' content when a content handler is set, and reports page
 * references between documents. DocumentTree, a breadth-first walk over nested documents, is
 * shared by the connect check, the reference queries, SetDocument and JoinDocument. Those three
 * refuse any nesting that would form a loop. The path walks stop at a repeated document or after
 * kMaxNesting steps.
 */
#include "sdk/scene/znx_document.h"

#include <cstring>
#include <new>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxDocument)

namespace {

// Nesting read from files is bounded: no walk goes deeper than this.
constexpr int32_t kMaxNesting = 4096;

// Null items are ignored. Duplicates are found by a linear scan, so building a list of n items
// costs up to n² comparisons.
template <typename T>
void AddUnique(ZnxArray<T*>& list, T* item) {
  if (!item) return;
  for (T* known : list) {
    if (known == item) return;
  }
  list.Add(item);
}

template <typename T, typename U>
bool Contains(const ZnxArray<T>& list, const U* item) {
  for (const T& known : list) {
    if (known == item) return true;
  }
  return false;
}

// The document and every document nested in it, each once, outermost first.
ZnxArray<const ZnxDocument*> DocumentTree(const ZnxDocument* top) {
  ZnxArray<const ZnxDocument*> documents;
  if (!top) return documents;
  documents.Add(top);
  // The count is read again on each pass, so documents appended during the walk are walked too.
  // Contains stops loops: if A holds B and B holds A, the result is [A, B].
  for (int32_t i = 0; i < documents.GetCount(); ++i) {
    const ZnxDocument* document = documents[i];
    const int32_t count = document->GetMemberCount();
    for (int32_t m = 0; m < count; ++m) {
      const ZnxDocument* inner = ZnxObjectCast<ZnxDocument>(document->GetMember(m));
      if (inner && !Contains(documents, inner)) documents.Add(inner);
    }
  }
  return documents;
}

}  // namespace

// Only the take infos are freed here; the information record is released in Destruct.
ZnxDocument::~ZnxDocument() { DestroyTakeInfos(); }

// ---- construction and destruction ----------------------------------------------------------

void ZnxDocument::ConstructProperties(bool force) {
  ZnxCollection::ConstructProperties(force);
  SourceObject = ZnxConstructProperty(this, ZnxObjectDT, "SourceObject", {}, force);
  if (force) SourceObject.DisconnectAllSources();
  const ZnxString empty;
  ActiveAnimStackName =
      ZnxConstructProperty(this, ZnxWqStringDT, "ActiveAnimStackName", {&empty, 18}, force);
}

void ZnxDocument::Construct(const ZnxObject* source) {
  ZnxCollection::Construct(source);
  // A new document has no content handler until one is copied in.
  mContentHandler = nullptr;
  if (ZnxManager* manager = GetManager()) {
    mDocumentInfo = ZnxDocumentInfo::Create(manager, "");
    // Only the document destroys its information record.
    if (mDocumentInfo) manager->UnregisterObject(mDocumentInfo);
  }
  const ZnxDocument* other = ZnxObjectCast<ZnxDocument>(source);
  // The record and its thumbnail are copied only when both documents have a record.
  if (mDocumentInfo && other && other->mDocumentInfo) {
    mDocumentInfo->Copy(*other->mDocumentInfo);
    mDocumentInfo->SetSceneThumbnail(other->mDocumentInfo->GetSceneThumbnail());
  }
}

// Take infos are allocated with ZnxNew, and DeleteAndClear frees them.
void ZnxDocument::DestroyTakeInfos() { mTakeInfos.DeleteAndClear(); }

void ZnxDocument::DestroyDocumentInfo() {
  // The pointer is reset afterwards, so calling this again does nothing.
  if (mDocumentInfo) ZnxObject::Destroy(mDocumentInfo, false);
  mDocumentInfo = nullptr;
}

void ZnxDocument::Destruct(bool recursive) {
  DestroyTakeInfos();
  DestroyDocumentInfo();
  ZnxCollection::Destruct(recursive);
}

ZnxObject& ZnxDocument::Copy(const ZnxObject& source) {
  // A source of another class leaves this document unchanged.
  if (!HasSameClassAs(&source)) return *this;
  const ZnxDocument& other = static_cast<const ZnxDocument&>(source);
  ZnxCollection::Copy(source);
  mContentHandler = other.mContentHandler;
  const ZnxString active = other.ActiveAnimStackName.GetString();
  ActiveAnimStackName.Set(&active, 18, true);
  // Copies of the source's take infos are appended to the ones already held; none of the existing
  // ones are removed.
  for (const ZnxTakeInfo* take : other.mTakeInfos) {
    if (take) mTakeInfos.Add(ZnxNew<ZnxTakeInfo>(*take));
  }
  // The record is cleared first, so it stays empty when the source has none.
  if (mDocumentInfo) {
    mDocumentInfo->Clear();
    if (other.mDocumentInfo) mDocumentInfo->Copy(*other.mDocumentInfo);
  }
  return *this;
}

void ZnxDocument::Compact() {
  const int32_t count = GetMemberCount();
  for (int32_t i = 0; i < count; ++i) {
    if (ZnxObject* member = GetMember(i)) member->Compact();
  }
  mTakeInfos.Resize(mTakeInfos.GetCount());
}

bool ZnxDocument::Clear() {
  // After Clear the document has no information record left.
  DestroyDocumentInfo();
  return ZnxCollection::Clear();
}

void ZnxDocument::SetDocumentInfo(ZnxDocumentInfo* info) {
  // Setting the current record again returns early, so it is not destroyed; any other record is
  // destroyed before the new one is taken.
  if (info == mDocumentInfo) return;
  DestroyDocumentInfo();
  mDocumentInfo = info;
}

bool ZnxDocument::ConnectNotify(const ZnxConnectEvent& event) {
  if (event.mKind == ZnxConnectEvent::eConnectRequest &&
      event.mDirection == ZnxConnectEvent::eAskedOfDestination && event.mDestination &&
      event.mSource && *event.mDestination == GetRootProperty()) {
    ZnxObject* candidate = event.mSource->GetOwner();
    // An object that is already a member cannot connect a second time.
    if (candidate && IsMember(candidate)) return false;
    // A document that holds this one, however deep, cannot become its member: nesting never
    // forms a loop.
    if (const ZnxDocument* inner = ZnxObjectCast<ZnxDocument>(candidate)) {
      for (const ZnxDocument* nested : DocumentTree(inner)) {
        if (nested == this) return false;
      }
    }
  }
  return ZnxCollection::ConnectNotify(event);
}

// ---- root members --------------------------------------------------------------------------

bool ZnxDocument::IsRootMember(ZnxObject* object) const {
  // A null object is never a root member.
  return object && SourceObject.IsConnectedSource(object);
}

int32_t ZnxDocument::GetRootMemberCount(ZnxObjectFilter* filter) const {
  // With no filter every source of SourceObject is counted.
  return filter ? SourceObject.CountSourcesMatching(filter) : SourceObject.CountSources();
}

ZnxObject* ZnxDocument::GetRootMember(ZnxObjectFilter* filter, int32_t index) const {
  return filter ? SourceObject.GetSourceMatching(filter, index) : SourceObject.GetSource(index);
}

// ---- content -------------------------------------------------------------------------------

int32_t ZnxDocument::ForEachMemberContent(ZnxStatus* status, bool load) {
  const int32_t count = GetMemberCount();
  // An empty document returns 0 without touching the status.
  if (count == 0) return 0;
  if (status) status->Clear();
  // Without a content handler nothing is loaded or released, and the status gets code 1.
  if (!mContentHandler) {
    if (status) {
      status->SetCodeFormatted(1, "There is no Off-load peripheral associated to the Document");
    }
    return 0;
  }
  int32_t done = 0;
  for (int32_t i = 0; i < count; ++i) {
    ZnxObject* member = GetMember(i);
    if (!member) continue;
    // A result of 1 counts as done. A result of 0 sets the failure text but the loop goes on. Any
    // other value does neither, so the return value is the number of successes.
    const int32_t result = load ? member->LoadContent() : member->ReleaseContent();
    if (result == 1) {
      ++done;
    } else if (result == 0 && status) {
      status->SetCodeFormatted(1, "Failed to off-load one or more objects");
    }
  }
  return done;
}

int32_t ZnxDocument::UnloadContent(ZnxStatus* status) {
  return ForEachMemberContent(status, false);
}

int32_t ZnxDocument::LoadContent(ZnxStatus* status) { return ForEachMemberContent(status, true); }

// ---- animation stacks and takes ------------------------------------------------------------

namespace {

ZnxAnimStack* FindStack(const ZnxDocument* document, const char* name) {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  // A null name is searched as the empty string.
  return static_cast<ZnxAnimStack*>(
      document->GetRootProperty().FindSourceByNameMatching(filter.Get(), name ? name : "", 0));
}

}  // namespace

bool ZnxDocument::CreateAnimStack(const char* name, ZnxStatus* status) {
  if (status) status->Clear();
  const char* text = name ? name : "";
  // A name already in use is refused, so stack names stay unique within the document.
  if (FindStack(this, text)) {
    if (status) status->SetCodeFormatted(1, "An AnimStack with this name already exists: %s", text);
    return false;
  }
  ZnxAnimStack* stack = ZnxAnimStack::Create(this, text);
  // The layer is created only when the stack exists; if the layer fails, the stack is destroyed
  // again.
  ZnxAnimLayer* layer = stack ? ZnxAnimLayer::Create(this, "Layer0") : nullptr;
  if (!stack || !layer) {
    if (stack) ZnxObject::Destroy(stack);
    if (status) status->SetCodeFormatted(1, "Unable to create the the animation stack: %s", text);
    return false;
  }
  // Each new stack starts with one layer named "Layer0".
  stack->AddMember(layer);
  return true;
}

bool ZnxDocument::DestroyAnimStack(const char* name) {
  ZnxAnimStack* stack = FindStack(this, name);
  if (!stack) return false;
  ZnxObject::Destroy(stack, false);
  return true;
}

void ZnxDocument::FillAnimStackNameArray(ZnxArray<ZnxString*>& names) const {
  names.Clear();
  // One new string per stack, allocated with ZnxNew; the caller frees them, as AddNode does with
  // DeleteAndClear.
  const int32_t count = GetSourceObjectCount<ZnxAnimStack>();
  for (int32_t i = 0; i < count; ++i) {
    names.Add(ZnxNew<ZnxString>(GetSourceObject<ZnxAnimStack>(i)->GetName()));
  }
}

bool ZnxDocument::SetTakeInfo(const ZnxTakeInfo& takeInfo) {
  ZnxArray<ZnxString*> names;
  FillAnimStackNameArray(names);
  bool known = false;
  for (const ZnxString* name : names) {
    if (*name == takeInfo.mName) known = true;
  }
  names.Clear();
  // A take info is stored only under the name of an existing stack.
  if (!known) return false;
  ZnxTakeInfo* stored = GetTakeInfo(takeInfo.mName.Buffer());
  if (stored) {
    // The copy is skipped when the caller passes the stored record itself.
    if (stored != &takeInfo) *stored = takeInfo;
  } else {
    stored = ZnxNew<ZnxTakeInfo>(takeInfo);
    mTakeInfos.Add(stored);
  }
  // The matching stack is reset from the stored record, not from the caller's argument.
  if (ZnxAnimStack* stack = FindStack(this, stored->mName.Buffer())) stack->Reset(stored);
  return true;
}

ZnxTakeInfo* ZnxDocument::GetTakeInfo(const char* name) const {
  if (!name) return nullptr;
  for (ZnxTakeInfo* take : mTakeInfos) {
    // The first entry whose name matches exactly is returned; null entries are skipped.
    if (take && std::strcmp(take->mName.Buffer(), name) == 0) return take;
  }
  return nullptr;
}

// ---- references between documents ----------------------------------------------------------

int32_t ZnxDocument::GetReferencingDocuments(ZnxArray<ZnxDocument*>& documents) const {
  documents.Clear();
  // For this document and every nested one, the documents of its members' page heirs are gathered,
  // along with the documents of its own page heirs.
  for (const ZnxDocument* document : DocumentTree(this)) {
    const int32_t count = document->GetMemberCount();
    for (int32_t m = 0; m < count; ++m) {
      const ZnxObject* member = document->GetMember(m);
      const int32_t heirs = member ? member->CountPageHeirs() : 0;
      for (int32_t h = 0; h < heirs; ++h) {
        AddUnique(documents, member->GetPageHeir(h)->GetDocument());
      }
    }
    for (int32_t h = 0; h < document->CountPageHeirs(); ++h) {
      ZnxDocument* holder = document->GetPageHeir(h)->GetDocument();
      // A document that heirs its own page is not listed as referencing it.
      if (holder != document) AddUnique(documents, holder);
    }
  }
  return documents.GetCount();
}

int32_t ZnxDocument::GetReferencingObjects(const ZnxDocument* document,
                                           ZnxArray<ZnxObject*>& objects) const {
  objects.Clear();
  // This walks the tree of the given document, not this one, and collects members there whose page
  // source belongs to this document.
  for (const ZnxDocument* visited : DocumentTree(document)) {
    const int32_t count = visited->GetMemberCount();
    for (int32_t m = 0; m < count; ++m) {
      ZnxObject* member = visited->GetMember(m);
      ZnxObject* reference = member ? member->GetPageSource() : nullptr;
      if (reference && reference->GetDocument() == this) AddUnique(objects, member);
    }
  }
  for (int32_t h = 0; h < CountPageHeirs(); ++h) {
    ZnxObject* heir = GetPageHeir(h);
    // Page heirs of this document that live in the given document are added too.
    if (heir && heir->GetDocument() == document) AddUnique(objects, heir);
  }
  return objects.GetCount();
}

int32_t ZnxDocument::GetReferencedDocuments(ZnxArray<ZnxDocument*>& documents) const {
  documents.Clear();
  for (const ZnxDocument* document : DocumentTree(this)) {
    const int32_t count = document->GetMemberCount();
    for (int32_t m = 0; m < count; ++m) {
      const ZnxObject* member = document->GetMember(m);
      const ZnxObject* reference = member ? member->GetPageSource() : nullptr;
      // AddUnique drops a null document, so sources outside any document add nothing.
      if (reference) AddUnique(documents, reference->GetDocument());
    }
    if (const ZnxObject* reference = document->GetPageSource()) {
      AddUnique(documents, reference->GetDocument());
    }
  }
  return documents.GetCount();
}

int32_t ZnxDocument::GetReferencedObjects(const ZnxDocument* document,
                                          ZnxArray<ZnxObject*>& objects) const {
  objects.Clear();
  for (const ZnxDocument* visited : DocumentTree(this)) {
    const int32_t count = visited->GetMemberCount();
    for (int32_t m = 0; m < count; ++m) {
      const ZnxObject* member = visited->GetMember(m);
      ZnxObject* reference = member ? member->GetPageSource() : nullptr;
      // The referenced object is collected, not the member that refers to it.
      if (reference && reference->GetDocument() == document) AddUnique(objects, reference);
    }
    ZnxObject* own = visited->GetPageSource();
    if (own && own->GetDocument() == document) AddUnique(objects, own);
  }
  return objects.GetCount();
}

// ---- paths ---------------------------------------------------------------------------------

void ZnxDocument::GetDocumentPath(ZnxObject* object, ZnxArray<ZnxObject*>& path, bool clear) {
  // With clear the path restarts with object; otherwise object is put in front of the existing
  // path. A null object is recorded before returning.
  if (clear) {
    path.Clear();
    path.Add(object);
  } else {
    path.InsertAt(0, object);
  }
  if (!object) return;
  // Documents from files may nest in a loop: stop at a document already on the path.
  ZnxObject* last = object;
  // Documents are prepended while walking outward, so the path ends outermost first. Object O in
  // document D in document E gives [E, D, O].
  for (int32_t depth = 0; depth < kMaxNesting; ++depth) {
    ZnxDocument* document = last->GetDocument();
    if (!document || Contains(path, static_cast<ZnxObject*>(document))) break;
    path.InsertAt(0, document);
    last = document;
  }
}

ZnxString ZnxDocument::GetPathName(const ZnxObject* object) {
  if (!object) return ZnxString();
  ZnxArray<const ZnxObject*> chain;
  chain.Add(object);
  // The chain is built innermost first and reversed when joined below.
  for (int32_t depth = 0; depth < kMaxNesting; ++depth) {
    const ZnxDocument* document = chain[chain.GetCount() - 1]->GetDocument();
    if (!document || Contains(chain, static_cast<const ZnxObject*>(document))) break;
    chain.Add(document);
  }
  ZnxString path;
  // Names without namespace are joined outermost first with "::", e.g. "E::D::O".
  for (int32_t i = chain.GetCount() - 1; i >= 0; --i) {
    if (!path.IsEmpty()) path += "::";
    path += chain[i]->GetNameWithoutNameSpace();
  }
  return path;
}

// ---- nesting -------------------------------------------------------------------------------

bool ZnxDocument::SetDocument(ZnxDocument* document) {
  if (document) {
    // Nesting a document in itself or in one of its own sub-documents would make every path
    // walk loop.
    for (const ZnxDocument* inner : DocumentTree(this)) {
      if (inner == document) return false;
    }
  }
  ZnxDocument* current = GetDocument();
  if (current && current != document) {
    // The document leaves its current parent before it joins the new one.
    GetRootProperty().DisconnectDestination(current);
  }
  // A null document only detaches; the result is true when there was a parent to leave.
  if (!document) return current != nullptr;
  // An existing connection counts as success and is not made again.
  if (document->GetRootProperty().IsConnectedSource(this)) return true;
  return document->GetRootProperty().ConnectSource(this);
}

void ZnxDocument::JoinDocument(ZnxDocument* document) {
  // A null document, this document itself or one of its own nested documents is ignored without
  // any report.
  if (!document || document == this) return;
  for (const ZnxDocument* inner : DocumentTree(this)) {
    if (inner == document) return;
  }
  ZnxCollection::JoinDocument(document);
}
