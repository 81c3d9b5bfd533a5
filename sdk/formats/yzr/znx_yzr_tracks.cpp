// YZR key-framer tracks into the static values and the TCB curves of the nodes and their
// attributes, at 30 frames per second in the take's base layer.

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <limits>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_filter_unroll.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/znx_yzr_reader.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/utils/znx_anim_curve_filter_key_reducer.h"

namespace {

// Values are packed per key, `floats` per key, so key k starts at float k * floats.
const float* YzrTrackValue(const YzrTrack& track, uint32_t key, uint32_t floats) {
  return static_cast<const float*>(track.values) + size_t(key) * floats;
}

// A relative rotation key as a quaternion in the scene's frame: the axis turned Y-up and made
// unit length; an axis of length 0 turns nothing.
ZnxQuaternion YzrKeyRotation(const float* value) {
  // value[0] is the angle and value[1..3] the axis. The file axis (x, y, z) turns Y-up as (x, z,
  // -y). The half angle is negated, and dividing sin by the length makes the axis unit length. For
  // example, a quarter turn about file Z gives the axis (0, 1, 0) and half = -π/4, so q = (0,
  // -0.7071, 0, 0.7071). A zero, NaN or infinite length, or a non-finite angle, gives the
  // identity.
  const double x = value[1], y = value[3], z = -double(value[2]);
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(value[0])) return ZnxQuaternion(0, 0, 0, 1);
  const double half = -double(value[0]) / 2.0;
  const double s = std::sin(half) / length;
  return ZnxQuaternion(x * s, y * s, z * s, std::cos(half));
}

// Converts the quaternion to Euler angles by way of a rotation matrix.
ZnxVector4 YzrEulerOf(const ZnxQuaternion& q) {
  ZnxAffineMatrix matrix;
  matrix.SetQuaternion(q);
  return matrix.GetRotation();
}

void YzrSetVector(ZnxProperty& property, double x, double y, double z) { property.Set(ZnxVector3(x, y, z)); }

}  // namespace

template <typename Value>
void ZnxYzrReader::WriteKeys(ZnxAnimCurve** curves, int32_t curveCount, const YzrTrack& track, Value value) {
  // The time mode for 30 frames per second is computed once, on the first call, and shared by
  // every call.
  static const int32_t mode = ZnxTime::TimeModeFromFrameRate(30.0, 0.001);
  for (int32_t c = 0; c < curveCount; ++c) {
    // Reserves room for every file key, clamped to INT32_MAX, before the edit begins; keys dropped
    // below simply leave spare room.
    curves[c]->ResizeKeyBuffer(int32_t(std::min<uint32_t>(track.keyCount, INT32_MAX)));
    curves[c]->KeyModifyBegin();
  }
  int64_t last = std::numeric_limits<int64_t>::min();
  int32_t index = 0;
  double components[3] = {0.0, 0.0, 0.0};
  // A null `keys` pointer stops the loop before the first key. `value` is called with the file key
  // index k, and only for accepted keys. This lets the rotation callback accumulate only the keys
  // that are kept. For example, frames 0, 10, 10, 5, 20 write keys at 0, 10 and 20 with index 0,
  // 1, 2.
  for (uint32_t k = 0; k < track.keyCount && track.keys; ++k) {
    const YzrKeyHeader& key = track.keys[k];
    // Frames must rise: a key at or before the last accepted one is dropped.
    if (int64_t(key.frame) <= last) continue;
    last = key.frame;
    ZnxTime time;
    time.SetTime(0, 0, 0, int64_t(key.frame), 0, mode);
    // Spline flag bits 0x1, 0x2 and 0x4 choose whether the stored tension, continuity and bias are
    // used; an unflagged parameter is 0.
    const float tension = (key.splineFlags & 0x1) ? key.tension : 0.0f;
    const float continuity = (key.splineFlags & 0x2) ? key.continuity : 0.0f;
    const float bias = (key.splineFlags & 0x4) ? key.bias : 0.0f;
    value(k, components);
    // Keys come in rising time, so each is added after the last one and then made a TCB key.
    for (int32_t c = 0; c < curveCount; ++c) {
      // The hint points at the previously added key, so the new key is placed right after it.
      int32_t hint = index - 1;
      const int32_t at = curves[c]->KeyAdd(time, &hint);
      if (at >= 0) curves[c]->KeySetTCB(at, time, float(components[c]), tension, continuity, bias);
    }
    ++index;
  }
  for (int32_t c = 0; c < curveCount; ++c) curves[c]->KeyModifyEnd();
  // With the Filter option, a key reducer at precision 1.0 runs over all the curves of the track
  // together.
  if (mOptions.filter) {
    ZnxAnimCurveFilterKeyReducer reducer;
    reducer.SetPrecision(1.0);
    reducer.Apply(curves, curveCount);
  }
}

