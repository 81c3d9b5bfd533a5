#pragma once
// The Motion Analysis TRC writer. It registers with the built-in plug-ins; writing Motion Analysis TRC files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxTrcWriter : public ZnxPendingFormatWriter {
 public:
  ZnxTrcWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "Motion Analysis TRC") {}
};
