#pragma once
// The Motion Analysis TRC reader. It registers with the built-in plug-ins; reading Motion Analysis TRC files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxTrcReader : public ZnxPendingFormatReader {
 public:
  ZnxTrcReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "Motion Analysis TRC") {}
};
