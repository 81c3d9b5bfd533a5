#pragma once
// The Acclaim AMC reader. It registers with the built-in plug-ins; reading Acclaim AMC files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxAmcReader : public ZnxPendingFormatReader {
 public:
  ZnxAmcReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "Acclaim AMC") {}
};
