#pragma once
// The Biovision BVH writer: the skeleton below the selected node at the end of the root's
// single-child chain, as joints and end sites, and its animation sampled frame by frame. It
// works on a copy of the scene (whose pivots it bakes into the animation), so the scene it was
// given is left as it was.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/motion/znx_motion_text_writer.h"

class ZnxNode;

class ZnxBvhWriter : public ZnxMotionTextWriter {
 public:
  ZnxBvhWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);

  void GetWriteOptions() override;

  // A leaf whose parent has no other child, written as an end site: it is no limb node, is
  // not animated, or is named with "_End".
  static bool IsEndSite(ZnxNode* node);
  // Writes the hierarchy below the node and notes its joints (not its end sites) in file order.
  void WriteJointTree(ZnxNode* node, int32_t depth, bool noTranslation, const ZnxVector4& scale);
  // One frame line's values of the noted joints, sampled at the time.
  void WriteJointValues(ZnxTime time, bool noTranslation, const ZnxVector4& scale);

 protected:
  ZnxMotionTokenizer* CreateCore() override;
  bool WriteScene(ZnxScene* scene) override;

 private:
  // A joint of the hierarchy written, with the position of its parent joint (-1 for the root).
  struct Joint {
    ZnxNode* node;
    int32_t parent;
  };

  ZnxNode* mRootNode = nullptr;
  bool mUseGlobalRoot = false;
  std::vector<Joint> mJoints;
  std::vector<ZnxVector4> mScales;
};
