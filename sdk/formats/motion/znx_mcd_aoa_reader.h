#pragma once
// One reader class for two marker formats, on the marker reader base: Superfluo MCD (flag
// true) and Adaptive Optics AOA (false), which share one layout and differ only in their names.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_reader.h"

class ZnxMcdAoaReader : public ZnxMotionReader {
 public:
  ZnxMcdAoaReader(ZnxManager* manager, int32_t id, ZnxStatus* status, bool mcd);

  bool IsMcd() const { return mMcd; }
  ZnxMotionFile* CreateMotionFile(const char* path) override;
  void AdjustReadOptions() override;

 private:
  bool mMcd;
};
