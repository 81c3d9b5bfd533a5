/*
 * Drives a camera's node, target node and up node from pointer input. BeginAction, MoveAction and
 * DoAction change only a desired state (position, target, up-node position, orientation and
 * orthographic zoom), and Update moves the real camera toward that state each frame, smoothly or
 * in one jump. Connecting a camera through the Camera property saves its placement, aligns it to
 * its target and resets the desired state from it; with Restore set, that saved placement is
 * written back before the property changes again and on destruction. Frame and FocusOnScreenPoint
 * move the desired state to the scene's bounding box or to a picked point.
 */
#include "sdk/scene/znx_camera_manipulator.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_convert_value.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_evaluation_cache.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxCameraManipulator)

namespace {

// Every one of the first n components differs by at most e.
bool ManipulatorWithin(const ZnxVector4& a, const ZnxVector4& b, double e, int n = 4) {
  for (int i = 0; i < n; ++i) {
    if (std::fabs(a[i] - b[i]) > e) return false;
  }
  return true;
}

ZnxVector4 ManipulatorPointOf(const ZnxProperty& property) {
  ZnxVector3 value;
  // A property that is invalid or fails to read gives the default vector instead of a point.
  if (!property.IsValid() || !property.Get(&value, 14)) return ZnxVector4();
  return ZnxVector4(value[0], value[1], value[2], 1.0);
}

ZnxAffineMatrix ManipulatorEulerMatrix(const ZnxVector4& degrees) {
  ZnxAffineMatrix m;
  m.SetRotationOnlyXYZ(degrees);
  return m;
}

// A camera value at the time, animated when an evaluator has it; the plain value otherwise.
double ManipulatorNumberAt(const ZnxProperty& property, const ZnxTime& time) {
  double value = 0.0;
  // Falls back to the stored value when there is no evaluator, the evaluated record is invalid or
  // empty, or it cannot be converted.
  if (ZnxAnimEvaluator* evaluator = property.GetEvaluator()) {
    const ZnxPropertyEvaluation* record = evaluator->GetPropertyValue(property, time, true);
    if (record && record->mValid && record->GetValue() &&
        ZnxConvertValue(&value, 12, record->GetValue(), record->GetTypeCode())) {
      return value;
    }
  }
  property.Get(&value, 12);
  return value;
}

// The property's value and, when the current layer already animates it, the channel defaults,
// so that the evaluated value follows the manipulation.
void ManipulatorWriteTriple(ZnxProperty property, const ZnxVector4& v, bool curveDefaults) {
  if (!property.IsValid()) return;
  const ZnxVector3 value(v[0], v[1], v[2]);
  property.Set(&value, 14, true);
  if (!curveDefaults) return;
  // Each of the three channels gets the matching component, so an already animated value agrees
  // with what was just written.
  if (ZnxAnimCurveNode* curveNode = property.GetCurveNode(false)) {
    for (int i = 0; i < 3; ++i) curveNode->SetChannelValue(i, v[i]);
  }
}

bool ManipulatorFinite(const ZnxVector4& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]);
}

}  // namespace

void ZnxCameraManipulator::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  // A view tool, never part of the stored scene.
  SetObjectFlag(eSavable, false);
  // The desired state starts equal to the camera; otherwise the first Update would pull the camera
  // somewhere else.
  SyncFromCamera();
}

void ZnxCameraManipulator::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const float zero = 0.0f;
  const bool yes = true;
  const bool no = false;
  const double speed = 10.0;
  // The driven camera is the first source connected to this property (see GetCamera).
  Camera = ZnxConstructProperty(this, ZnxObjectDT, "Camera", ZnxPropertyDefault(), force);
  ViewportWidth =
      ZnxConstructProperty(this, ZnxFloatDT, "ViewportWidth", ZnxPropertyDefault{&zero, 11}, force);
  ViewportHeight =
      ZnxConstructProperty(this, ZnxFloatDT, "ViewportHeight", ZnxPropertyDefault{&zero, 11}, force);
  Smooth = ZnxConstructProperty(this, ZnxBoolDT, "Smooth", ZnxDefaultBool(yes), force);
  SmoothSpeed = ZnxConstructProperty(this, ZnxNumberDT, "SmoothSpeed", ZnxDefaultDouble(speed), force);
  InvertX = ZnxConstructProperty(this, ZnxBoolDT, "InvertX", ZnxDefaultBool(no), force);
  InvertY = ZnxConstructProperty(this, ZnxBoolDT, "InvertY", ZnxDefaultBool(no), force);
  Restore = ZnxConstructProperty(this, ZnxBoolDT, "Restore", ZnxDefaultBool(no), force);
}

