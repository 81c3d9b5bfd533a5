#pragma once
// The Collada writer. It registers with the built-in plug-ins; writing Collada files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxColladaWriter : public ZnxPendingFormatWriter {
 public:
  ZnxColladaWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "Collada") {}
};
