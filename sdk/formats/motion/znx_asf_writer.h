#pragma once
// The Acclaim ASF writer: a skeleton built from the limb nodes below the selected node at the
// end of the root's single-child chain ("Dummy" bones where children start apart), written as
// ASF text and kept in the export settings for an AMC export that follows.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_text_writer.h"

class ZnxAsfBone;
class ZnxNode;

class ZnxAsfWriter : public ZnxMotionTextWriter {
 public:
  ZnxAsfWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);

  void GetWriteOptions() override;
  // Bones whose nodes have a post-rotation are written without limits; the bone tree and the
  // node tree are walked in step, child i with child i.
  static void FlagUnlimitedBones(ZnxAsfBone* bone, ZnxNode* node);

 protected:
  ZnxMotionTokenizer* CreateCore() override;
  bool WriteScene(ZnxScene* scene) override;
};
