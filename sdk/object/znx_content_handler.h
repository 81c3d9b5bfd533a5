#pragma once
// What a document hands its members for their bulky content: it unloads and reloads the
// content of one object at a time.

class ZnxObject;

class ZnxContentHandler {
 public:
  virtual ~ZnxContentHandler() = default;
  virtual bool UnloadContent(ZnxObject* object) = 0;
  virtual bool LoadContent(ZnxObject* object) = 0;
};
