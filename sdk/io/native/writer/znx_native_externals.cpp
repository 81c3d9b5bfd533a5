// Collapsing of external references for a 7.x write: objects of other documents that the
// exported document refers to are moved, for the time of the write, into copies of their
// documents below a sub-document of the exported one, so that the file holds them; the
// restore moves everything back and destroys the copies.

#include <set>
#include <string>
#include <vector>

#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"

namespace {

// Documents nest as deep as files make them; walks up the chain stop after this many.
constexpr int32_t kExternalsMaxDepth = 4096;

// A name no source document of the exported one has, so that a user's own sub-document of
// that name is left alone and collapsing still works.
ZnxString ExternalsUniqueName(ZnxDocument* exported) {
  auto used = [exported](const std::string& name) {
    const int32_t count = exported->GetSourceObjectCount<ZnxDocument>();
    for (int32_t i = 0; i < count; ++i)
      if (name == exported->GetSourceObject<ZnxDocument>(i)->GetName()) return true;
    return false;
  };
  std::string name = "Externals";
  for (int32_t n = 1; used(name); ++n) name = "Externals" + std::to_string(n);
  return ZnxString(name.c_str());
}

}  // namespace

bool ZnxNativeWriterB::IsInsideExportedDocument(const ZnxObject* object) const {
  const ZnxDocument* exported = mCore->mDocument;
  if (!object || !exported) return false;
  if (object == exported) return true;
  const ZnxDocument* document = object->GetDocument();
  for (int32_t depth = 0; document && depth < kExternalsMaxDepth; ++depth) {
    if (document == exported) return true;
    document = document->GetDocument();
  }
  return false;
}

ZnxDocument* ZnxNativeWriterB::GetExternalCopy(ZnxDocument* external) {
  if (!external || !mCore->mExternals) return nullptr;
  // The chain of documents above the external one, outermost first, each copied once.
  std::vector<ZnxDocument*> chain;
  for (ZnxDocument* d = external; d && chain.size() < static_cast<size_t>(kExternalsMaxDepth); d = d->GetDocument()) {
    if (IsInsideExportedDocument(d)) break;
    chain.insert(chain.begin(), d);
  }
  ZnxDocument* parent = mCore->mExternals;
  for (ZnxDocument* original : chain) {
    auto found = mCore->mExternalCopies.find(original);
    if (found != mCore->mExternalCopies.end()) {
      parent = found->second;
      continue;
    }
    ZnxDocument* copy = ZnxDocument::Create(mManager, original->GetName());
    if (!copy) return nullptr;
    parent->AddMember(copy);
    mCore->mExternalCopies.emplace(original, copy);
    ZnxDocumentInfo* copyInfo = copy->GetDocumentInfo();
    ZnxDocumentInfo* exportedInfo = mCore->mDocument->GetDocumentInfo();
    if (copyInfo && exportedInfo) {
      for (ZnxProperty* url : {&copyInfo->SrcDocumentUrl, &copyInfo->DocumentUrl}) {
        const std::string name = std::string("Original_") + url->GetName();
        ZnxProperty original = ZnxProperty::Create(copyInfo, url->GetPropertyDataType(), name.c_str());
        if (original.IsValid()) original.CopyValue(*url);
      }
      copyInfo->SrcDocumentUrl.CopyValue(exportedInfo->SrcDocumentUrl);
      copyInfo->DocumentUrl.CopyValue(exportedInfo->DocumentUrl);
    }
    parent = copy;
  }
  return parent;
}

