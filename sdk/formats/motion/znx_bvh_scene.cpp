// The BVH joints in the scene: limb nodes with their offsets, limits and curves, and the frame
// lines as keys.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/formats/motion/znx_bvh_file.h"
#include "sdk/formats/motion/znx_motion_curve_filters.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_limits_helper.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Indices of the translation and rotation limit sets passed to ZnxNodeLimitsHelper.
constexpr int32_t kTranslationLimits = 0;
constexpr int32_t kRotationLimits = 1;

// Keys are appended as float at the given time; an axis without a curve has a null core and gets
// no key.
void AppendBvhKey(AnimCurveCore* core, int64_t time, double value) {
  if (core) core->KeyAppendFast(ZnxTime(time), ZnxNarrowToFloat(value));
}

// Takes the first of three curves, the X, Y and Z of translation or of rotation, and skips null
// ones; EndKeys closes the same three.
void BeginKeys(ZnxAnimCurve* const* curves) {
  for (int32_t i = 0; i < 3; ++i) {
    if (curves[i]) curves[i]->KeyModifyBegin();
  }
}

void EndKeys(ZnxAnimCurve* const* curves) {
  for (int32_t i = 0; i < 3; ++i) {
    if (curves[i]) curves[i]->KeyModifyEnd();
  }
}

// A curve left without keys hands the value it holds to its channel.
void KeepValuesOfKeylessCurves(ZnxAnimCurveNode* curveNode, ZnxAnimCurve* const* curves) {
  for (int32_t i = 0; curveNode && i < 3; ++i) {
    if (curves[i] && curves[i]->KeyGetCount() == 0) {
      if (AnimCurveCore* core = curves[i]->GetCurveCore()) curveNode->SetChannelValue(i, core->GetDefaultValue());
    }
  }
}

}  // namespace

// ---- nodes ----------------------------------------------------------------------------------

bool ZnxBvhFile::CreateNodes(ZnxManager* manager, ZnxScene* scene, ZnxNode* parentNode,
                             const char* takeName) {
  // Without a scene or a parent node nothing is built, and that still counts as success.
  if (!scene || !parentNode) return true;
  const char* take = takeName ? takeName : "";
  scene->CreateAnimStack(take);
  ZnxString active(take);
  scene->ActiveAnimStackName.Set(&active, 18);
  ZnxAnimStack* stack = ZnxFindMotionStack(scene, take);
  // A joint goes under its parent's node, which exists only if the parent came earlier in the list
  // and got a node; otherwise the joint is skipped.
  for (int32_t i = 0; i < mJoints.GetCount(); ++i) {
    ZnxBvhJoint* joint = mJoints[i];
    ZnxNode* under = joint->parent ? joint->parent->node : parentNode;
    if (under) CreateJointNode(manager, joint, under, stack);
  }
  return true;
}

bool ZnxBvhFile::CreateJointNode(ZnxManager* manager, ZnxBvhJoint* joint, ZnxNode* parentNode,
                                 ZnxAnimStack* stack) {
  // Eight spare bytes hold the _End suffix: a 127-character parent name plus four letters and the
  // terminator fit in 136.
  char name[ZnxBvhJoint::kNameSize + 8];
  if (joint->endSite && joint->parent) {
    std::snprintf(name, sizeof name, "%s_End", joint->parent->name);
  } else {
    std::snprintf(name, sizeof name, "%s", joint->name);
  }
  ZnxNode* node = ZnxCreateLimbNode(manager, name);
  if (!node) return false;
  joint->node = node;
  parentNode->AddChild(node);
  // Only non-root joints take their OFFSET; the root starts at zero and moves only by its position
  // keys.
  node->LclTranslation.Set(joint->parent ? ZnxMotionVector3(joint->offset) : ZnxVector3());
  node->LclRotation.Set(ZnxMotionVector3(joint->rotation));
  // Each call fills three curves starting at Tx or Rx; the cores are cached so that the frame loop
  // appends keys without going through the curves.
  joint->curveNodes[0] = ZnxTakeMotionCurves(node->LclTranslation, stack, &joint->curves[ZnxBvhJoint::eCurveTx]);
  joint->curveNodes[1] = ZnxTakeMotionCurves(node->LclRotation, stack, &joint->curves[ZnxBvhJoint::eCurveRx]);
  for (int32_t c = 0; c < ZnxBvhJoint::eCurves; ++c) {
    joint->cores[c] = joint->curves[c] ? joint->curves[c]->GetCurveCore() : nullptr;
  }
  if (joint->parent) SetJointLimits(joint);
  return true;
}

