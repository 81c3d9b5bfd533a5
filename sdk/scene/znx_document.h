#pragma once
// A collection that stands for one file's worth of objects: its members are every object the
// file holds. It also keeps the file's information record, the take records readers collect
// for animation stacks, the name of the active stack, the content handler that unloads and
// reloads its members' bulky content, and a second set of connections, the root members.
// Documents nest, and objects of one may be instances of objects of another.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_content_handler.h"
#include "sdk/scene/znx_collection.h"

class ZnxDocumentInfo;
class ZnxStatus;
class ZnxTakeInfo;

class ZnxDocument : public ZnxCollection {
  ZNX_OBJECT_DECLARE(ZnxDocument);

 public:
  ~ZnxDocument() override;

  ZnxObject& Copy(const ZnxObject& source) override;
  // Compacts every member, then the document's own lists.
  void Compact() override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;
  ZnxContentHandler* GetContentHandler() const override { return mContentHandler; }
  // A document joins another through SetDocument, which refuses to nest it in itself.
  void JoinDocument(ZnxDocument* document) override;
  // Refuses to make an object a member twice.
  bool ConnectNotify(const ZnxConnectEvent& event) override;
  // Destroys the information record (none is made anew), then drops every member.
  bool Clear() override;
  // Before writing: every light gobo and shader description file that names a file gets a
  // video object for it (znx_scene_preparation.cpp).
  void CreateMissingVideos();
  virtual bool IsRootMember(ZnxObject* object) const;

  // The handler is not owned; null detaches it.
  void SetContentHandler(ZnxContentHandler* handler) { mContentHandler = handler; }
  // Each member's own unload (load); the number of members for which it was done now.
  int32_t UnloadContent(ZnxStatus* status = nullptr);
  int32_t LoadContent(ZnxStatus* status = nullptr);
  using ZnxObject::LoadContent;

  // Null after Clear.
  ZnxDocumentInfo* GetDocumentInfo() const { return mDocumentInfo; }
  // Destroys the current record; the document owns the new one.
  void SetDocumentInfo(ZnxDocumentInfo* info);

  int32_t GetRootMemberCount(ZnxObjectFilter* filter = nullptr) const;
  ZnxObject* GetRootMember(ZnxObjectFilter* filter, int32_t index) const;
  ZnxObject* GetRootMember(int32_t index) const { return GetRootMember(nullptr, index); }

  // A stack with a base layer "Layer0"; false with a message when the name is taken.
  bool CreateAnimStack(const char* name, ZnxStatus* status = nullptr);
  bool DestroyAnimStack(const char* name);
  void FillAnimStackNameArray(ZnxArray<ZnxString*>& names) const;
  // Stored only for an existing stack of the record's name, which is reset from it.
  bool SetTakeInfo(const ZnxTakeInfo& takeInfo);
  ZnxTakeInfo* GetTakeInfo(const char* name) const;
  int32_t GetTakeInfoCount() const { return mTakeInfos.GetCount(); }

  // Gives every file texture with a file name, relative file name or media name, and every
  // light with a gobo "FileName", the video that stands for its file when it has none yet:
  // a video of the document with that file, else a new one. New videos are appended to
  // created and each connection made to connections as (video, user) when given, so that a
  // caller can take them back. Existing videos are not changed. Returns the number of videos
  // made.
  int32_t SyncMediaObjects(ZnxArray<ZnxObject*>* created = nullptr, ZnxArray<ZnxObject*>* connections = nullptr);

  // Each empties the array, fills it without duplicates and returns the count.
  int32_t GetReferencingDocuments(ZnxArray<ZnxDocument*>& documents) const;
  int32_t GetReferencingObjects(const ZnxDocument* document,
                                ZnxArray<ZnxObject*>& objects) const;
  int32_t GetReferencedDocuments(ZnxArray<ZnxDocument*>& documents) const;
  int32_t GetReferencedObjects(const ZnxDocument* document, ZnxArray<ZnxObject*>& objects) const;

  // The documents holding the object, outermost first, then the object.
  static void GetDocumentPath(ZnxObject* object, ZnxArray<ZnxObject*>& path, bool clear = true);
  // "Outer::Inner::Name", the name without its name space.
  static ZnxString GetPathName(const ZnxObject* object);

  // Places this document in another one (null takes it out). Refused when the other one is
  // this document or lies inside it.
  bool SetDocument(ZnxDocument* document);

  ZnxProperty SourceObject;
  ZnxProperty ActiveAnimStackName;

 protected:
  ZnxDocument(ZnxManager* manager, const char* name) : ZnxCollection(manager, name) {}
  void DestroyTakeInfos();
  void DestroyDocumentInfo();

 private:
  int32_t ForEachMemberContent(ZnxStatus* status, bool load);

  ZnxArray<ZnxTakeInfo*> mTakeInfos;
  ZnxContentHandler* mContentHandler = nullptr;
  ZnxDocumentInfo* mDocumentInfo = nullptr;
};
