#pragma once
// The Motion Analysis TRC writer, on the marker writer base: the selected markers' global
// positions in millimetres, hidden samples as empty fields.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_writer.h"

class ZnxTrcWriter : public ZnxMotionWriter {
 public:
  ZnxTrcWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);

  ZnxMotionFile* CreateMotionFile(const char* path) override;
  void AdjustWriteOptions() override;
};
