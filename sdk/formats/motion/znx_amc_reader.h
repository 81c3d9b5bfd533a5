#pragma once
// The Acclaim AMC reader: the frames of the file become curves on the ASF skeleton that an ASF
// read with the same IO settings left there, in a take named after the file (a free name:
// "walk", else "walk 1", "walk 2" ...). Without such a skeleton the read fails.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/formats/motion/znx_motion_text_reader.h"

class ZnxAmcReader : public ZnxMotionTextReader {
 public:
  ZnxAmcReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

  // The file's name without folder and extension, numbered when a take of the scene has it.
  ZnxString MakeTakeName(ZnxScene* scene) const;

 protected:
  ZnxMotionTokenizer* CreateCore() override;
  bool ReadOptions() override;
  bool ReadScene(ZnxScene* scene) override;
};