void ZnxCameraManipulator::Destruct(bool recursive) {
  // With Restore set, the camera gets back the placement it had when it was connected.
  if (Restore.Get<bool>()) RestoreSavedPlacement();
  ZnxObject::Destruct(recursive);
}

void ZnxCameraManipulator::RestoreSavedPlacement() {
  SetCameraPosition(mSavedPosition);
  SetCameraRotation(mSavedRotation);
  SetTargetPosition(mSavedTarget);
}

bool ZnxCameraManipulator::ConnectNotify(const ZnxConnectEvent& event) {
  if (event.mKind == ZnxConnectEvent::eConnectRequest && event.mDestination && event.mSource &&
      *event.mDestination == Camera) {
    ZnxCamera* camera = ZnxObjectCast<ZnxCamera>(event.mSource->GetOwner());
    // An animated camera would fight the manipulator on every frame.
    if (camera && *event.mSource == camera->GetRootProperty() &&
        (camera->Roll.IsAnimated() || IsTransformAnimated(camera->GetNode(0)))) {
      return false;
    }
  }
  return ZnxObject::ConnectNotify(event);
}

bool ZnxCameraManipulator::PropertyNotify(int32_t kind, const ZnxProperty& property) {
  if (property == Camera) {
    if (kind == eZnxPropertySetRequest) {
      // A set request comes before the change, so the old camera is restored while it is still
      // connected.
      if (Restore.Get<bool>()) RestoreSavedPlacement();
    } else if (kind == eZnxPropertySet) {
      // The placement is saved before AlignCameraToTarget, so Restore brings back the camera's own
      // rotation and not the aligned one.
      mSavedPosition = GetCameraPosition();
      mSavedRotation = GetCameraRotation();
      mSavedTarget = GetTargetPosition();
      AlignCameraToTarget();
      SyncFromCamera();
    }
  }
  return ZnxObject::PropertyNotify(kind, property);
}

bool ZnxCameraManipulator::IsTransformAnimated(ZnxNode* node) {
  // Walks from the node up through every parent.
  for (; node; node = node->GetParent()) {
    if (node->LclTranslation.IsAnimated() || node->LclRotation.IsAnimated() ||
        node->LclScaling.IsAnimated()) {
      return true;
    }
  }
  return false;
}

// ---- the driven objects ----------------------------------------------------------------------

ZnxCamera* ZnxCameraManipulator::GetCamera() const {
  if (!Camera.IsValid()) return nullptr;
  return ZnxObjectCast<ZnxCamera>(Camera.GetSource(0));
}

ZnxNode* ZnxCameraManipulator::GetCameraNode() const {
  ZnxCamera* camera = GetCamera();
  return camera ? camera->GetNode(0) : nullptr;
}

ZnxNode* ZnxCameraManipulator::GetTargetNode() const {
  ZnxNode* node = GetCameraNode();
  return node ? ZnxObjectCast<ZnxNode>(node->LookAtProperty.GetSource(0)) : nullptr;
}

ZnxNode* ZnxCameraManipulator::GetUpNode() const {
  ZnxNode* node = GetCameraNode();
  return node ? ZnxObjectCast<ZnxNode>(node->UpVectorProperty.GetSource(0)) : nullptr;
}

ZnxVector4 ZnxCameraManipulator::GetCameraPosition() const {
  ZnxNode* node = GetCameraNode();
  return node ? ManipulatorPointOf(node->LclTranslation) : ZnxVector4();
}

ZnxVector4 ZnxCameraManipulator::GetCameraRotation() const {
  ZnxNode* node = GetCameraNode();
  return node ? ManipulatorPointOf(node->LclRotation) : ZnxVector4();
}

ZnxVector4 ZnxCameraManipulator::GetTargetPosition() const {
  ZnxCamera* camera = GetCamera();
  if (!camera) return ZnxVector4();
  // A target node's translation takes precedence over the camera's InterestPosition.
  if (ZnxNode* target = GetTargetNode()) return ManipulatorPointOf(target->LclTranslation);
  return ManipulatorPointOf(camera->InterestPosition);
}

ZnxVector4 ZnxCameraManipulator::GetUpNodePosition() const {
  ZnxNode* up = GetUpNode();
  return up ? ManipulatorPointOf(up->LclTranslation) : ZnxVector4();
}

