#pragma once
// The Biovision BVH writer. It registers with the built-in plug-ins; writing Biovision BVH files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxBvhWriter : public ZnxPendingFormatWriter {
 public:
  ZnxBvhWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "Biovision BVH") {}
};
