#pragma once
// The events a native read sends: before and after a document is read, and for every
// referenced document the References section names.

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_event.h"

class ZnxDocument;

class ZnxEventPreImport : public ZnxEvent<ZnxEventPreImport> {
 public:
  static constexpr const char* kTypeName = "ZnxEventPreImport";
  explicit ZnxEventPreImport(ZnxDocument* document) : mDocument(document) {}
  ZnxDocument* mDocument;
};

class ZnxEventPostImport : public ZnxEvent<ZnxEventPostImport> {
 public:
  static constexpr const char* kTypeName = "ZnxEventPostImport";
  explicit ZnxEventPostImport(ZnxDocument* document) : mDocument(document) {}
  ZnxDocument* mDocument;
};

class ZnxEventReferencedDocument : public ZnxEvent<ZnxEventReferencedDocument> {
 public:
  static constexpr const char* kTypeName = "ZnxEventReferencedDocument";
  ZnxString mDocumentName;  // last element of the document path
  ZnxString mObjectType;
  ZnxString mParentPath;    // the parent documents joined by "::"; empty at the top
  ZnxString mFilePathUrl;
};
