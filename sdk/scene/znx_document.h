#pragma once
// A collection of objects: its objects are its sources. A document holds the content handler
// that loads and unloads the content of the objects it holds.

#include "sdk/scene/znx_collection.h"

class ZnxDocumentInfo;

// Loads and unloads the content of one object at a time.
class ZnxContentHandler {
 public:
  virtual ~ZnxContentHandler() = default;
  virtual bool UnloadContent(ZnxObject* object) = 0;
  virtual bool LoadContent(ZnxObject* object) = 0;
};

class ZnxDocument : public ZnxCollection {
  ZNX_OBJECT_DECLARE(ZnxDocument);

 public:
  ZnxContentHandler* GetContentHandler() const override { return mContentHandler; }
  // The handler is not owned; null detaches it.
  void SetContentHandler(ZnxContentHandler* handler) { mContentHandler = handler; }
  // Compacts every member, then the document's own lists.
  void Compact() override;
  // The document's information object; none is attached yet.
  ZnxDocumentInfo* GetDocumentInfo() const { return nullptr; }

 protected:
  ZnxDocument(ZnxManager* manager, const char* name) : ZnxCollection(manager, name) {}

 private:
  ZnxContentHandler* mContentHandler = nullptr;
};
