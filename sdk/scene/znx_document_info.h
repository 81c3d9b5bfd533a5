#pragma once
// What a document is as a file: where it came from, which application created it and which
// saved it last and when, its descriptive texts and its thumbnail picture.

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"

class ZnxThumbnail;

class ZnxDocumentInfo : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxDocumentInfo);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;

  // The first source of "SceneThumbnail" when it is a thumbnail, else null.
  ZnxThumbnail* GetSceneThumbnail() const;
  // Null disconnects the current one; nothing changes when the owner refuses the set.
  void SetSceneThumbnail(ZnxThumbnail* thumbnail);
  // Empties the texts, the thumbnail and the origin and last-saved records; the two document
  // addresses stay.
  void Clear();

  ZnxProperty DocumentUrl;
  ZnxProperty SrcDocumentUrl;
  ZnxProperty Original;
  ZnxProperty Original_ApplicationVendor;
  ZnxProperty Original_ApplicationName;
  ZnxProperty Original_ApplicationVersion;
  ZnxProperty Original_FileName;
  ZnxProperty Original_DateTime_GMT;
  ZnxProperty LastSaved;
  ZnxProperty LastSaved_ApplicationVendor;
  ZnxProperty LastSaved_ApplicationName;
  ZnxProperty LastSaved_ApplicationVersion;
  ZnxProperty LastSaved_DateTime_GMT;
  ZnxProperty EmbeddedUrl;

  ZnxString mTitle;
  ZnxString mSubject;
  ZnxString mAuthor;
  ZnxString mKeywords;
  ZnxString mRevision;
  ZnxString mComment;

  ZnxProperty SceneThumbnail;

 protected:
  ZnxDocumentInfo(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
