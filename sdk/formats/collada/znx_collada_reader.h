#pragma once
// The Collada reader. It registers with the built-in plug-ins; reading Collada files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxColladaReader : public ZnxPendingFormatReader {
 public:
  ZnxColladaReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "Collada") {}
};
