#pragma once
// The Acclaim ASF reader: the skeleton of the file becomes limb nodes with rotation orders,
// rest pose, limits and end nodes under a reference node named after the skeleton ("walk:
// reference"). The skeleton stays in the IO settings, where the AMC file read next with the
// same settings finds it.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_text_reader.h"

class ZnxAsfReader : public ZnxMotionTextReader {
 public:
  ZnxAsfReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

 protected:
  ZnxMotionTokenizer* CreateCore() override;
  bool ReadOptions() override;
  bool ReadScene(ZnxScene* scene) override;
};
