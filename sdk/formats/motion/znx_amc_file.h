#pragma once
// The Acclaim motion file (AMC) core: frames of per-bone DOF values, keyed onto the curves of
// the skeleton of a previously read ASF file. ScanFrames fills the import options (frame
// rate, first frame, frame count) when the reader's options are asked for; Read keys the
// frames.
//
// Frame numbers are keyed by their own value (frame f at "MotionStart" + (f - 1) periods); a
// number whose key time would leave the time range fails the read.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/motion/znx_motion_tokenizer.h"

class ZnxAnimCurve;
class ZnxAnimCurveNode;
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

  // ---- writing (znx_acclaim_write.cpp)
  void WriteHeader(ZnxAsfSkeleton* skeleton, bool writeRate, double rate, bool writeRange, int32_t first,
                   int32_t last);
  // The frame number, then a line of DOF values per bone bound to curve nodes; with a global
  // matrix the root's values are taken through it.
  void WriteFrame(ZnxAsfSkeleton* skeleton, ZnxTime time, int32_t frameNumber, const ZnxAffineMatrix* globalMatrix);
  void WriteBoneValues(ZnxAsfSkeleton* skeleton, ZnxAsfBone* bone, ZnxTime time, const ZnxAffineMatrix* globalMatrix);

  ZnxIOSettings* settings = nullptr;

 private:
  enum Keyword : int32_t { eFormat = 0, eSmpte = 8, eOther = 9 };

  bool ReadHeaderLine(int32_t keyword);
  // The word after ":FORMAT"; false without one, or for the layout this reader does not take.
  bool ReadFormat();
  bool LineStartsWithNumber() const;
  void IndexBones(ZnxAsfBone* root);

  // The curves of a curve node's three channels, and the values of those without one.
  struct Channels {
    ZnxAnimCurve* curves[3] = {nullptr, nullptr, nullptr};
    ZnxVector4 values;
    ZnxVector4 At(ZnxTime time) const;
  };
  struct BoneChannels {
    Channels translation, rotation, scaling;
  };
  static Channels ChannelsOf(ZnxAnimCurveNode* curveNode, const ZnxVector4& fallback);
  // A bone's channels, found at its first frame written.
  const BoneChannels& ChannelsOf(const ZnxAsfBone* bone);

  std::unordered_map<std::string_view, ZnxAsfBone*> mBonesByName;
  std::unordered_map<const ZnxAsfBone*, BoneChannels> mChannels;
  // A bone line being written.
  std::string mLine;
  ZnxMotionKeyword mKeywords[11] = {
      {":FORMAT", 0},      {":FULLY-SPECIFIED", 0},    {":DEGREES", 0},
      {":ASF-FILE", 0},    {":ASF-PATH", 0},           {":SAMPLES-PER-SECOND", 0},
      {":FRAME-RANGE", 0}, {":KEYFRAME-LIST", 0},      {":SMPTE", 0},
      {":", 0},            {"", 0}};
};
