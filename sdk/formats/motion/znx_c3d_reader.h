#pragma once
// The Vicon C3D reader, on the marker reader base. Its file core is not part of this build yet:
// opening a file fails with a status that says so.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_reader.h"

class ZnxC3dReader : public ZnxMotionReader {
 public:
  ZnxC3dReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

  bool FileOpen(const char* fileName) override;
  using ZnxMotionReader::FileOpen;
  ZnxMotionFile* CreateMotionFile(const char*) override { return nullptr; }
  void AdjustReadOptions() override {}
};
