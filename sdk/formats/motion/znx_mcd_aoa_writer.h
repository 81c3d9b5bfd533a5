#pragma once
// One writer class for two marker formats on the marker writer base: Superfluo MCD (flag true)
// and Adaptive Optics AOA (false), which share one text layout.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_writer.h"

class ZnxMcdAoaWriter : public ZnxMotionWriter {
 public:
  ZnxMcdAoaWriter(ZnxManager* manager, int32_t id, ZnxStatus* status, bool mcd);

  bool IsMcd() const { return mMcd; }
  ZnxMotionFile* CreateMotionFile(const char* path) override;
  void AdjustWriteOptions() override;

 private:
  bool mMcd;
};
