#pragma once
// The Alembic reader. It has no status of its own; reading Alembic archives is not part of
// this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxAlembicReader : public ZnxPendingFormatReader {
 public:
  ZnxAlembicReader(ZnxManager* manager, int32_t id)
      : ZnxPendingFormatReader(manager, id, nullptr, "Alembic") {}
};
