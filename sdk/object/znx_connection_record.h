#pragma once
// A property's connection record: the connection point of one (page, id), shared by the page
// entries that hold it and counted by them.

#include <cstdint>

#include "sdk/object/znx_link_point.h"
#include "sdk/object/znx_property_page_table.h"

class ZnxPropertyPage;

struct ZnxConnectionRecord {
  ZnxConnectionRecord(ZnxPropertyPage* page, int32_t id)
      : mPoint(this), mId(id), mPageRef(ZnxPropertyPageTable::RefOf(page)) {}

  static ZnxConnectionRecord* Create(ZnxPropertyPage* page, int32_t id);
  void AddRef() { ++mRefCount; }
  // Drops one reference; the last one destroys the point (disconnecting it) and frees the
  // record. With wipe set the lists are emptied without notifications first.
  void Release(bool wipe);
  // Null once the page is gone.
  ZnxPropertyPage* GetPage() const { return ZnxPropertyPageTable::Find(mPageRef); }

  // Every connected property has a record: the page is named by its table reference and the
  // id sits in the point's tail padding, which keeps the record one allocator size smaller.
  [[no_unique_address]] ZnxLinkPoint mPoint;
  int32_t mId;
  uint32_t mPageRef;
  int32_t mRefCount = 0;
};