ZnxAffineMatrix ZnxCameraManipulator::GetCameraOrientation() const {
  ZnxAffineMatrix m = ManipulatorEulerMatrix(GetCameraRotation());
  // Orientation is the local rotation followed by the post-rotation; SetCameraOrientation removes
  // the post-rotation again, so writing back what was read leaves LclRotation as it was.
  if (ZnxNode* node = GetCameraNode()) m *= ManipulatorEulerMatrix(ManipulatorPointOf(node->PostRotation));
  return m;
}

void ZnxCameraManipulator::SetCameraPosition(const ZnxVector4& position) {
  if (ZnxNode* node = GetCameraNode()) ManipulatorWriteTriple(node->LclTranslation, position, true);
}

void ZnxCameraManipulator::SetCameraRotation(const ZnxVector4& rotation) {
  if (ZnxNode* node = GetCameraNode()) ManipulatorWriteTriple(node->LclRotation, rotation, true);
}

void ZnxCameraManipulator::SetTargetPosition(const ZnxVector4& position) {
  if (ZnxNode* target = GetTargetNode()) {
    ManipulatorWriteTriple(target->LclTranslation, position, true);
  } else if (ZnxCamera* camera = GetCamera()) {
    // InterestPosition is written without touching curve defaults.
    ManipulatorWriteTriple(camera->InterestPosition, position, false);
  }
}

void ZnxCameraManipulator::SetUpNodePosition(const ZnxVector4& position) {
  if (ZnxNode* up = GetUpNode()) ManipulatorWriteTriple(up->LclTranslation, position, true);
}

void ZnxCameraManipulator::SetCameraOrientation(const ZnxAffineMatrix& orientation) {
  ZnxNode* node = GetCameraNode();
  if (!node) return;
  ZnxAffineMatrix m = orientation;
  m *= ManipulatorEulerMatrix(ManipulatorPointOf(node->PostRotation)).Inverse();
  SetCameraRotation(m.GetRotationOnly());
}

bool ZnxCameraManipulator::IsOrthographic() const {
  ZnxCamera* camera = GetCamera();
  int32_t type = 0;
  return camera && camera->CameraProjectionType.Get(&type, 10) && type == ZnxCamera::eOrthogonal;
}

// ---- state -----------------------------------------------------------------------------------

void ZnxCameraManipulator::SyncFromCamera() {
  // Any action in progress is dropped, and the desired state is read back from the live camera.
  mAction = None;
  mLastX = mLastY = mLastZ = 0.0f;
  mActionStart = mActionSide = mActionUp = mActionBack = ZnxVector4();
  mFlipped = false;
  mDesiredOrthoZoom = 0.0;
  if (ZnxCamera* camera = GetCamera()) camera->OrthoZoom.Get(&mDesiredOrthoZoom, 12);
  mDesiredPosition = GetCameraPosition();
  mDesiredTarget = GetTargetPosition();
  mDesiredUpPosition = GetUpNodePosition();
  mDesiredOrientation = GetCameraOrientation();
}

double ZnxCameraManipulator::ComputeLookAtBasis(ZnxVector4& back, ZnxVector4& up,
                                                ZnxVector4& side, const ZnxVector4& position,
                                                const ZnxVector4& target,
                                                const ZnxVector4& upVector) const {
  // Without a camera the output vectors are left untouched and the distance is 0.
  if (!GetCamera()) return 0.0;
  back = position - target;
  back[3] = 0.0;
  // The distance is taken before normalizing; it is the length from target to position.
  const double distance = back.Length();
  if (ManipulatorWithin(back, ZnxVector4(), 1e-6)) {
    // Position and target coincide: back falls back to roughly the x axis.
    back[0] = 1.0;
  } else {
    back.Normalize();
  }
  up = upVector;
  // A zero up vector becomes the y axis.
  if (ManipulatorWithin(up, ZnxVector4(), 1e-6, 3)) up[1] = 1.0;
  // Example: position (0,0,10), target 0, up (0,1,0) give back (0,0,1), side (-1,0,0) and up
  // (0,1,0), an orthonormal frame even when the given up vector was not perpendicular to back.
  side = back.CrossProduct(up);
  side.Normalize();
  up = side.CrossProduct(back);
  up.Normalize();
  return distance;
}

double ZnxCameraManipulator::ComputeLookAtRotation(ZnxAffineMatrix& rotation,
                                                   const ZnxVector4& position,
                                                   const ZnxVector4& target,
                                                   const ZnxVector4& upVector) const {
  ZnxVector4 back, up, side;
  const double distance = ComputeLookAtBasis(back, up, side, position, target, upVector);
  rotation.SetIdentity();
  // The rows are back, up, side in that order; BeginAction and MoveAction read rows 0, 1 and 2
  // with exactly this meaning.
  const ZnxVector4* rows[3] = {&back, &up, &side};
  for (int r = 0; r < 3; ++r) {
    ZnxVector4 row = rotation.GetRow(r);
    for (int c = 0; c < 3; ++c) row[c] = (*rows[r])[c];
    rotation.SetRow(r, row);
  }
  return distance;
}

