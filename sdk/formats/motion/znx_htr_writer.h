#pragma once
// The Motion Analysis HTR writer: the segments below the selected node at the end of the
// root's single-child chain (leaves named with "_End" left out), their base positions from the
// rotation offsets and pre-rotations (a rest pose named after the owner node first applied),
// and their animation sampled frame by frame in millimetres and degrees. It works on a copy of
// the scene (whose pivots it converts), so the scene it was given is left as it was.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/motion/znx_motion_text_writer.h"

class ZnxAnimLayer;
class ZnxNode;
class ZnxPose;

class ZnxHtrWriter : public ZnxMotionTextWriter {
 public:
  ZnxHtrWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);

  void GetWriteOptions() override;

  // A leaf named with "_End".
  static bool IsEndNode(ZnxNode* node);
  // The segments of the node's subtree.
  static int32_t CountSegments(ZnxNode* node);
  // Keeps the rotation offsets and pre-rotations of the subtree through the pivot conversion
  // of its animation into the destination set.
  static void PrepareSourcePivots(ZnxNode* node);
  static void RestoreSourcePivots(ZnxNode* node);
  // The rest pose's local matrices into the subtree's rotation offsets and pre-rotations.
  static void ApplyRestPose(ZnxNode* node, ZnxPose* pose);

 protected:
  ZnxMotionTokenizer* CreateCore() override;
  bool WriteScene(ZnxScene* scene) override;

 private:
  // One segment's samples: translation (file units) and rotation (degrees) per frame, as the
  // 32-bit floats the keys of a curve would hold.
  struct Segment {
    ZnxNode* node;
    ZnxNode* parent;
    std::vector<float> values;  // six per frame
  };
  void CollectSegments(ZnxNode* root);
  void SampleFrame(ZnxAnimLayer* layer, ZnxTime time, double factor);

  ZnxNode* mRootNode = nullptr;
  // The length of one file unit in scene units: a millimetre in centimetres.
  double mCalibrationUnit = 0.1;
  std::vector<Segment> mSegments;
};