void ZnxBvhFile::SetJointLimits(ZnxBvhJoint* joint) {
  ZnxNodeLimitsHelper limits(joint->node);
  limits.SetAuto(kTranslationLimits, false);
  limits.SetEnable(kTranslationLimits, true);
  limits.SetDefault(kTranslationLimits, joint->offset);
  if (joint->endSite) {
    limits.SetAuto(kRotationLimits, false);
    // An end site has no bone of its own: its axis length is 0 and it gets no rotation default.
    limits.SetAxisLength(0.0);
    return;
  }
  // Only a joint with exactly one child has a bone direction to turn onto.
  if (joint->children.GetCount() != 1) return;
  const ZnxVector4& child = joint->children[0]->offset;
  const double length = std::sqrt(child[0] * child[0] + child[1] * child[1] + child[2] * child[2]);
  // The negated test also refuses NaN; a zero or infinite length gives no direction.
  if (!(length > 0.0) || !std::isfinite(length)) return;
  const double d[3] = {child[0] / length, child[1] / length, child[2] / length};
  // The turn of +X onto the bone.
  ZnxQuaternion q(0.0, -d[2], d[1], 1.0 + d[0]);
  // The quaternion above is the cross product of +X and the direction with 1 plus their dot
  // product, which encodes half the turn's angle once normalised; for (0, 1, 0) it is (0, 0, 1,
  // 1), a quarter turn about Z. A direction of -X zeroes it, so a half turn about Z is used
  // instead.
  if (std::fabs(1.0 + d[0]) < 1e-9) q = ZnxQuaternion(0.0, 0.0, 1.0, 0.0);
  q.Normalize();
  ZnxAffineMatrix turn;
  turn.SetQuaternion(q);
  // The turn's Euler angles in degrees serve as both the rotation default and the post-rotation.
  const ZnxVector4 e = turn.GetRotation();
  limits.SetAuto(kRotationLimits, false);
  limits.SetDefault(kRotationLimits, e);
  limits.SetPostRotation(e);
  limits.SetAxisLength(length);
  limits.UseEulerOrder(false);
  // Symmetric about the bone in Y and Z: a maximum equal to the minimum would pin those axes.
  limits.SetMin(kRotationLimits, ZnxVector4(-180.0, -150.0, -150.0, 0.0));
  limits.SetMax(kRotationLimits, ZnxVector4(150.0, 150.0, 150.0, 0.0));
}

// ---- motion ---------------------------------------------------------------------------------

void ZnxBvhFile::ComputeJointPose(ZnxBvhJoint* joint, const double* values) const {
  // The pose starts from the offset; position channels overwrite the components they name.
  joint->translation = joint->offset;
  // The product of the channels' turns in their order, each about one axis, for column
  // vectors: R = R * R(channel). Frames are many and each turn is about one axis, so the
  // product is taken on 3 x 3 here and handed to the matrix for the Euler angles.
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int32_t i = 0; i < joint->channelCount; ++i) {
    const int32_t code = joint->channels[i];
    if (code <= ZnxBvhJoint::eZposition) {
      joint->translation[code] = values[i];
      continue;
    }
    // a and b are the other two axes in cyclic order. For example, Zrotation 90 on the identity
    // has axis 2, a = 0, b = 1, c = 0 and s = 1, so column 0 becomes (0, 1, 0) and column 1
    // becomes (-1, 0, 0): X is turned onto Y.
    const int32_t axis = code - ZnxBvhJoint::eXrotation, a = (axis + 1) % 3, b = (axis + 2) % 3;
    const double angle = values[i] * (M_PI / 180.0), c = std::cos(angle), s = std::sin(angle);
    // Columns a and b of R turn within their plane.
    for (int32_t row = 0; row < 3; ++row) {
      const double ra = r[row][a], rb = r[row][b];
      r[row][a] = ra * c + rb * s;
      r[row][b] = rb * c - ra * s;
    }
  }
  ZnxAffineMatrix matrix;
  // The matrix keeps the image of each axis in a row: the columns of R.
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 3; ++column) matrix[row][column] = r[column][row];
  }
  joint->rotation = matrix.GetRotationOnly();
}

