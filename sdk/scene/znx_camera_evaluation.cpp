// The camera's position, look-at point, up direction and pick ray at a time.

#include <cmath>

#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_convert_value.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_evaluation_cache.h"
#include "sdk/scene/znx_node.h"

namespace {

constexpr double kTolerance = 1e-6;

bool NearZero(const ZnxVector4& v, int components) {
  for (int i = 0; i < components; ++i) {
    if (std::fabs(v[i]) > kTolerance) return false;
  }
  return true;
}

ZnxVector4 TranslationOf(ZnxNode* node, const ZnxTime& time) {
  ZnxVector4 t = node->EvaluateGlobalTransform(time).GetTranslation();
  t[3] = 1.0;
  return t;
}

// A property's value at the time from its evaluator, so that animation moves it; the plain
// value when no evaluation is at hand. Type 12 reads a number, 14 a triple. Forced: a write
// to a camera property does not make the evaluator's record of it stale.
bool ValueAt(const ZnxProperty& property, const ZnxTime& time, void* out, int32_t type) {
  if (ZnxAnimEvaluator* evaluator = property.GetEvaluator()) {
    const ZnxPropertyEvaluation* record = evaluator->GetPropertyValue(property, time, true);
    if (record && record->mValid && record->GetValue() &&
        ZnxConvertValue(out, type, record->GetValue(), record->GetTypeCode())) {
      return true;
    }
  }
  return property.Get(out, type);
}

double NumberAt(const ZnxProperty& property, const ZnxTime& time) {
  double value = 0.0;
  ValueAt(property, time, &value, 12);
  return value;
}

ZnxVector4 PointAt(const ZnxProperty& property, const ZnxTime& time) {
  ZnxVector3 value;
  ValueAt(property, time, &value, 14);
  return ZnxVector4(value[0], value[1], value[2], 1.0);
}

}  // namespace

ZnxVector4 ZnxCamera::EvaluatePosition(const ZnxTime& time) const {
  if (ZnxNode* node = GetNode(0)) return TranslationOf(node, time);
  return PointAt(Position, time);
}

ZnxVector4 ZnxCamera::EvaluateLookAtPosition(const ZnxTime& time) const {
  ZnxNode* node = GetNode(0);
  if (node) {
    if (ZnxNode* target = node->GetTarget()) return TranslationOf(target, time);
    if (node->LclRotation.GetCurveNode(false)) {
      ZnxVector4 ahead = node->EvaluateGlobalTransform(time).MultiplyPoint(
          ZnxVector4(1.0, 0.0, 0.0, 1.0));
      ahead[3] = 1.0;
      return ahead;
    }
  }
  return PointAt(InterestPosition, time);
}

ZnxVector4 ZnxCamera::EvaluateUpDirection(const ZnxVector4& position, const ZnxVector4& lookAt,
                                          const ZnxTime& time) {
  ZnxNode* node = GetNode(0);
  // Roll turns the frame about its viewing axis (row 0) at the end.
  ZnxAffineMatrix roll;
  bool rolled = false;
  const double rollAngle = NumberAt(Roll, time);
  if (std::fabs(rollAngle) > kTolerance) {
    roll.SetRotation(ZnxVector4(rollAngle, 0.0, 0.0, 0.0));
    rolled = true;
  }

  ZnxVector4 d = position - lookAt;
  if (NearZero(d, 4)) {
    d[0] = 1.0;
  } else {
    d.Normalize();
  }
  ZnxVector4 up(0.0, 0.0, 0.0, 0.0);
  ZnxVector4 side(0.0, 0.0, 0.0, 0.0);
  bool framed = false;

  if (ZnxNode* upTarget = node ? node->GetTargetUp() : nullptr) {
    // The part of the direction to the up target that is square to the viewing line.
    const ZnxVector4 v = TranslationOf(upTarget, time) - position;
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double vd = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
    up = v - d * (vd / dd);
    if (NearZero(up, 4)) {
      up[1] = 1.0;
    } else {
      up.Normalize();
    }
    if (rolled) {
      side = d.CrossProduct(up);
      side.Normalize();
    }
    framed = true;
  } else if (node) {
    // A camera looking down its own +X axis takes its frame from its rotation.
    ZnxAffineMatrix rotation, post;
    rotation.SetRotationOnlyXYZ(PointAt(node->LclRotation, time));
    post.SetRotationOnlyXYZ(PointAt(node->PostRotation, time));
    rotation.MultiplyInPlace(post);
    d[3] = 0.0;
    const ZnxVector4 axis = rotation.GetRow(0);
    bool along = true;
    for (int i = 0; i < 4; ++i) along = along && std::fabs(d[i] - axis[i]) <= kTolerance;
    if (along) {
      d = axis;
      up = rotation.GetRow(1);
      side = rotation.GetRow(2);
      framed = true;
    }
  }
  if (!framed) {
    const ZnxVector4 upVector = PointAt(UpVector, time);
    side = d.CrossProduct(upVector);
    if (side.Length() < kTolerance) {
      // The up vector lies along the viewing line: keep the side of the last answer.
      side = d.CrossProduct(mLastUpDirection);
    } else {
      side.Normalize();
    }
    up = side.CrossProduct(d);
    up.Normalize();
  }

  // Never let the up side flip between two calls.
  if (up.DotProduct(mLastUpDirection) < 0.0) {
    roll.SetIdentity();
    roll.SetRotation(ZnxVector4(180.0, 0.0, 0.0, 0.0));
    rolled = true;
  }
  ZnxVector4 result = up;
  if (rolled) {
    ZnxAffineMatrix frame;
    frame.SetRow(0, d);
    frame.SetRow(1, up);
    frame.SetRow(2, side);
    frame.MultiplyInPlace(roll);
    result = frame.GetRow(1);
  }
  mLastUpDirection = result;
  return result;
}

ZnxVector4 ZnxCamera::ComputeScreenToWorldDirection(float x, float y, float width, float height,
                                                    const ZnxTime& time) {
  const ZnxVector4 none(0.0, 0.0, 0.0, 0.0);
  if (!(width > 0.0f) || !(height > 0.0f)) return none;
  const float nx = x * 2.0f / width - 1.0f;
  const float ny = 1.0f - y * 2.0f / height;
  const ZnxMatrix projection = ComputeProjectionMatrix(
      static_cast<int32_t>(width), static_cast<int32_t>(height), width > height);
  const ZnxVector4 eye = EvaluatePosition(time);
  const ZnxVector4 target = EvaluateLookAtPosition(time);
  const ZnxVector4 up = EvaluateUpDirection(eye, target, time);
  ZnxMatrix view;
  view.SetLookTargetRightHanded(eye, target, up);
  // The view applies first, then the projection.
  const ZnxMatrix inverse = (projection * view).Inverse();
  // The depths -1 and 1 are the near and far planes of the perspective projection; any two
  // depths give the same line, and these two never map to a point at infinity.
  const ZnxVector4 nearPoint = inverse.MultiplyNormalize(ZnxVector4(nx, ny, -1.0, 1.0));
  const ZnxVector4 farPoint = inverse.MultiplyNormalize(ZnxVector4(nx, ny, 1.0, 1.0));
  ZnxVector4 direction = nearPoint - farPoint;
  direction.Normalize();
  return direction;
}
