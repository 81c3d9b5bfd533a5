#pragma once
// The Vicon C3D reader, on the marker reader base; a file's TIMECODES parameter moves the
// import's first frame.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_reader.h"

class ZnxC3dReader : public ZnxMotionReader {
 public:
  ZnxC3dReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

  ZnxMotionFile* CreateMotionFile(const char* path) override;
  void AdjustReadOptions() override;
};
