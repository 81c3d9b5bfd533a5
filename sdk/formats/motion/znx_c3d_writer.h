#pragma once
// The Vicon C3D writer. It registers with the built-in plug-ins; writing Vicon C3D files is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxC3dWriter : public ZnxPendingFormatWriter {
 public:
  ZnxC3dWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, "Vicon C3D") {}
};
