/*
 * Builds and keeps a document's information record. ConstructProperties makes the two address
 * properties, then the Original and LastSaved groups with their application, version and date
 * children (Original also has a file name), the embedded address and the thumbnail property. The
 * thumbnail is not stored as a value: it is the first source connection of SceneThumbnail, which
 * GetSceneThumbnail reads and SetSceneThumbnail replaces. Clear puts the texts, the thumbnail and
 * both groups back to their defaults. Destruct runs Clear before the base teardown, and Copy adds
 * the six text fields to what the base copy brings.
 */
#include "sdk/scene/znx_document_info.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_thumbnail.h"

ZNX_OBJECT_IMPLEMENT(ZnxDocumentInfo)

void ZnxDocumentInfo::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const ZnxString empty;
  const ZnxDateTime zero;
  // One default serves every text property and one serves both dates. Clear writes the same
  // value-and-code pairs back, so a cleared record matches a fresh one.
  const ZnxPropertyDefault text{&empty, 18};
  const ZnxPropertyDefault date{&zero, 23};
  DocumentUrl = ZnxConstructProperty(this, ZnxUrlDT, "DocumentUrl", text, force);
  SrcDocumentUrl = ZnxConstructProperty(this, ZnxUrlDT, "SrcDocumentUrl", text, force);
  // The group has no value of its own; its children hang under it through
  // ZnxConstructPropertyUnder.
  Original = ZnxConstructProperty(this, ZnxCompoundDT, "Original", {}, force);
  Original_ApplicationVendor =
      ZnxConstructPropertyUnder(Original, ZnxWqStringDT, "ApplicationVendor", text, force);
  Original_ApplicationName =
      ZnxConstructPropertyUnder(Original, ZnxWqStringDT, "ApplicationName", text, force);
  Original_ApplicationVersion =
      ZnxConstructPropertyUnder(Original, ZnxWqStringDT, "ApplicationVersion", text, force);
  Original_DateTime_GMT =
      ZnxConstructPropertyUnder(Original, ZnxDateTimeDT, "DateTime_GMT", date, force);
  Original_FileName = ZnxConstructPropertyUnder(Original, ZnxWqStringDT, "FileName", text, force);
  LastSaved = ZnxConstructProperty(this, ZnxCompoundDT, "LastSaved", {}, force);
  LastSaved_ApplicationVendor =
      ZnxConstructPropertyUnder(LastSaved, ZnxWqStringDT, "ApplicationVendor", text, force);
  LastSaved_ApplicationName =
      ZnxConstructPropertyUnder(LastSaved, ZnxWqStringDT, "ApplicationName", text, force);
  LastSaved_ApplicationVersion =
      ZnxConstructPropertyUnder(LastSaved, ZnxWqStringDT, "ApplicationVersion", text, force);
  LastSaved_DateTime_GMT =
      ZnxConstructPropertyUnder(LastSaved, ZnxDateTimeDT, "DateTime_GMT", date, force);
  // The name stored in the file is "DocumentEmbeddedUrl", which differs from the member name.
  EmbeddedUrl = ZnxConstructProperty(this, ZnxUrlDT, "DocumentEmbeddedUrl", text, force);
  // This property is given no default; the thumbnail reaches it as a connection.
  SceneThumbnail = ZnxConstructProperty(this, ZnxObjectDT, "SceneThumbnail", {}, force);
}

ZnxThumbnail* ZnxDocumentInfo::GetSceneThumbnail() const {
  SceneThumbnail.NotifyGetRequest();
  // If source 0 is some other kind of object, the cast yields null, as the test with a node
  // connected here expects.
  return ZnxObjectCast<ZnxThumbnail>(SceneThumbnail.GetSource(0));
}

void ZnxDocumentInfo::SetSceneThumbnail(ZnxThumbnail* thumbnail) {
  if (!SceneThumbnail.NotifySetRequest()) return;
  // All sources are dropped first, so at most one thumbnail stays connected; setting a second one
  // replaces the first.
  SceneThumbnail.DisconnectAllSources();
  // A null thumbnail, or a connection that fails, leaves the property with no source, and
  // NotifySetDone is not sent.
  if (thumbnail && SceneThumbnail.ConnectSource(thumbnail, 0)) {
    SceneThumbnail.SetValueOrigin(0);
    SceneThumbnail.NotifySetDone();
  }
}

void ZnxDocumentInfo::Clear() {
  mTitle = "";
  mSubject = "";
  mAuthor = "";
  mKeywords = "";
  mRevision = "";
  mComment = "";
  // This goes through the same request check, so an owner that refuses the set keeps its
  // thumbnail.
  SetSceneThumbnail(nullptr);
  const ZnxString empty;
  const ZnxDateTime zero;
  Original_ApplicationName.Set(&empty, 18, true);
  Original_ApplicationVendor.Set(&empty, 18, true);
  Original_ApplicationVersion.Set(&empty, 18, true);
  Original_FileName.Set(&empty, 18, true);
  Original_DateTime_GMT.Set(&zero, 23, true);
  LastSaved_ApplicationName.Set(&empty, 18, true);
  LastSaved_ApplicationVendor.Set(&empty, 18, true);
  LastSaved_ApplicationVersion.Set(&empty, 18, true);
  LastSaved_DateTime_GMT.Set(&zero, 23, true);
  EmbeddedUrl.Set(&empty, 18, true);
}

ZnxObject& ZnxDocumentInfo::Copy(const ZnxObject& source) {
  // A source of another class leaves this record untouched.
  if (!HasSameClassAs(&source)) return *this;
  const ZnxDocumentInfo& other = static_cast<const ZnxDocumentInfo&>(source);
  // The base copy runs first. The tests expect property values such as LastSaved_ApplicationName
  // to arrive through it, but the thumbnail connection does not.
  ZnxObject::Copy(source);
  mTitle = other.mTitle;
  mSubject = other.mSubject;
  mAuthor = other.mAuthor;
  mKeywords = other.mKeywords;
  mRevision = other.mRevision;
  mComment = other.mComment;
  return *this;
}

void ZnxDocumentInfo::Destruct(bool recursive) {
  // Clear also disconnects the thumbnail before the object is taken down.
  Clear();
  ZnxObject::Destruct(recursive);
}