namespace {

// The X, Y and Z curves of a three-value property in the layer, made when missing.
bool YzrVectorCurves(ZnxProperty& property, ZnxAnimLayer* layer, ZnxAnimCurve* (&curves)[3]) {
  // The curve node is created first, then each of the X, Y and Z curves. Any failure leaves
  // `curves` partly filled and returns false.
  if (!property.GetCurveNodeInLayer(layer, true)) return false;
  const char* channels[3] = {"X", "Y", "Z"};
  for (int32_t c = 0; c < 3; ++c) {
    curves[c] = property.GetCurveInLayer(layer, property.GetName(), channels[c], true);
    if (!curves[c]) return false;
  }
  return true;
}

}  // namespace

bool ZnxYzrReader::ConvertPositionTrack(ZnxNode* node, const YzrTrack& track) {
  if (!node) return false;
  // A file position (x, y, z) becomes (x·s, z·s, -y·s). With s = 5.08, (1, 2, 3) becomes (5.08,
  // 15.24, -10.16).
  const double s = PositionScale();
  auto convert = [&](uint32_t k, double* out) {
    const float* p = YzrTrackValue(track, k, 3);
    out[0] = p[0] * s;
    out[1] = p[2] * s;
    out[2] = -double(p[1]) * s;
  };
  double first[3] = {0.0, 0.0, 0.0};
  // The first key sets the static translation, or the origin when the track is empty. Curves are
  // made only when the track has keys and animation is on.
  if (track.keyCount > 0 && track.values) convert(0, first);
  YzrSetVector(node->LclTranslation, first[0], first[1], first[2]);
  if (track.keyCount == 0 || !AnimationOn()) return true;
  ZnxAnimCurve* curves[3];
  if (!YzrVectorCurves(node->LclTranslation, mBaseLayer, curves)) return false;
  WriteKeys(curves, 3, track, convert);
  return true;
}

bool ZnxYzrReader::ConvertRotationTrack(ZnxNode* node, const YzrTrack& track) {
  if (!node) return false;
  // The static rotation uses only key 0 by itself. The curves below compose every kept key with
  // the keys before it.
  ZnxVector4 first(0.0, 0.0, 0.0, 0.0);
  if (track.keyCount > 0 && track.values) first = YzrEulerOf(YzrKeyRotation(YzrTrackValue(track, 0, 4)));
  YzrSetVector(node->LclRotation, first[0], first[1], first[2]);
  if (track.keyCount == 0 || !AnimationOn()) return true;
  ZnxAnimCurve* curves[3];
  if (!YzrVectorCurves(node->LclRotation, mBaseLayer, curves)) return false;
  // Each key turns on from the one before: the accumulated rotation gives the Euler angles.
  ZnxQuaternion accumulated(0.0, 0.0, 0.0, 1.0);
  WriteKeys(curves, 3, track, [&](uint32_t k, double* out) {
    accumulated = YzrKeyRotation(YzrTrackValue(track, k, 4)).Product(accumulated);
    accumulated.Normalize();
    const ZnxVector4 euler = YzrEulerOf(accumulated);
    out[0] = euler[0];
    out[1] = euler[1];
    out[2] = euler[2];
  });
  // Each Euler triple is taken from a matrix independently of its neighbours, so the three curves
  // are passed to the unroll filter together afterwards at precision 0.25.
  ZnxAnimCurveFilterUnroll unroll;
  unroll.SetPrecision(0.25);
  unroll.Apply(curves, 3);
  return true;
}

bool ZnxYzrReader::ConvertScaleTrack(ZnxNode* node, const YzrTrack& track) {
  if (!node) return false;
  // Scale swaps the file's y and z but negates nothing, since a scale factor has no direction. An
  // empty track leaves scaling (1, 1, 1).
  auto convert = [&](uint32_t k, double* out) {
    const float* p = YzrTrackValue(track, k, 3);
    out[0] = p[0];
    out[1] = p[2];
    out[2] = p[1];
  };
  double first[3] = {1.0, 1.0, 1.0};
  if (track.keyCount > 0 && track.values) convert(0, first);
  YzrSetVector(node->LclScaling, first[0], first[1], first[2]);
  if (track.keyCount == 0 || !AnimationOn()) return true;
  ZnxAnimCurve* curves[3];
  if (!YzrVectorCurves(node->LclScaling, mBaseLayer, curves)) return false;
  WriteKeys(curves, 3, track, convert);
  return true;
}