void ZnxCameraManipulator::AlignCameraToTarget() {
  ZnxCamera* camera = GetCamera();
  if (!camera) return;
  ZnxAffineMatrix rotation;
  // Uses the UpVector property as the up vector; called when a camera is connected.
  ComputeLookAtRotation(rotation, GetCameraPosition(), GetTargetPosition(),
                        ManipulatorPointOf(camera->UpVector));
  SetCameraOrientation(rotation);
}

// ---- actions ---------------------------------------------------------------------------------

void ZnxCameraManipulator::BeginAction(int32_t action, float x, float y) {
  // Cleared first, so a missing camera leaves no action running.
  mAction = None;
  ZnxCamera* camera = GetCamera();
  if (!camera) return;
  mAction = action;
  mLastX = x;
  mLastY = y;
  mLastZ = 0.0f;
  mActionStart = mDesiredPosition;
  // The axes are snapshotted from the desired orientation; Move scales these copies and never the
  // orientation itself.
  mActionSide = mDesiredOrientation.GetRow(2);
  mActionUp = mDesiredOrientation.GetRow(1);
  mActionBack = mDesiredOrientation.GetRow(0);
  if (IsOrthographic()) {
    // Orthographic views cannot orbit, so Orbit becomes FreePan.
    if (mAction == Orbit) mAction = FreePan;
  } else if (mAction == Orbit) {
    // A desired up row with negative y means the view is upside down, which reverses the
    // horizontal orbit direction in MoveAction.
    mFlipped = mDesiredOrientation.GetRow(1)[1] < 0.0;
    // A perspective orbit turns about the camera's UpVector property rather than the view's
    // current up.
    mActionUp = ManipulatorPointOf(camera->UpVector);
    mActionUp[3] = 1.0;
  }
}

void ZnxCameraManipulator::DoAction(int32_t action, float x, float y, float z) {
  // Starting at (0,0) makes x, y and z plain deltas; the action is cleared again afterwards.
  BeginAction(action, 0.0f, 0.0f);
  MoveAction(x, y, z);
  mAction = None;
}

ZnxVector4 ZnxCameraManipulator::LimitDollyPosition(const ZnxVector4& proposed) const {
  ZnxVector4 a = mDesiredTarget - mActionStart;
  ZnxVector4 b = mDesiredTarget - proposed;
  a[3] = b[3] = 0.0;
  // A proposed point within one unit of the target, or past it (b pointing opposite to a), is
  // clamped one unit short of the target on the start-to-target line. Example: start (0,0,10),
  // target 0, proposed (0,0,-2) give a dot product of -20, so the result is (0,0,1).
  if (b.Length() < 1.0 || a.DotProduct(b) < 0.0) {
    ZnxVector4 unit = a;
    unit.Normalize();
    ZnxVector4 limited = mDesiredTarget - unit;
    limited[3] = proposed[3];
    return limited;
  }
  return proposed;
}

