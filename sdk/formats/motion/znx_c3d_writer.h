#pragma once
// The Vicon C3D writer, on the marker writer base: DEC-layout files in millimetres, points as
// floats unless the "MotionC3DRealFormat" option is turned off after the options step. A frame
// range outside the 16-bit frame numbers of the format is refused before anything is written.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_writer.h"

class ZnxC3dWriter : public ZnxMotionWriter {
 public:
  ZnxC3dWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);

  ZnxMotionFile* CreateMotionFile(const char* path) override;
  void AdjustWriteOptions() override;
  // "Vicon C3D only support frame range [0, 65536]" unless the export's first and last frame
  // numbers lie in 0 .. 65535 and it has at least one frame.
  bool PreprocessScene(ZnxDocument* document) override;
};
