#pragma once
// The Motion Analysis TRC reader, on the marker reader base.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_reader.h"

class ZnxTrcReader : public ZnxMotionReader {
 public:
  ZnxTrcReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

  ZnxMotionFile* CreateMotionFile(const char* path) override;
  void AdjustReadOptions() override;
};