void ZnxCameraManipulator::MoveAction(float x, float y, float z) {
  if (!GetCamera() || mAction == None) return;
  // Deltas are measured from the last movement that was actually processed.
  double dx = static_cast<double>(x) - mLastX;
  double dy = static_cast<double>(y) - mLastY;
  const double dz = static_cast<double>(z) - mLastZ;
  // Slow drags accumulate: the last position stays until the pointer really moved.
  if (std::fabs(dx) <= 1e-6 && std::fabs(dy) <= 1e-6 && std::fabs(dz) <= 1e-6) return;
  if (InvertX.Get<bool>()) dx = -dx;
  if (InvertY.Get<bool>()) dy = -dy;

  const bool ortho = IsOrthographic();
  ZnxVector4 side = mActionSide;
  ZnxVector4 up = mActionUp;
  ZnxVector4 back = mActionBack;
  if (mAction != Orbit) {
    ZnxVector4 toTarget = mDesiredTarget - mDesiredPosition;
    toTarget[3] = 0.0;
    const double distance = toTarget.Length();
    // Dolly speed follows the target distance: 500 away moves 0.5 per unit, while 5 away uses the
    // floor of 0.01.
    back *= std::clamp(distance / 1000.0, 0.01, 1000.0);
    if (!ortho) {
      // A view of no width gives no pan scale: the motion is skipped rather than turned into
      // an infinite camera position.
      const double width = ViewportWidth.Get<float>();
      // Example: a distance of 100 over a width of 800 pans 0.125 per pixel, so a drag across the
      // whole view moves about one target distance.
      const double scale = width > 0.0 ? distance / width : 0.0;
      side *= scale;
      up *= scale;
    }
  }

  const bool hasUpNode = GetUpNode() != nullptr;
  switch (mAction) {
    case Orbit: {
      // The horizontal direction is negated unless the view is flipped, so an upside-down view
      // still turns the way the pointer moves.
      if (!mFlipped) dx = -dx;
      ZnxQuaternion qSide;
      // Vertical motion turns about the current side row; horizontal motion turns about the axis
      // chosen in BeginAction.
      qSide.SetAxisAngle(mDesiredOrientation.GetRow(2), dy / 3.0);
      qSide.Normalize();
      ZnxQuaternion qUp;
      qUp.SetAxisAngle(mActionUp, dx / 3.0);
      qUp.Normalize();
      ZnxAffineMatrix q;
      q.SetQuaternionOnly(qUp * qSide);
      // Position and up node rotate about the target, so the distance to the target is kept.
      mDesiredPosition = mDesiredTarget + q.MultiplyPoint(mDesiredPosition - mDesiredTarget);
      mDesiredPosition[3] = 1.0;
      if (hasUpNode) {
        mDesiredUpPosition =
            mDesiredTarget + q.MultiplyPoint(mDesiredUpPosition - mDesiredTarget);
        mDesiredUpPosition[3] = 1.0;
      }
      mDesiredOrientation = q * mDesiredOrientation;
      break;
    }
    case Dolly: {
      // Horizontal and vertical motion count with opposite signs.
      const double d = dy - dx;
      if (ortho) {
        // Orthographic zoom changes by a relative step: zoom 2 with d 100 gives 2.2. The negated
        // test also replaces NaN with the 0.001 floor.
        double zoom = mDesiredOrthoZoom + d * mDesiredOrthoZoom / 1000.0;
        if (!(zoom > 0.001)) zoom = 0.001;
        mDesiredOrthoZoom = zoom;
        break;
      }
      ZnxVector4 proposed = mDesiredPosition + back * d;
      proposed[3] = 1.0;
      proposed = LimitDollyPosition(proposed);
      // Nothing moves when the limit leaves the camera where it was.
      if (ManipulatorWithin(proposed, mDesiredPosition, 1e-6)) break;
      const ZnxVector4 shift = proposed - mDesiredPosition;
      mDesiredPosition = proposed;
      if (hasUpNode) {
        // The up node follows by the same shift, keeping its offset from the camera.
        mDesiredUpPosition += shift;
        mDesiredUpPosition[3] = 1.0;
      }
      break;
    }
    case Pan: {
      // Position, target and up node all move together, so the view direction stays the same; in
      // orthographic views the step is scaled by the zoom.
      ZnxVector4 t = side * dx + up * dy;
      if (ortho) t *= mDesiredOrthoZoom;
      t[3] = 0.0;
      mDesiredPosition += t;
      mDesiredTarget += t;
      if (hasUpNode) mDesiredUpPosition += t;
      break;
    }
    case FreePan: {
      ZnxVector4 t = side * dx + up * dy;
      // z moves along the view; in perspective views it goes through the same limit as Dolly, and
      // in orthographic views it changes the zoom instead.
      ZnxVector4 m = back * (-dz);
      if (!ortho) {
        ZnxVector4 proposed = mDesiredPosition + m;
        proposed[3] = 1.0;
        proposed = LimitDollyPosition(proposed);
        m = proposed - mDesiredPosition;
        if (ManipulatorWithin(proposed, mDesiredPosition, 1e-6)) m = ZnxVector4();
      } else {
        double zoom = mDesiredOrthoZoom - dz * mDesiredOrthoZoom / 1000.0;
        if (!(zoom > 0.001)) zoom = 0.001;
        mDesiredOrthoZoom = zoom;
        t *= mDesiredOrthoZoom;
        m = ZnxVector4();
      }
      t[3] = 0.0;
      m[3] = 0.0;
      mDesiredPosition += t + m;
      mDesiredTarget += t;
      if (hasUpNode) mDesiredUpPosition += t + m;
      break;
    }
    default:
      break;
  }
  // Recorded only after real motion (see the early return above).
  mLastX = x;
  mLastY = y;
  mLastZ = z;
}

// ---- framing ---------------------------------------------------------------------------------

