/*
 * Backs each class id with a heap record holding name, parent link, allocator, file type, sub-type
 * and name prefix. The record is built in ZnxMalloc memory and taken apart by Destroy, and copies
 * of an id share it. For an id without a record every accessor returns "", an invalid id or false.
 * Is, GetFileType and GetNamePrefix walk the parent links.
 */
#include "sdk/object/znx_class_id.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"

ZnxClassId::ZnxClassId(const char* name, const ZnxClassId& parent, ZnxObjectAllocator allocator,
                       const char* fileType, const char* fileSubType) {
  // ZnxMalloc memory needs placement new to run the record's constructors, so Destroy pairs an
  // explicit destructor call with ZnxFree.
  mRecord = new (ZnxMalloc(sizeof(ZnxClassRecord))) ZnxClassRecord();
  mRecord->mName = name ? name : "";
  mRecord->mParent = parent.mRecord;
  mRecord->mAllocator = allocator;
  mRecord->mFileType = fileType ? fileType : "";
  mRecord->mFileSubType = fileSubType ? fileSubType : "";
}

void ZnxClassId::Destroy() {
  if (!mRecord) return;
  mRecord->~ZnxClassRecord();
  ZnxFree(mRecord);
  mRecord = nullptr;
}

const char* ZnxClassId::GetName() const { return mRecord ? mRecord->mName.Buffer() : ""; }

ZnxClassId ZnxClassId::GetParent() const {
  return mRecord ? ZnxClassId(mRecord->mParent) : ZnxClassId();
}

bool ZnxClassId::Is(const ZnxClassId& other) const {
  if (!other.mRecord) return false;
  // Walks up from this record: ZnxScene Is ZnxCollection holds through ZnxDocument. An invalid
  // other gives false even when this id is invalid too.
  for (const ZnxClassRecord* r = mRecord; r; r = r->mParent) {
    if (r == other.mRecord) return true;
  }
  return false;
}

ZnxObject* ZnxClassId::Allocate(ZnxManager* manager, const char* name,
                                const ZnxObject* source) const {
  if (!mRecord || !mRecord->mAllocator) return nullptr;
  return mRecord->mAllocator(manager, name, source);
}

bool ZnxClassId::SetAllocator(ZnxObjectAllocator allocator) {
  if (!mRecord) return false;
  mRecord->mAllocator = allocator;
  return true;
}

// With askAncestors the first non-empty file type up the chain wins, so ZnxGeometry's "" yields
// ZnxGeometryBase's "Geometry". Without it, the class's own value, possibly "", is returned.
const char* ZnxClassId::GetFileType(bool askAncestors) const {
  if (!mRecord) return "";
  const ZnxClassRecord* r = mRecord;
  if (askAncestors) {
    while (r->mFileType.IsEmpty() && r->mParent) r = r->mParent;
  }
  return r->mFileType.Buffer();
}

bool ZnxClassId::SetFileType(const char* text) {
  if (!mRecord) return false;
  mRecord->mFileType = text ? text : "";
  return true;
}

const char* ZnxClassId::GetFileSubType() const {
  return mRecord ? mRecord->mFileSubType.Buffer() : "";
}

bool ZnxClassId::SetFileSubType(const char* text) {
  if (!mRecord) return false;
  mRecord->mFileSubType = text ? text : "";
  return true;
}

// Always asks ancestors: ZnxMesh has no prefix of its own and gets "Geometry::".
const char* ZnxClassId::GetNamePrefix() const {
  if (!mRecord) return "";
  const ZnxClassRecord* r = mRecord;
  while (r->mNamePrefix.IsEmpty() && r->mParent) r = r->mParent;
  return r->mNamePrefix.Buffer();
}

void ZnxClassId::SetNamePrefix(const char* text) {
  if (mRecord) mRecord->mNamePrefix = text ? text : "";
}
