#pragma once
// One reader class for two motion formats: Adaptive Optics AOA (format flag false) and
// Superfluo MCD (true). Reading them is not part of this build yet.

#include <cstdint>

#include "sdk/io/znx_pending_format_plugins.h"

class ZnxMcdAoaReader : public ZnxPendingFormatReader {
 public:
  ZnxMcdAoaReader(ZnxManager* manager, int32_t id, bool mcd, ZnxStatus* status)
      : ZnxPendingFormatReader(manager, id, status, mcd ? "MCD" : "AOA"), mMcd(mcd) {}
  bool IsMcd() const { return mMcd; }
  const char* GetDescription() const {
    return mMcd ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer";
  }

 private:
  bool mMcd;
};
