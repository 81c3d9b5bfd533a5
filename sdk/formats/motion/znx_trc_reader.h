#pragma once
// The Motion Analysis TRC reader, on the marker reader base. Its file core is not part of this
// build yet: opening a file fails with a status that says so.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_reader.h"

class ZnxTrcReader : public ZnxMotionReader {
 public:
  ZnxTrcReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

  bool FileOpen(const char* fileName) override;
  using ZnxMotionReader::FileOpen;
  ZnxMotionFile* CreateMotionFile(const char*) override { return nullptr; }
  void AdjustReadOptions() override {}
};