bool ZnxYzrReader::ConvertColorTrack(ZnxNode* node, const YzrTrack& track) {
  // Colour keys go to the node attribute's Color with no axis change, defaulting to (1, 1, 1). A
  // node without an attribute returns false.
  ZnxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
  if (!attribute) return false;
  auto convert = [&](uint32_t k, double* out) {
    const float* c = YzrTrackValue(track, k, 3);
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
  };
  double first[3] = {1.0, 1.0, 1.0};
  if (track.keyCount > 0 && track.values) convert(0, first);
  YzrSetVector(attribute->Color, first[0], first[1], first[2]);
  if (track.keyCount == 0 || !AnimationOn()) return true;
  ZnxAnimCurve* curves[3];
  if (!YzrVectorCurves(attribute->Color, mBaseLayer, curves)) return false;
  WriteKeys(curves, 3, track, convert);
  return true;
}

bool ZnxYzrReader::ConvertScalarTrack(ZnxProperty& property, const YzrTrack& track, float defaultValue) {
  // `defaultValue` is used only when the track has no keys or no values.
  const double first = track.keyCount > 0 && track.values ? *YzrTrackValue(track, 0, 1) : defaultValue;
  property.Set<double>(first);
  if (track.keyCount == 0 || !AnimationOn()) return true;
  if (!property.GetCurveNodeInLayer(mBaseLayer, true)) return false;
  ZnxAnimCurve* curve = property.GetCurve(mBaseLayer, true);
  if (!curve) return false;
  WriteKeys(&curve, 1, track, [&](uint32_t k, double* out) { out[0] = *YzrTrackValue(track, k, 1); });
  return true;
}

bool ZnxYzrReader::ConvertObjectTracks() {
  // mObjectMotions and mObjectNodes are parallel by index. The first node whose position, rotation
  // or scale fails stops the whole conversion with false.
  for (size_t i = 0; i < mObjectMotions.size(); ++i) {
    const YzrObjectMotion& m = *mObjectMotions[i];
    ZnxNode* node = mObjectNodes[i];
    if (!ConvertPositionTrack(node, m.position) || !ConvertRotationTrack(node, m.rotation) ||
        !ConvertScaleTrack(node, m.scale)) {
      return false;
    }
  }
  return true;
}

void ZnxYzrReader::ConvertOmniTracks() {
  for (size_t j = 0; j < mOmniMotions.size(); ++j) {
    ZnxNode* node = mOmniNodes[j];
    ConvertPositionTrack(node, mOmniMotions[j]->position);
    ConvertColorTrack(node, mOmniMotions[j]->colour);
    // A negative match means this motion has no light; otherwise the match indexes both
    // mOmniAttributes and mOmniLights. Intensity is 100 times the multiplier, so a multiplier of
    // 0.5 gives 50. The track results are not checked, so one omni never stops the others.
    if (mOmniMatch[j] >= 0) {
      mOmniAttributes[size_t(mOmniMatch[j])]->Intensity.Set<double>(100.0 * mOmniLights[size_t(mOmniMatch[j])]->multiplier);
    }
  }
}

void ZnxYzrReader::ConvertSpotTracks() {
  for (size_t j = 0; j < mSpotMotions.size(); ++j) {
    const YzrSpotMotion& m = *mSpotMotions[j];
    ZnxNode* node = mSpotNodes[j];
    ConvertPositionTrack(node, m.position);
    ConvertColorTrack(node, m.colour);
    if (mSpotMatch[j] >= 0) {
      ZnxLight* light = mSpotAttributes[size_t(mSpotMatch[j])];
      // The hotspot track drives OuterAngle, falling back to 45 when the track is empty; a single
      // hotspot key of 33 gives an OuterAngle of 33.
      ConvertScalarTrack(light->OuterAngle, m.hotspot, 45.0f);
      light->Intensity.Set<double>(100.0 * mSpotLights[size_t(mSpotMatch[j])]->multiplier);
    }
    // The target node follows its own position track; mSpotTargetNodes is parallel with
    // mSpotMotions.
    ConvertPositionTrack(mSpotTargetNodes[j], m.targetPosition);
  }
}

void ZnxYzrReader::ConvertCameraTracks() {
  for (size_t j = 0; j < mCameraMotions.size(); ++j) {
    const YzrCameraMotion& m = *mCameraMotions[j];
    ZnxNode* node = mCameraNodes[j];
    ConvertPositionTrack(node, m.position);
    ZnxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    // The class is checked before the cast, because a camera motion's node may carry some other
    // attribute. Field of view defaults to 45 and roll to 0 when their tracks are empty.
    if (attribute && attribute->GetClassId().Is(ZnxCamera::ClassId)) {
      auto* camera = static_cast<ZnxCamera*>(attribute);
      ConvertScalarTrack(camera->FieldOfView, m.fieldOfView, 45.0f);
      ConvertScalarTrack(camera->Roll, m.roll, 0.0f);
    }
    ConvertPositionTrack(mCameraTargetNodes[j], m.targetPosition);
  }
}
