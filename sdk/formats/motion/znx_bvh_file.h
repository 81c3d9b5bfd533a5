#pragma once
// The Biovision BVH core: the joint tree and motion header (Parse), the joints as limb nodes
// with their curves in the take (CreateNodes), the frame lines as keys (ReadMotion), and the
// line formats a BVH writer prints a scene with.
//
// Rotation channels apply in the order CHANNELS lists them; each frame's rotation is keyed as
// the Euler XYZ triple closest to the previous frame's. A file may hold at most kMaxJoints
// joints nested at most kMaxDepth deep; a CHANNELS count outside 0..6 is refused. Keys grow as
// frame lines are read: the frame count of the header is only an upper bound.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/motion/znx_motion_tokenizer.h"

class AnimCurveCore;
class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxAnimStack;
class ZnxIOSettings;
class ZnxManager;
class ZnxNode;
class ZnxScene;

struct ZnxBvhJoint {
  enum Channel : int32_t { eXposition = 0, eYposition, eZposition, eXrotation, eYrotation, eZrotation };
  enum Curve : int32_t { eCurveTx = 0, eCurveTy, eCurveTz, eCurveRx, eCurveRy, eCurveRz, eCurves };
  static constexpr int32_t kMaxChannels = 6;
  static constexpr int32_t kNameSize = 128;

  ZnxBvhJoint* parent = nullptr;
  // Not owned: the file's joint list owns every joint.
  ZnxArray<ZnxBvhJoint*> children;
  char name[kNameSize] = {};
  int32_t channelCount = 0;
  int32_t channels[kMaxChannels] = {};
  bool endSite = false;
  ZnxVector4 offset;
  ZnxVector4 translation;
  ZnxVector4 rotation;
  ZnxVector4 previousRotation;
  ZnxNode* node = nullptr;
  ZnxAnimCurve* curves[eCurves] = {};
  // The key-frame cores behind the curves, which the frames' keys go into.
  AnimCurveCore* cores[eCurves] = {};
  // The "Lcl Translation" and "Lcl Rotation" curve nodes of the take.
  ZnxAnimCurveNode* curveNodes[2] = {};
};

class ZnxBvhFile : public ZnxMotionTokenizer {
 public:
  static constexpr int32_t kMaxJoints = 10000;
  static constexpr int32_t kMaxDepth = 256;

  explicit ZnxBvhFile(bool reportsEnabled);
  ~ZnxBvhFile() override;

  // ---- reading
  // The frame count and rate of the motion header into the import options.
  bool ReadMotionInfo();
  // The joints and the motion header; the import options are left as the options pass and the
  // caller set them.
  bool Parse();
  bool CreateNodes(ZnxManager* manager, ZnxScene* scene, ZnxNode* parentNode, const char* takeName);
  bool ReadMotion();

  int32_t GetJointCount() const { return mJoints.GetCount(); }
  const ZnxBvhJoint* GetJoint(int32_t index) const { return mJoints.GetAt(index); }
  int32_t GetTotalChannels() const { return mTotalChannels; }
  int32_t GetFrameCount() const { return mFrameCount; }
  double GetFrameTime() const { return mFrameTime; }

  // ---- writing (numbers as "%.10g" in the "C" conventions)
  void WriteJointHeader(const char* jointName, bool isRoot, const ZnxVector4& jointOffset,
                        int32_t depth, bool rotationOnly, bool rotationOrderFlag);
  void WriteJointEnd(int32_t depth);
  void WriteEndSite(const ZnxVector4& siteOffset, int32_t depth);
  void WriteMotionHeader(int32_t frameCount, double frameTime);
  void BeginFrameLine() {}
  void EndFrameLine();
  // The rotation goes out third, second, first component.
  void WriteJointValues(bool isRoot, const ZnxVector4& jointTranslation,
                        const ZnxVector4& jointRotation, bool rotationOnly);

  ZnxIOSettings* settings = nullptr;

 private:
  void ClearJoints();
  ZnxBvhJoint* NewJoint(ZnxBvhJoint* parent);
  bool ReadBody();
  bool ReadJointHeader(ZnxBvhJoint* joint);
  bool ReadEndSite(ZnxBvhJoint* parent);
  // The frame count and frame time; with storeOptions also into the import options.
  bool ReadMotionHeader(bool storeOptions);
  bool CreateJointNode(ZnxManager* manager, ZnxBvhJoint* joint, ZnxNode* parentNode,
                       ZnxAnimStack* stack);
  static void SetJointLimits(ZnxBvhJoint* joint);
  void ComputeJointPose(ZnxBvhJoint* joint, const double* values) const;
  void SetJointKeys(ZnxBvhJoint* joint, int32_t frame, int64_t time);
  void FinishJointCurves(ZnxBvhJoint* joint);
  void WriteOffset(const ZnxVector4& value, int32_t depth);

  ZnxArray<ZnxBvhJoint*> mJoints;
  int32_t mTotalChannels = 0;
  int32_t mFrameCount = 0;
  double mFrameTime = 0.0;

  ZnxMotionKeyword mSections[3] = {{"HIERARCHY", 0}, {"MOTION", 0}, {"", 0}};
  ZnxMotionKeyword mRoot[2] = {{"ROOT", 0}, {"", 0}};
  ZnxMotionKeyword mBody[7] = {{"{", 0}, {"OFFSET", 0}, {"CHANNELS", 0}, {"JOINT", 0},
                               {"End Site", 0}, {"}", 0}, {"", 0}};
  ZnxMotionKeyword mChannels[7] = {{"Xposition", 0}, {"Yposition", 0}, {"Zposition", 0},
                                   {"Xrotation", 0}, {"Yrotation", 0}, {"Zrotation", 0},
                                   {"", 0}};
  ZnxMotionKeyword mMotion[3] = {{"Frames:", 0}, {"Frame Time:", 0}, {"", 0}};
};
