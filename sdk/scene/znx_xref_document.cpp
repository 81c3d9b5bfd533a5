/*
 * Reads a document's folders from its information object and registers the document as a
 * cross-reference project on one of them.
 */
#include "sdk/scene/znx_xref_document.h"

#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"

ZnxXRefDocumentFolders ZnxDocumentFolders(const ZnxDocument* document) {
  return ZnxXRefDocumentFolders::FromInformation(document ? document->GetDocumentInfo() : nullptr);
}

bool ZnxAddDocumentProject(ZnxXRefManager* xref, const ZnxDocument* document) {
  if (!xref || !document) return false;
  const ZnxXRefDocumentFolders folders = ZnxDocumentFolders(document);
  // The embedded folder wins; when it is empty the source media folder is used, and when both are
  // empty nothing is added.
  const ZnxString& url = folders.mEmbedded.IsEmpty() ? folders.mSourceMedia : folders.mEmbedded;
  if (url.IsEmpty()) return false;
  return xref->AddProject(document->GetName(), url.CStr());
}