bool ZnxCameraManipulator::Frame(bool selectedOnly, const ZnxTime& time) {
  ZnxScene* scene = GetScene();
  if (!scene || !GetCamera()) return false;
  ZnxVector4 low, high, centre;
  // Nodes without geometry count with their positions, so that a scene of nulls, lights and
  // cameras can be framed too; the camera's own node does not, or it would frame itself.
  if (!scene->ComputeContentBoundingBox(low, high, centre, selectedOnly, time, GetCameraNode())) return false;
  centre[3] = 1.0;
  // Keeps the current view direction by shifting the camera as far as the target moves to the box
  // centre.
  ZnxVector4 viewPoint = mDesiredPosition + (centre - mDesiredTarget);
  viewPoint[3] = 1.0;
  ZnxVector4 position =
      ComputeFramingPosition(low, high, centre, viewPoint, mDesiredOrientation, time);
  // A non-finite result leaves the desired state untouched and reports failure.
  if (!ManipulatorFinite(position)) return false;
  position[3] = 1.0;
  if (GetUpNode()) {
    // The up node moves by the same offset as the camera.
    mDesiredUpPosition += position - mDesiredPosition;
    mDesiredUpPosition[3] = 1.0;
  }
  mDesiredTarget = centre;
  mDesiredPosition = position;
  return true;
}

void ZnxCameraManipulator::FocusOnScreenPoint(float x, float y, bool cullBackFaces, const ZnxTime& time) {
  ZnxScene* scene = GetScene();
  ZnxCamera* camera = GetCamera();
  if (!scene || !camera) return;
  ZnxArray<ZnxNode*> nodes;
  const int32_t count = scene->GetSourceObjectCount<ZnxNode>();
  // Candidates are every visible node of the scene except the root.
  for (int32_t i = 0; i < count; ++i) {
    ZnxNode* node = scene->GetSourceObject<ZnxNode>(i);
    if (node && node != scene->GetRootNode() && node->Show.Get<bool>()) nodes.Add(node);
  }
  if (nodes.GetCount() == 0) return;
  float width = 0.0f, height = 0.0f;
  ViewportWidth.Get(&width, 11);
  ViewportHeight.Get(&height, 11);
  // The camera's pick direction points back toward the camera; the ray goes into the scene.
  ZnxVector4 direction = camera->ComputeScreenToWorldDirection(x, y, width, height, time) * -1.0;
  direction[3] = 0.0;
  ZnxVector4 origin = mDesiredPosition;
  origin[3] = 1.0;
  // No usable ray (an empty viewport) hits nothing.
  if (!ManipulatorFinite(direction) || ManipulatorWithin(direction, ZnxVector4(), 1e-12, 3)) return;
  bool found = false;
  // The current target is the default, so a pick with no hit ends at the check below without
  // changing anything.
  ZnxVector4 best = mDesiredTarget;
  double bestDistance = 0.0;
  for (ZnxNode* node : nodes) {
    ZnxVector4 hit;
    if (!node->EvaluateRayIntersection(hit, origin, direction, cullBackFaces, time)) continue;
    const double distance = (hit - origin).Length();
    // The first hit, then only strictly closer ones: ties keep the earlier node.
    if (!found || distance < bestDistance) {
      best = hit;
      bestDistance = distance;
      found = true;
    }
  }
  best[3] = 1.0;
  // No hit, or a hit at the current target, leaves the view alone.
  if (ManipulatorWithin(best, mDesiredTarget, 1e-6)) return;
  // The camera and up node shift as much as the target does, keeping the view direction and
  // distance.
  ZnxVector4 shift = best - mDesiredTarget;
  shift[3] = 0.0;
  mDesiredTarget = best;
  mDesiredPosition += shift;
  mDesiredPosition[3] = 1.0;
  if (GetUpNode()) {
    mDesiredUpPosition += shift;
    mDesiredUpPosition[3] = 1.0;
  }
}

