#pragma once
// A collection of objects: its objects are its sources. A document holds the content handler
// that loads and unloads the content of the objects it holds.

#include "sdk/object/znx_object.h"

class ZnxDocumentInfo;

// Loads and unloads the content of one object at a time.
class ZnxContentHandler {
 public:
  virtual ~ZnxContentHandler() = default;
  virtual bool UnloadContent(ZnxObject* object) = 0;
  virtual bool LoadContent(ZnxObject* object) = 0;
};

class ZnxDocument : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxDocument);

 public:
  ZnxContentHandler* GetContentHandler() const override { return mContentHandler; }
  // The handler is not owned; null detaches it.
  void SetContentHandler(ZnxContentHandler* handler) { mContentHandler = handler; }
  // Compacts every member, then the document's own lists.
  void Compact() override;
  // The document's information object; none is attached yet.
  ZnxDocumentInfo* GetDocumentInfo() const { return nullptr; }
  // True when the object is connected as a source of the root property.
  bool IsMember(ZnxObject* object) const { return GetRootProperty().IsConnectedSource(object); }
  int32_t GetMemberCount() const { return GetRootProperty().CountSources(); }
  ZnxObject* GetMember(int32_t index) const { return GetRootProperty().GetSource(index); }

 protected:
  ZnxDocument(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  ZnxContentHandler* mContentHandler = nullptr;
};
