// SDK animation into YZR key-framer nodes: one key per frame at 30 frames per second from frame
// 0 to the last frame a curve of the node reaches, sampled from the take's first layer; one
// key with the static value when the node has no curve or animation is not written.

#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"

namespace {

// Turns scene nodes into YZR motion records for plain objects, omni lights, spot lights and
// cameras. Each Convert method follows the same path: KeyCount sizes the tracks, VectorChannels or
// ChannelOf turns each component into a Channel, and a YzrInit call allocates the record.
// YzrTracksSized then checks every track, the names are copied, and the Sample methods fill values
// while SetKeys stamps the headers. A Channel reads, in order of preference, a vector of
// precomputed frames, a curve core, or a static value. The vectors behind computed target and roll
// channels are locals of the Convert method, so all sampling must finish before it returns. Shared
// writer state is the animation switch, stack and layer, the once-only cap notice flag, and
// mCoreCopies, which keeps cloned field-of-view curves alive after FieldOfViewChannel returns.
const int32_t kYzrMotionTimeMode = 6;
// Only the field-of-view conversion uses these two constants.
constexpr double kYzrDegreesToRadians = 0.017453292519943295;
constexpr double kYzrRadiansToDegrees = 57.29577951308232;

// Key k is evaluated at whole frame k of the motion time mode, so key index and frame number are
// the same.
ZnxTime YzrFrameTime(uint32_t frame) {
  ZnxTime time;
  time.SetFrame(int64_t(frame), kYzrMotionTimeMode);
  return time;
}

// A record whose tracks could not all be sized is not written.
template <typename... Tracks>
bool YzrTracksSized(uint32_t count, const Tracks&... tracks) {
  // The fold is true only when every track passed holds exactly count keys and has both arrays
  // allocated. For example, YzrTracksSized(1, motion->roll) demands that the roll track hold a
  // single key.
  return ((tracks.keyCount == count && tracks.keys && tracks.values) && ...);
}

}  // namespace

float ZnxYzrWriter::Channel::At(uint32_t frame) const {
  // Precomputed frames take priority. A frame past the end of the vector reads as 0, so a vector
  // of 31 values asked for frame 40 gives 0.
  if (frames) return frame < frames->size() ? (*frames)[frame] : 0.0f;
  return core ? core->Evaluate(YzrFrameTime(frame)) : value;
}

uint32_t ZnxYzrWriter::KeyCount(ZnxNode* node, bool always) {
  // One key means frame 0 only. The always flag lets a target be counted from its interval even
  // when animation writing is off; its channels are still static then, so every key repeats one
  // value.
  if ((!mAnimationEnabled && !always) || !mAnimStack || !node) return 1;
  ZnxTimeSpan span;
  if (!node->GetAnimationInterval(span, mAnimStack, 0)) return 1;
  // Keys run from frame 0 up to and including the stop frame.
  int64_t frames = span.GetStop().GetFrameCount(kYzrMotionTimeMode);
  // mKeysCapped makes the notice appear once per writer, however many nodes are cut.
  if (frames > kMaxKeyFrames) {
    // A take from a file may claim any length: ten minutes of keys is the most written.
    if (!mKeysCapped) Notify("Animation longer than 10 minutes is cut at 10 minutes (18000 frames at 30 fps).\n");
    mKeysCapped = true;
    frames = kMaxKeyFrames;
  }
  // A stop at frame 90 gives 91 keys. A stop before frame 0 is clamped, which gives a single key.
  return uint32_t(std::max<int64_t>(frames, 0)) + 1;
}

ZnxYzrWriter::Channel ZnxYzrWriter::ChannelOf(ZnxProperty& property, const char* channel, double staticValue,
                                              bool objectNode) {
  Channel result;
  result.value = float(staticValue);
  // Animation off, no layer or an invalid property leaves only the static value.
  if (!mAnimationEnabled || !mAnimLayer || !property.IsValid()) return result;
  ZnxAnimCurve* curve = property.GetCurveInLayer(mAnimLayer, property.GetName(), channel, false);
  AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
  // An object node's curve without keys stands for the static value; a light's or camera's
  // curve is sampled as it is.
  if (core && (!objectNode || core->GetKeyCount() > 0)) result.core = core;
  return result;
}

