#pragma once
// The Motion Analysis HTR reader: the segments become limb nodes under "HTR:reference" (an
// option), their base positions in the rotation offsets and pre-rotations (options), keyed in
// a take named after the file, with a rest pose of the base positions. A read that fails leaves
// the scene as it was.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_text_reader.h"

class ZnxHtrReader : public ZnxMotionTextReader {
 public:
  ZnxHtrReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

 protected:
  ZnxMotionTokenizer* CreateCore() override;
  bool ReadOptions() override;
  bool ReadScene(ZnxScene* scene) override;
};
