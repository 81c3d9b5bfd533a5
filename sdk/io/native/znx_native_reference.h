#pragma once
// The reader's list of the "References" section: one record per "Reference", naming the
// object it stands for in this document or, when external, in another document.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"

class ZnxObject;

struct ZnxNativeReference {
  int32_t mExternal = 0;
  ZnxString mReferenceName;
  ZnxString mObjectName;
  ZnxString mDocumentName;
  ZnxString mRootDocument;  // the first element of the document path
  ZnxString mDocumentPath;  // the "::"-joined chain of document names
  ZnxObject* mObject = nullptr;  // resolved object, not owned
  int64_t mObjectId = 0;
};

class ZnxNativeReferenceList {
 public:
  ZnxNativeReferenceList() = default;
  ~ZnxNativeReferenceList() { Clear(); }
  ZnxNativeReferenceList(const ZnxNativeReferenceList&) = delete;
  ZnxNativeReferenceList& operator=(const ZnxNativeReferenceList&) = delete;

  // Takes ownership of the record.
  void Add(ZnxNativeReference* reference) { mReferences.Add(reference); }
  int32_t GetCount() const { return mReferences.GetCount(); }
  ZnxNativeReference* GetAt(int32_t index) const { return mReferences.GetAt(index); }
  // Destroys every record and frees the storage.
  void Clear();

  // Whether an external reference has this document path.
  bool HasExternalDocument(const char* documentPath) const;
  // True when no external reference points at the document's qualified name: its document
  // path, "::" when that path is not empty, then its name.
  bool IsDocumentPathFree(const ZnxString& documentPath, const ZnxString& documentName) const;

 private:
  ZnxArray<ZnxNativeReference*> mReferences;
};