ZnxVector4 ZnxCameraManipulator::ComputeFramingPosition(const ZnxVector4& low,
                                                        const ZnxVector4& high,
                                                        const ZnxVector4& centre,
                                                        const ZnxVector4& viewPoint,
                                                        const ZnxAffineMatrix& orientation,
                                                        const ZnxTime& time) {
  ZnxVector4 dir = viewPoint - centre;
  dir[3] = 0.0;
  // Camera at the box centre: it backs away along the x axis.
  if (ManipulatorWithin(dir, ZnxVector4(), 1e-6)) {
    dir[0] = 1.0;
  } else {
    dir.Normalize();
  }
  const ZnxVector4 corners[8] = {
      {low[0], low[1], low[2], 1.0},   {high[0], low[1], low[2], 1.0},
      {high[0], high[1], low[2], 1.0}, {low[0], high[1], low[2], 1.0},
      {low[0], low[1], high[2], 1.0},  {high[0], low[1], high[2], 1.0},
      {high[0], high[1], high[2], 1.0}, {low[0], high[1], high[2], 1.0}};
  ZnxCamera* camera = GetCamera();
  if (!camera) return ZnxVector4();
  const bool ortho = IsOrthographic();
  if (ortho) {
    // Orthographic views use the direction from the saved target to the saved position taken at
    // connect time.
    dir = mSavedPosition - mSavedTarget;
    dir[3] = 0.0;
    dir.Normalize();
  }
  const double focal = ManipulatorNumberAt(camera->FocalLength, time);
  const double fov = camera->ComputeFieldOfView(focal);
  double aspect = 0.0;
  camera->FilmAspectRatio.Get(&aspect, 12);
  const double nearPlane = ManipulatorNumberAt(camera->NearPlane, time);
  const double farPlane = ManipulatorNumberAt(camera->FarPlane, time);

  const ZnxAffineMatrix inverse = orientation.Inverse();
  // Each corner is taken into the camera's orientation frame. v is its depth along the view
  // direction, and lo and hi bound what remains of it across that direction.
  ZnxVector4 e = inverse.MultiplyPoint(dir);
  e[3] = 0.0;
  const double ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  // The largest finite double is the starting value, so the first corner always replaces it.
  double vmax = -1.7976931348623157e308;
  double vmin = 1.7976931348623157e308;
  ZnxVector4 lo(1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308, 0.0);
  ZnxVector4 hi(-1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308, 0.0);
  for (const ZnxVector4& corner : corners) {
    ZnxVector4 offset = corner - centre;
    offset[3] = 0.0;
    ZnxVector4 c = inverse.MultiplyPoint(offset);
    const double v = e[0] * c[0] + e[1] * c[1] + e[2] * c[2];
    vmax = std::max(vmax, v);
    vmin = std::min(vmin, v);
    // A zero e removes nothing, and the full corner offset counts as the across part.
    const double along = ee > 0.0 ? v / ee : 0.0;
    for (int i = 0; i < 3; ++i) {
      const double p = c[i] - e[i] * along;
      lo[i] = std::min(lo[i], p);
      hi[i] = std::max(hi[i], p);
    }
  }
  // A zero aspect or field of view has no framing distance; fall back to the plain box size
  // instead of sending an infinite position to the camera.
  const double s = ortho ? aspect : (aspect != 0.0 ? 1.0 / aspect : 1.0);
  const double extent = std::sqrt(std::pow(s * std::fabs(hi[0] - lo[0]), 2) +
                                  std::pow(s * std::fabs(hi[1] - lo[1]), 2) +
                                  std::pow(s * std::fabs(hi[2] - lo[2]), 2));
  const double halfAngle = std::atan(fov * 0.008726646259971648);
  double distance = halfAngle > 0.0 && std::isfinite(halfAngle) ? extent / halfAngle : extent;
  // The larger of the depth range and the extent, so a flat box still has a size.
  const double size = std::max(vmax - vmin, extent);
  if (!(size > 0.0)) {
    // A single point (one node without geometry): seen from the distance the camera keeps.
    ZnxVector4 view = mDesiredPosition - mDesiredTarget;
    view[3] = 0.0;
    distance = view.Length() > 0.0 ? view.Length() : 1.0;
  }
  // The box lies wholly in front of the camera: one much deeper than it is wide (a rod seen
  // end-on) would otherwise take the camera inside it.
  distance = std::max(distance, vmax + 0.1 * size);
  // The clip planes move to keep the box, not the camera: pushing the camera back past a near
  // plane of fixed size left a small model a dot in the middle of the view, and pulling it in
  // from the far plane cut a large one. The near plane comes in to half the distance of the
  // box's nearest point, the far plane goes out past its farthest.
  const double nearest = distance - vmax;
  // Example: distance 20 with vmax 2 and vmin -2 give nearest 18 and farthest 22, so the near
  // plane comes in to at most 9 and the far plane goes out to at least 22.22. The negated tests
  // also replace NaN planes.
  const double farthest = distance - vmin;
  if (!(nearPlane <= nearest * 0.5)) camera->NearPlane.Set(nearest * 0.5);
  if (!(farPlane >= farthest * 1.01)) camera->FarPlane.Set(farthest * 1.01);
  // Example: an extent of 500 gives an orthographic zoom of 0.5.
  if (ortho) mDesiredOrthoZoom = extent * 0.001;
  ZnxVector4 result = centre + dir * distance;
  result[3] = 1.0;
  return result;
}