void ZnxBvhFile::SetJointKeys(ZnxBvhJoint* joint, int32_t frame, int64_t time) {
  if (joint->channelCount == ZnxBvhJoint::kMaxChannels) {
    for (int32_t i = 0; i < 3; ++i) AppendBvhKey(joint->cores[ZnxBvhJoint::eCurveTx + i], time, joint->translation[i]);
  }
  // The first frame is keyed as computed; each later one is replaced by the equivalent XYZ triple
  // nearest the previous keys, so the curves do not jump between equivalent angles.
  if (frame > 0) {
    ZnxVector4 closest = joint->rotation;
    NearestEquivalentAnglesXYZ(closest, joint->rotation, joint->previousRotation);
    joint->rotation = closest;
  }
  // This is stored after the replacement, so the next frame is compared with what was actually
  // keyed.
  joint->previousRotation = joint->rotation;
  for (int32_t i = 0; i < 3; ++i) AppendBvhKey(joint->cores[ZnxBvhJoint::eCurveRx + i], time, joint->rotation[i]);
}

void ZnxBvhFile::FinishJointCurves(ZnxBvhJoint* joint) {
  ZnxAnimCurve* const* translation = &joint->curves[ZnxBvhJoint::eCurveTx];
  ZnxAnimCurve* const* rotation = &joint->curves[ZnxBvhJoint::eCurveRx];
  // Translation curves were begun only for six-channel joints, so only those are ended here.
  if (joint->channelCount == ZnxBvhJoint::kMaxChannels) {
    EndKeys(translation);
    ZnxReduceMotionCurves(translation);
    KeepValuesOfKeylessCurves(joint->curveNodes[0], translation);
  }
  EndKeys(rotation);
  // Rotations are filtered, then reduced; a curve reduced to no keys hands its value to the
  // channel.
  ZnxFilterMotionRotationCurves(rotation, 0);
  ZnxReduceMotionCurves(rotation);
  KeepValuesOfKeylessCurves(joint->curveNodes[1], rotation);
}

bool ZnxBvhFile::ReadMotion() {
  // The frame count comes from the options, which the caller may have lowered; a count above the
  // header's is cut back and written back to the options.
  int32_t count = settings ? settings->GetIntProp(ZnxMotionOptions::kFrameCount, 0) : 0;
  if (count > mFrameCount) {
    count = mFrameCount;
    if (settings) settings->SetIntProp(ZnxMotionOptions::kFrameCount, count);
  }
  // A negative count reads no frame lines.
  if (count < 0) count = 0;
  int64_t time = settings ? settings->GetTimeProp(ZnxMotionOptions::kStart, ZnxTime(0)).Get() : 0;
  ZnxTime period;
  if (settings) settings->GetImportTiming().GetFramePeriod(period);

  std::vector<ZnxBvhJoint*> keyed;
  for (int32_t i = 0; i < mJoints.GetCount(); ++i) {
    ZnxBvhJoint* joint = mJoints[i];
    if (joint->endSite) continue;
    keyed.push_back(joint);
    if (joint->channelCount == ZnxBvhJoint::kMaxChannels) BeginKeys(&joint->curves[ZnxBvhJoint::eCurveTx]);
    BeginKeys(&joint->curves[ZnxBvhJoint::eCurveRx]);
  }
  // One frame line's values; the joints take their slices in list order.
  std::vector<double> values(static_cast<size_t>(mTotalChannels));
  bool ok = true;
  for (int32_t frame = 0; ok && frame < count; ++frame) {
    // Each frame is one line; a missing line or too few numbers ends the loop with failure.
    ok = NextLine();
    for (size_t i = 0; ok && i < values.size(); ++i) ok = ReadDouble(values[i], 1.0);
    if (!ok) break;
    const double* slice = values.data();
    for (ZnxBvhJoint* joint : keyed) {
      ComputeJointPose(joint, slice);
      SetJointKeys(joint, frame, time);
      slice += joint->channelCount;
    }
    // Time grows by one frame period per frame; overflowing int64 ends reading as a failure.
    ok = !__builtin_add_overflow(time, period.Get(), &time);
  }
  // Curves are finished even after a failure, so the frames already read stay keyed.
  for (ZnxBvhJoint* joint : keyed) FinishJointCurves(joint);
  return ok;
}
