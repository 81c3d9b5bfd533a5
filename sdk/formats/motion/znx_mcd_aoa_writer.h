#pragma once
// One writer class for two motion formats: Adaptive Optics AOA (format flag false) and
// Superfluo MCD (true). Writing them is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxMcdAoaWriter : public ZnxPendingFormatWriter {
 public:
  ZnxMcdAoaWriter(ZnxManager* manager, int32_t id, bool mcd, ZnxStatus* status)
      : ZnxPendingFormatWriter(manager, id, status, mcd ? "MCD" : "AOA"), mMcd(mcd) {}
  bool IsMcd() const { return mMcd; }
  const char* GetDescription() const {
    return mMcd ? "Superfluo MCD File Exporter" : "Adaptive Optics AOA File Exporter";
  }

 private:
  bool mMcd;
};
