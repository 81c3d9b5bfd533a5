#pragma once
// The Acclaim motion file (AMC) core: frames of per-bone DOF values, keyed onto the curves of
// the skeleton of a previously read ASF file. ScanFrames fills the import options (frame
// rate, first frame, frame count) when the reader's options are asked for; Read keys the
// frames.
//
// Frame numbers are keyed by their own value (frame f at "MotionStart" + (f - 1) periods); a
// number whose key time would leave the time range fails the read.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "sdk/formats/motion/znx_motion_tokenizer.h"

class ZnxAsfBone;
class ZnxAsfSkeleton;
class ZnxIOSettings;
class ZnxScene;

class ZnxAmcFile : public ZnxMotionTokenizer {
 public:
  explicit ZnxAmcFile(bool reportsEnabled);
  ~ZnxAmcFile() override;

  bool ScanFrames();
  bool Read(ZnxScene* scene, ZnxAsfSkeleton* skeleton, bool baseTranslationInOffset,
            bool baseRotationInPreRotation);
  // One frame's bone lines, after its frame-number line.
  bool ReadFrame(ZnxAsfSkeleton* skeleton, int64_t time, bool baseTranslationInOffset,
                 bool baseRotationInPreRotation);

  ZnxIOSettings* settings = nullptr;

 private:
  enum Keyword : int32_t { eFormat = 0, eSmpte = 8, eOther = 9 };

  bool ReadHeaderLine(int32_t keyword);
  // The word after ":FORMAT"; false without one, or for the layout this reader does not take.
  bool ReadFormat();
  bool LineStartsWithNumber() const;
  void IndexBones(ZnxAsfBone* root);

  std::unordered_map<std::string_view, ZnxAsfBone*> mBonesByName;
  ZnxMotionKeyword mKeywords[11] = {
      {":FORMAT", 0},      {":FULLY-SPECIFIED", 0},    {":DEGREES", 0},
      {":ASF-FILE", 0},    {":ASF-PATH", 0},           {":SAMPLES-PER-SECOND", 0},
      {":FRAME-RANGE", 0}, {":KEYFRAME-LIST", 0},      {":SMPTE", 0},
      {":", 0},            {"", 0}};
};
