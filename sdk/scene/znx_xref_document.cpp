// The cross-reference manager's view of a document: its folders come from its information
// object, and a document with media can stand as a project of its own.
#include "sdk/object/znx_xref_manager.h"

#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"

ZnxXRefDocumentFolders ZnxXRefDocumentFolders::FromDocument(const ZnxDocument* document) {
  return FromInformation(document ? document->GetDocumentInfo() : nullptr);
}

bool ZnxXRefManager::AddProject(const ZnxDocument* document) {
  if (!document) return false;
  const ZnxXRefDocumentFolders folders = ZnxXRefDocumentFolders::FromDocument(document);
  const ZnxString& url = folders.mEmbedded.IsEmpty() ? folders.mSourceMedia : folders.mEmbedded;
  if (url.IsEmpty()) return false;
  return AddProject(document->GetName(), url.CStr());
}
