/*
 * Holds reference records and answers whether a document path is already used by an external
 * reference. The list owns its records: Clear deletes each one and empties the array.
 */
#include "sdk/io/native/znx_native_reference.h"

#include "sdk/foundation/znx_alloc.h"

void ZnxNativeReferenceList::Clear() {
  for (ZnxNativeReference* reference : mReferences) ZnxDelete(reference);
  mReferences.Resize(0);
}

bool ZnxNativeReferenceList::HasExternalDocument(const char* documentPath) const {
  // A null path is compared as an empty string, and null entries are skipped.
  const ZnxString path(documentPath ? documentPath : "");
  for (const ZnxNativeReference* reference : mReferences) {
    if (reference && reference->mExternal && reference->mDocumentPath == path) return true;
  }
  return false;
}

bool ZnxNativeReferenceList::IsDocumentPathFree(const ZnxString& documentPath,
                                                const ZnxString& documentName) const {
  // "lib" and "doc" become "lib::doc"; an empty path leaves just the name.
  ZnxString qualified(documentPath);
  if (!qualified.IsEmpty()) qualified += "::";
  qualified += documentName;
  return !HasExternalDocument(qualified.CStr());
}
