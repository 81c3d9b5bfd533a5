#pragma once
// The Acclaim AMC writer: the frames of the skeleton that an ASF export with the same export
// settings left, bound to the selected node's tree, one line per bone and frame. It works on a
// copy of the scene (whose pivots it converts), so the scene it was given is left as it was.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_text_writer.h"

class ZnxNode;

class ZnxAmcWriter : public ZnxMotionTextWriter {
 public:
  ZnxAmcWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);

  void GetWriteOptions() override;
  // Keeps the rotation offsets, pre-rotations and rotation orders of the subtree through the
  // pivot conversion of its animation into the destination set.
  static void PrepareSourcePivots(ZnxNode* node);
  static void RestoreSourcePivots(ZnxNode* node);

 protected:
  ZnxMotionTokenizer* CreateCore() override;
  bool WriteScene(ZnxScene* scene) override;
};