void ZnxYzrWriter::VectorChannels(ZnxProperty& property, bool objectNode, Channel (&channels)[3]) {
  // An invalid property yields three static zero channels, since ChannelOf also returns early for
  // it.
  const ZnxVector3 value = property.IsValid() ? property.Get<ZnxVector3>() : ZnxVector3(0, 0, 0);
  const char* names[3] = {"X", "Y", "Z"};
  for (int32_t c = 0; c < 3; ++c) channels[c] = ChannelOf(property, names[c], value[c], objectNode);
}

void ZnxYzrWriter::SetKeys(YzrKeyHeader* keys, uint32_t count) {
  // Each header takes its own index as its frame; every other field is the same for all keys.
  for (uint32_t k = 0; k < count; ++k) keys[k] = YzrKeyHeader{k, 7, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

void ZnxYzrWriter::SamplePositionKeys(YzrKeyHeader* keys, YzrPoint* values, const Channel (&cores)[3], uint32_t count) {
  SetKeys(keys, count);
  // The axes are swapped into the file's frame as (X, -Z, Y), so a scene point (1, 2, 3) is
  // written as (1, -3, 2).
  for (uint32_t k = 0; k < count; ++k) values[k] = YzrPoint{cores[0].At(k), -cores[2].At(k), cores[1].At(k)};
}

void ZnxYzrWriter::SampleScaleKeys(YzrKeyHeader* keys, YzrPoint* values, const Channel (&cores)[3], uint32_t count) {
  SetKeys(keys, count);
  for (uint32_t k = 0; k < count; ++k) {
    const float x = cores[0].At(k), y = cores[1].At(k), z = cores[2].At(k);
    // A scale of nothing would flatten the object for good: it is written as no scale.
    const bool none = std::fabs(x) < 1e-5f && std::fabs(y) < 1e-5f && std::fabs(z) < 1e-5f;
    // Scale swaps Y and Z without negation, so (1, 2, 3) becomes (1, 3, 2). All three components
    // must be under 1e-5 for a key to count as no scale.
    values[k] = none ? YzrPoint{1.0f, 1.0f, 1.0f} : YzrPoint{x, z, y};
  }
}

void ZnxYzrWriter::SampleColorKeys(YzrKeyHeader* keys, float* values, const Channel (&cores)[3], uint32_t count) {
  SetKeys(keys, count);
  for (uint32_t k = 0; k < count; ++k) {
    // Colour values are packed three floats per key, so key k occupies values 3k to 3k+2.
    for (int32_t c = 0; c < 3; ++c) values[3 * k + c] = cores[c].At(k);
  }
}

void ZnxYzrWriter::SampleFloatKeys(YzrKeyHeader* keys, float* values, const Channel& core, uint32_t count) {
  SetKeys(keys, count);
  for (uint32_t k = 0; k < count; ++k) values[k] = core.At(k);
}

// Each key is the turn from the orientation of the key before (the first from none), as an
// angle and an axis in the file's frame.
void ZnxYzrWriter::SampleRotationKeys(YzrKeyHeader* keys, float* values, const Channel (&cores)[3], uint32_t count) {
  SetKeys(keys, count);
  ZnxAffineMatrix previous;
  for (uint32_t k = 0; k < count; ++k) {
    ZnxAffineMatrix rotation;
    rotation.SetRotation(ZnxVector4(cores[0].At(k), cores[1].At(k), cores[2].At(k), 0.0));
    // Multiplying by the inverse of the previous orientation leaves only this frame's change.
    const ZnxAffineMatrix turn = rotation.Multiply(previous.Inverse());
    ZnxQuaternion q = turn.GetQuaternion();
    q.Normalize();
    float* value = values + 4 * size_t(k);
    // Clamping keeps acos defined when rounding pushes the scalar part just past ±1. The angle is
    // negated, and the axis below takes the (x, -z, y) swap used for positions.
    value[0] = float(-2.0 * std::acos(std::clamp(q[3], -1.0, 1.0)));
    value[1] = float(q[0]);
    value[2] = float(-q[2]);
    value[3] = float(q[1]);
    // A key with no turn has an all-zero axis here; a -1 is put in its first component so the axis
    // is not empty.
    if (std::fabs(value[0]) < 1e-5f && std::fabs(value[1]) < 1e-5f && std::fabs(value[2]) < 1e-5f &&
        std::fabs(value[3]) < 1e-5f) {
      value[0] = 0.0f;
      value[1] = -1.0f;
    }
    // The next key is measured from this orientation, not from the first one.
    previous = rotation;
  }
}

std::string ZnxYzrWriter::TargetParentName(ZnxNode* target, const std::string& parentName) const {
  // With no target node, the target shares the light's or camera's own parent.
  if (!target) return parentName;
  // Object nodes are referred to by plain name; any other target gets the "$$$DUMMY." prefix.
  return IsObjectNode(target) ? NodeName(target) : "$$$DUMMY." + NodeName(target);
}

YzrObjectMotion* ZnxYzrWriter::ConvertObjectMotion(ZnxNode* node) {
  if (!node) return nullptr;
  const uint32_t count = KeyCount(node, false);
  Channel translation[3], rotation[3], scaling[3];
  VectorChannels(node->LclTranslation, true, translation);
  VectorChannels(node->LclRotation, true, rotation);
  VectorChannels(node->LclScaling, true, scaling);
  YzrObjectMotion* motion = nullptr;
  YzrInitObjectMotion(&motion, count, count, count, 0, 0);
  // A record with any track of the wrong size is released and never returned half-filled.
  if (!motion || !YzrTracksSized(count, motion->position, motion->rotation, motion->scale)) {
    YzrReleaseObjectMotion(&motion);
    return nullptr;
  }
  YzrCopyCut(motion->node.name, NodeName(node).c_str(), 10);
  YzrCopyCut(motion->node.parentName, ObjectParentName(node).c_str(), 20);
  SamplePositionKeys(motion->position.keys, static_cast<YzrPoint*>(motion->position.values), translation, count);
  SampleRotationKeys(motion->rotation.keys, static_cast<float*>(motion->rotation.values), rotation, count);
  SampleScaleKeys(motion->scale.keys, static_cast<YzrPoint*>(motion->scale.values), scaling, count);
  return motion;
}

YzrOmniMotion* ZnxYzrWriter::ConvertOmniMotion(ZnxNode* node) {
  ZnxLight* light = node ? node->GetLight() : nullptr;
  if (!light) return nullptr;
  const uint32_t count = KeyCount(node, false);
  Channel translation[3], colour[3];
  // Lights and cameras pass false, so a curve without keys is still sampled rather than replaced
  // by the static value.
  VectorChannels(node->LclTranslation, false, translation);
  VectorChannels(light->Color, false, colour);
  YzrOmniMotion* motion = nullptr;
  YzrInitOmniMotion(&motion, count, count);
  if (!motion || !YzrTracksSized(count, motion->position, motion->colour)) {
    YzrReleaseOmniMotion(&motion);
    return nullptr;
  }
  YzrCopyCut(motion->node.name, NodeName(node).c_str(), 10);
  YzrCopyCut(motion->node.parentName, AttributeParentName(node).c_str(), 20);
  SamplePositionKeys(motion->position.keys, static_cast<YzrPoint*>(motion->position.values), translation, count);
  SampleColorKeys(motion->colour.keys, static_cast<float*>(motion->colour.values), colour, count);
  return motion;
}

YzrSpotMotion* ZnxYzrWriter::ConvertSpotMotion(ZnxNode* node) {
  ZnxLight* light = node ? node->GetLight() : nullptr;
  if (!light) return nullptr;
  const uint32_t count = KeyCount(node, false);
  Channel translation[3], rotation[3], colour[3];
  VectorChannels(node->LclTranslation, false, translation);
  VectorChannels(node->LclRotation, false, rotation);
  VectorChannels(light->Color, false, colour);
  // The outer angle is a scalar property, so no channel name is given. The same channel later
  // fills both hotspot and falloff.
  const Channel cone = ChannelOf(light->OuterAngle, nullptr, light->OuterAngle.Get<double>(), false);
  // Roll is written as a single key from a default Channel.
  Channel roll;

  ZnxNode* target = node->GetTarget();
  uint32_t targetCount = count;
  Channel targetChannels[3];
  std::vector<float> computed[3];
  if (target) {
    // The target's key count comes from its own interval and may differ from the light's.
    targetCount = KeyCount(target, true);
    VectorChannels(target->LclTranslation, false, targetChannels);
  } else {
    // Ten units down the light's own -Y, frame by frame.
    for (uint32_t l = 0; l < count; ++l) {
      ZnxAffineMatrix turn;
      turn.SetRotation(ZnxVector4(rotation[0].At(l), rotation[1].At(l), rotation[2].At(l), 0.0));
      // With zero rotation and the light at (5, 2, 0), this gives a target at (5, -8, 0).
      const ZnxVector4 down = turn.MultiplyPoint(ZnxVector4(0.0, -10.0, 0.0, 1.0));
      for (int32_t c = 0; c < 3; ++c) computed[c].push_back(float(translation[c].At(l) + down[c]));
    }
    // These point into local vectors, so the target keys must be sampled before this method
    // returns.
    for (int32_t c = 0; c < 3; ++c) targetChannels[c].frames = &computed[c];
  }
  YzrSpotMotion* motion = nullptr;
  YzrInitSpotMotion(&motion, count, count, count, count, 1, targetCount);
  // Expected sizes are count for position, colour, hotspot and falloff, one key for roll, and
  // targetCount for the target position.
  if (!motion || !YzrTracksSized(count, motion->position, motion->colour, motion->hotspot, motion->falloff) ||
      !YzrTracksSized(1, motion->roll) || !YzrTracksSized(targetCount, motion->targetPosition)) {
    YzrReleaseSpotMotion(&motion);
    return nullptr;
  }
  // Kept in a local because a light without a target also uses it as the target's parent.
  const std::string parentName = AttributeParentName(node);
  YzrCopyCut(motion->node.name, NodeName(node).c_str(), 10);
  YzrCopyCut(motion->node.parentName, parentName.c_str(), 20);
  YzrCopyCut(motion->targetParentName, TargetParentName(target, parentName).c_str(), 20);
  SamplePositionKeys(motion->position.keys, static_cast<YzrPoint*>(motion->position.values), translation, count);
  SampleColorKeys(motion->colour.keys, static_cast<float*>(motion->colour.values), colour, count);
  SampleFloatKeys(motion->hotspot.keys, static_cast<float*>(motion->hotspot.values), cone, count);
  SampleFloatKeys(motion->falloff.keys, static_cast<float*>(motion->falloff.values), cone, count);
  SampleFloatKeys(motion->roll.keys, static_cast<float*>(motion->roll.values), roll, 1);
  SamplePositionKeys(motion->targetPosition.keys, static_cast<YzrPoint*>(motion->targetPosition.values),
                     targetChannels, targetCount);
  return motion;
}

// The horizontal field of view: an animated one from a copy of its curve with every key turned
// from vertical to horizontal (the scene's curve is left as it is), else the static one by the
// camera's aperture mode.
ZnxYzrWriter::Channel ZnxYzrWriter::FieldOfViewChannel(ZnxCamera* camera) {
  const double height = camera->GetApertureHeight();
  // A zero aperture height falls back to a ratio of 1.
  const double ratio = height != 0.0 ? camera->GetApertureWidth() / height : 1.0;
  const double squeeze = camera->GetSqueezeRatio();
  auto horizontal = [&](double v) {
    // The conversion is h = 2·atan(ratio·squeeze·tan(v/2)). For v = 90, ratio 1.5 and squeeze 1
    // this gives 2·atan(1.5) ≈ 112.6 degrees.
    const double h = 2.0 * std::atan(ratio * squeeze * std::tan(v * kYzrDegreesToRadians * 0.5)) * kYzrRadiansToDegrees;
    // A non-finite result keeps the input angle.
    return std::isfinite(h) ? h : v;
  };
  Channel result;
  ZnxAnimCurve* curve = mAnimationEnabled && mAnimLayer
                            ? camera->FieldOfView.GetCurveInLayer(mAnimLayer, camera->FieldOfView.GetName(), nullptr, false)
                            : nullptr;
  AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
  if (core) {
    // The whole time range is cloned. Keeping the copy in mCoreCopies lets the Channel go on
    // pointing at it after this call returns.
    AnimCurveCore* copy = core->Clone(ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite));
    if (copy) {
      mCoreCopies.push_back(copy);
      copy->BeginKeyModify();
      // An animated field of view is always converted as vertical, whatever the aperture mode.
      for (int32_t k = 0; k < copy->GetKeyCount(); ++k) copy->KeySetValue(k, float(horizontal(copy->GetKeyValue(k))));
      copy->EndKeyModify();
      result.core = copy;
      return result;
    }
  }
  double fov = camera->FieldOfView.Get<double>();
  // Modes other than these three keep FieldOfView unchanged.
  switch (camera->GetApertureMode()) {
    case ZnxCamera::eHorizAndVert: fov = camera->FieldOfViewX.Get<double>(); break;
    case ZnxCamera::eVertical: fov = horizontal(fov); break;
    case ZnxCamera::eFocalLength: fov = camera->ComputeFieldOfView(camera->FocalLength.Get<double>()); break;
    default: break;
  }
  result.value = float(fov);
  return result;
}

YzrCameraMotion* ZnxYzrWriter::ConvertCameraMotion(ZnxNode* node) {
  ZnxCamera* camera = node ? node->GetCamera() : nullptr;
  if (!camera) return nullptr;
  const uint32_t count = KeyCount(node, false);
  Channel translation[3], rotation[3];
  VectorChannels(node->LclTranslation, false, translation);
  VectorChannels(node->LclRotation, false, rotation);
  const Channel fieldOfView = FieldOfViewChannel(camera);
  // Left non-const because a camera without a target swaps it for computed values.
  Channel roll = ChannelOf(camera->Roll, nullptr, camera->Roll.Get<double>(), false);

  ZnxNode* target = node->GetTarget();
  uint32_t targetCount = count;
  Channel targetChannels[3];
  std::vector<float> computed[3];
  std::vector<float> computedRoll;
  if (target) {
    targetCount = KeyCount(target, true);
    VectorChannels(target->LclTranslation, false, targetChannels);
  } else {
    // Ten units down the camera's own X, and the roll that keeps its up axis towards +Y.
    for (uint32_t l = 0; l < count; ++l) {
      const ZnxVector4 p(translation[0].At(l), translation[1].At(l), translation[2].At(l), 0.0);
      ZnxAffineMatrix turn;
      turn.SetRotation(ZnxVector4(rotation[0].At(l), rotation[1].At(l), rotation[2].At(l), 0.0));
      // The aim point is the position plus (10, 0, 0) turned by the camera's rotation.
      const ZnxVector4 aim = p + turn.MultiplyPoint(ZnxVector4(10.0, 0.0, 0.0, 1.0));
      const ZnxVector4 up = turn.MultiplyPoint(ZnxVector4(0.0, 0.0, 1.0, 1.0));
      // This is 90 minus the angle between the turned +Z axis and +Y, in degrees. A level up axis
      // (up[1] = 0) gives 0, and one pointing straight along +Y gives 90.
      double r = 90.0 - std::acos(std::clamp(up[1], -1.0, 1.0)) * 180.0 / 3.1416;
      const ZnxVector4 lifted = up + p;
      // The aim point is used as a direction from the origin here, crossed with +Y.
      const ZnxVector4 side = ZnxVector4(aim[0], aim[1], aim[2], 0.0).CrossProduct(ZnxVector4(0.0, 1.0, 0.0, 0.0));
      auto length = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
      const double towards = length(side[0] - lifted[0], side[1] - lifted[1], side[2] - lifted[2]);
      const double away = length(-side[0] - lifted[0], -side[1] - lifted[1], -side[2] - lifted[2]);
      // The sign is flipped when the lifted up point lies no nearer to side than to its opposite.
      if (towards >= away) r = -r;
      // The camera's own roll at that frame is added to the computed one.
      computedRoll.push_back(float(r + roll.At(l)));
      for (int32_t c = 0; c < 3; ++c) computed[c].push_back(float(aim[c]));
    }
    for (int32_t c = 0; c < 3; ++c) targetChannels[c].frames = &computed[c];
    // The new channel reads only the computed values; the Roll curve was already folded in above.
    roll = Channel{};
    roll.frames = &computedRoll;
  }
  YzrCameraMotion* motion = nullptr;
  // Position, field of view and roll all need count keys, and the target needs targetCount.
  YzrInitCameraMotion(&motion, count, count, count, targetCount);
  if (!motion || !YzrTracksSized(count, motion->position, motion->fieldOfView, motion->roll) ||
      !YzrTracksSized(targetCount, motion->targetPosition)) {
    YzrReleaseCameraMotion(&motion);
    return nullptr;
  }
  const std::string parentName = AttributeParentName(node);
  YzrCopyCut(motion->node.name, NodeName(node).c_str(), 10);
  YzrCopyCut(motion->node.parentName, parentName.c_str(), 20);
  YzrCopyCut(motion->targetParentName, TargetParentName(target, parentName).c_str(), 20);
  SamplePositionKeys(motion->position.keys, static_cast<YzrPoint*>(motion->position.values), translation, count);
  SampleFloatKeys(motion->fieldOfView.keys, static_cast<float*>(motion->fieldOfView.values), fieldOfView, count);
  SampleFloatKeys(motion->roll.keys, static_cast<float*>(motion->roll.values), roll, count);
  SamplePositionKeys(motion->targetPosition.keys, static_cast<YzrPoint*>(motion->targetPosition.values),
                     targetChannels, targetCount);
  return motion;
}
