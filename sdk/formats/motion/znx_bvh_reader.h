#pragma once
// The Biovision BVH reader: the joints become limb nodes under "BVH:reference" (an option),
// keyed in a take named after the file.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_text_reader.h"

class ZnxBvhReader : public ZnxMotionTextReader {
 public:
  ZnxBvhReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

 protected:
  ZnxMotionTokenizer* CreateCore() override;
  bool ReadOptions() override;
  bool ReadScene(ZnxScene* scene) override;
};