void ZnxNativeWriterB::MoveIntoDocument(ZnxObject* object, ZnxDocument* copy) {
  std::vector<ZnxObject*> pending{object};
  std::set<const ZnxObject*> seen;
  while (!pending.empty()) {
    ZnxObject* next = pending.back();
    pending.pop_back();
    // Documents are copied, never moved; objects of the exported document stay where they are.
    if (!next || !seen.insert(next).second || ZnxObjectCast<ZnxDocument>(next) || IsInsideExportedDocument(next))
      continue;
    ZnxDocument* from = next->GetDocument();
    if (from == copy) continue;
    mCore->mMovedObjects.emplace_back(next, from);
    if (from) next->GetRootProperty().DisconnectDestination(from);
    next->GetRootProperty().ConnectDestination(copy);
    if (ZnxObject* reference = next->GetPageSource()) pending.push_back(reference);
    for (int32_t i = 0; i < next->GetRootProperty().CountSources(); ++i) pending.push_back(next->GetRootProperty().GetSource(i));
    for (ZnxProperty p = next->GetFirstProperty(); p.IsValid(); p = next->GetNextProperty(p))
      for (int32_t i = 0; i < p.CountSources(); ++i) pending.push_back(p.GetSource(i));
  }
}

bool ZnxNativeWriterB::CollapseExternals(ZnxDocument* document) {
  if (!document || mCore->mExternals) return false;
  ZnxDocument* externals = ZnxDocument::Create(mManager, ExternalsUniqueName(document).CStr());
  if (!externals) return false;
  document->AddMember(externals);
  mCore->mExternals = externals;
  mCore->mDocument = document;
  // Each document once, iteratively: documents may refer to each other in loops.
  std::vector<ZnxDocument*> pending{document};
  std::set<const ZnxDocument*> visited;
  bool ok = true;
  while (ok && !pending.empty()) {
    ZnxDocument* current = pending.back();
    pending.pop_back();
    if (!visited.insert(current).second) continue;
    for (int32_t i = 0; ok && i < current->GetMemberCount(); ++i) {
      ZnxObject* member = current->GetMember(i);
      if (!member || member == externals) continue;
      ZnxObject* reference = member->GetPageSource();
      if (reference && !IsInsideExportedDocument(reference)) {
        ZnxDocument* copy = GetExternalCopy(reference->GetDocument());
        if (!copy) copy = reference->GetDocument() ? nullptr : externals;
        if (!copy) {
          ok = false;
          break;
        }
        MoveIntoDocument(reference, copy);
      }
      if (ZnxDocument* nested = ZnxObjectCast<ZnxDocument>(member)) pending.push_back(nested);
    }
  }
  // Implementations the moved objects use travel with them.
  std::vector<std::pair<ZnxObject*, ZnxDocument*>> moved = mCore->mMovedObjects;
  for (auto& [object, before] : moved) {
    std::vector<ZnxObject*> implementations;
    if (object->GetPreferredImplementation()) implementations.push_back(object->GetPreferredImplementation());
    for (int32_t i = 0; i < object->CountImplementations(); ++i) implementations.push_back(object->ImplementationAt(i));
    for (ZnxObject* implementation : implementations) {
      if (!implementation || IsInsideExportedDocument(implementation)) continue;
      ZnxDocument* home = implementation->GetDocument();
      ZnxDocument* copy = home ? GetExternalCopy(home) : externals;
      if (copy) MoveIntoDocument(implementation, copy);
    }
  }
  if (mCore->mMovedObjects.empty()) {
    ZnxObject::Destroy(externals, true);
    mCore->mExternals = nullptr;
    mCore->mExternalCopies.clear();
  }
  return ok;
}

bool ZnxNativeWriterB::RestoreExternals() {
  for (auto& [object, before] : mCore->mMovedObjects) {
    if (ZnxDocument* now = object->GetDocument()) object->GetRootProperty().DisconnectDestination(now);
    if (before) object->GetRootProperty().ConnectDestination(before);
  }
  mCore->mMovedObjects.clear();
  mCore->mExternalCopies.clear();
  if (mCore->mExternals) ZnxObject::Destroy(mCore->mExternals, true);
  mCore->mExternals = nullptr;
  return true;
}

ZnxNativeWriterBRestoreGuard::~ZnxNativeWriterBRestoreGuard() {
  if (mWriter && mActive) mWriter->RestoreExternals();
}
