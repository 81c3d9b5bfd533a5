#pragma once
// The Biovision BVH reader. It registers with the built-in plug-ins; reading Biovision BVH files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxBvhReader : public ZnxPendingFormatReader {
 public:
  ZnxBvhReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "Biovision BVH") {}
};
