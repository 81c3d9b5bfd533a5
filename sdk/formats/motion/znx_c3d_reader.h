#pragma once
// The Vicon C3D reader. It registers with the built-in plug-ins; reading Vicon C3D files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxC3dReader : public ZnxPendingFormatReader {
 public:
  ZnxC3dReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, "Vicon C3D") {}
};