// ---- per frame -------------------------------------------------------------------------------

void ZnxCameraManipulator::Update(const ZnxTime& elapsed) {
  ZnxCamera* camera = GetCamera();
  if (!camera) return;
  ZnxVector4 position = GetCameraPosition();
  ZnxVector4 target = GetTargetPosition();
  double zoom = 0.0;
  camera->OrthoZoom.Get(&zoom, 12);
  // w is forced to 1, so the four-component comparisons below compare points only.
  position[3] = target[3] = mDesiredPosition[3] = mDesiredTarget[3] = 1.0;
  // Already at the desired state: nothing is written.
  if (ManipulatorWithin(position, mDesiredPosition, 1e-6) &&
      ManipulatorWithin(target, mDesiredTarget, 1e-6) &&
      std::fabs(zoom - mDesiredOrthoZoom) <= 1e-6) {
    return;
  }
  const bool ortho = IsOrthographic();
  const bool hasUpNode = GetUpNode() != nullptr;
  ZnxAffineMatrix m = GetCameraOrientation();
  ZnxVector4 up = GetUpNodePosition();

  // Jumps when smoothing is off, when no time has passed, or when within 0.01, so the last small
  // remainder snaps into place instead of creeping.
  bool jump = !Smooth.Get<bool>() || elapsed.Get() == 0 ||
              (ManipulatorWithin(position, mDesiredPosition, 0.01) &&
               ManipulatorWithin(target, mDesiredTarget, 0.01) &&
               std::fabs(zoom - mDesiredOrthoZoom) <= 1e-5);
  if (!jump) {
    // The fraction of the remaining way covered this frame: 1/60 s at speed 10 gives about 0.167,
    // capped at 1.
    double f = std::fabs(elapsed.GetSecondDouble() * SmoothSpeed.Get<double>());
    if (!(f <= 1.0)) f = 1.0;
    ZnxVector4 cur = position - target;
    ZnxVector4 des = mDesiredPosition - mDesiredTarget;
    cur[3] = des[3] = 0.0;
    const ZnxVector4 cross = cur.CrossProduct(des);
    // When the current and desired offsets from the target are parallel, the camera moves in a
    // straight line; otherwise it orbits the target by slerping the orientation and rotating the
    // offset by the same step.
    if (ManipulatorWithin(cross, ZnxVector4(), 1e-6, 3)) {
      position += (mDesiredPosition - position) * f;
      if (hasUpNode) up += (mDesiredUpPosition - up) * f;
    } else {
      const ZnxAffineMatrix s = m.Slerp(mDesiredOrientation, f);
      const ZnxAffineMatrix delta = s * m.Inverse();
      m = s;
      position = target + delta.MultiplyPoint(cur);
      if (hasUpNode) {
        ZnxVector4 upOffset = up - target;
        upOffset[3] = 0.0;
        up = target + delta.MultiplyPoint(upOffset);
      }
      const double curLength = cur.Length();
      const double desLength = des.Length();
      // Then the distance to the target changes by the fraction f of the difference, along the
      // line toward the target.
      if (std::fabs(curLength - desLength) > 1e-6) {
        ZnxVector4 u = target - position;
        u[3] = 0.0;
        u.Normalize();
        const ZnxVector4 step = u * ((curLength - desLength) * f);
        position += step;
        up += step;
      }
      // A target that is moving carries the camera along by the same fraction.
      if (!ManipulatorWithin(target, mDesiredTarget, 1e-6)) {
        ZnxVector4 w = mDesiredTarget - target;
        w[3] = 0.0;
        const double length = w.Length();
        w.Normalize();
        const ZnxVector4 step = w * (length * f);
        position += step;
        up += step;
      }
    }
    // The target itself moves last, so the steps above are measured from its old place.
    target += (mDesiredTarget - target) * f;
    if (ortho) zoom += (mDesiredOrthoZoom - zoom) * f;
  } else {
    m = mDesiredOrientation;
    position = mDesiredPosition;
    target = mDesiredTarget;
    if (hasUpNode) up = mDesiredUpPosition;
    if (ortho) zoom = mDesiredOrthoZoom;
  }
  position[3] = target[3] = up[3] = 1.0;
  // Written back through the setters, which also update existing curve defaults; without a target
  // node, the target goes to InterestPosition.
  SetCameraOrientation(m);
  SetCameraPosition(position);
  SetTargetPosition(target);
  if (hasUpNode) SetUpNodePosition(up);
  if (ortho) camera->OrthoZoom.Set(&zoom, 12, true);
}
