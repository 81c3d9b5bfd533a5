#pragma once
// A property's connection record: the connection point of one (page, id), shared by the page
// entries that hold it and counted by them.

#include <cstdint>

#include "sdk/object/znx_link_point.h"

class ZnxPropertyPage;

struct ZnxConnectionRecord {
  ZnxConnectionRecord(ZnxPropertyPage* page, int32_t id) : mPoint(this), mPage(page), mId(id) {}

  static ZnxConnectionRecord* Create(ZnxPropertyPage* page, int32_t id);
  void AddRef() { ++mRefCount; }
  // Drops one reference; the last one destroys the point (disconnecting it) and frees the
  // record. With wipe set the lists are emptied without notifications first.
  void Release(bool wipe);

  ZnxLinkPoint mPoint;
  ZnxPropertyPage* mPage;
  int32_t mId;
  int32_t mRefCount = 0;
};
