/*
 * Implements the stereo camera rig: a camera whose Stereo type, interaxial separation,
 * zero-parallax distance and toe-in decide where each eye sits and turns relative to the rig, and
 * what film offset it gets. The eye cameras are not stored as pointers; they are sources connected
 * to the LeftCamera and RightCamera object properties and are read back with a class check. The
 * local eye matrix feeds the global one, which applies the rig node's transform at time 0.
 * ConnectProperties wires each eye's lens and film-back properties to the rig's own, so the eyes
 * follow the rig.
 */
#include "sdk/scene/znx_camera_stereo.h"

#include <cmath>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxCameraStereo)

namespace {

// Display texts for the Stereo enum, indexed by EStereoType. Their order must match eNone through
// eParallel and the count of 4 passed to ZnxAddEnumTexts.
const char* const kStereoTypes[] = {"None", "Converged", "Off-axis", "Parallel"};

constexpr double kRadToDeg = 57.29577951308232;

double StereoNumber(const ZnxProperty& property) {
  double value = 0.0;
  property.Get(&value, 12);
  return value;
}

int32_t StereoInteger(const ZnxProperty& property) {
  int32_t value = 0;
  property.Get(&value, 10);
  return value;
}

// Every result of a division by the zero-parallax distance. A zero distance puts the
// convergence point at infinity, where the eyes are parallel: the term vanishes rather than
// turning into an infinity (or NaN) that every matrix built from it would carry.
double ParallaxTerm(double numerator, double divisor) {
  // An exact zero is caught first. The isfinite check then also zeroes a result that overflows or
  // that comes from a NaN operand.
  if (divisor == 0.0) return 0.0;
  const double value = numerator / divisor;
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace

void ZnxCameraStereo::ConstructProperties(bool force) {
  // The camera's properties are built first, so every rig property follows all of them in property
  // order.
  ZnxCamera::ConstructProperties(force);
  const uint32_t animatable = ZnxPropertyFlags::eAnimatable;
  const int32_t none = eNone;
  const double zero = 0.0;
  const ZnxString empty;
  const ZnxPropertyDefault text{&empty, 18};
  // Stereo is an enum that defaults to eNone. Unlike the five numbers below, it is not animatable.
  Stereo = ZnxConstructProperty(this, ZnxEnumDT, "Stereo", ZnxDefaultEnum(none), force);
  ZnxAddEnumTexts(Stereo, kStereoTypes, 4);
  InteraxialSeparation = ZnxConstructProperty(this, ZnxNumberDT, "InteraxialSeparation",
                                              ZnxDefaultDouble(zero), force, animatable);
  ZeroParallax = ZnxConstructProperty(this, ZnxNumberDT, "ZeroParallax", ZnxDefaultDouble(zero),
                                      force, animatable);
  ToeInAdjust = ZnxConstructProperty(this, ZnxNumberDT, "ToeInAdjust", ZnxDefaultDouble(zero),
                                     force, animatable);
  FilmOffsetRightCam = ZnxConstructProperty(this, ZnxNumberDT, "FilmOffsetRightCam",
                                            ZnxDefaultDouble(zero), force, animatable);
  FilmOffsetLeftCam = ZnxConstructProperty(this, ZnxNumberDT, "FilmOffsetLeftCam",
                                           ZnxDefaultDouble(zero), force, animatable);
  RightCamera = ZnxConstructProperty(this, ZnxObjectDT, "RightCamera", {}, force);
  LeftCamera = ZnxConstructProperty(this, ZnxObjectDT, "LeftCamera", {}, force);
  PrecompFileName = ZnxConstructProperty(this, ZnxWqStringDT, "PrecompFileName", text, force);
  RelativePrecompFileName =
      ZnxConstructProperty(this, ZnxWqStringDT, "RelativePrecompFileName", text, force);
}

ZnxStringList ZnxCameraStereo::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("CameraStereo", 0);
  return flags;
}

void ZnxCameraStereo::Reset() { RestoreClassDefaults(); }

// ---- eye cameras ---------------------------------------------------------------------------

bool ZnxCameraStereo::SetEyeCamera(ZnxProperty& eye, ZnxCamera* camera) {
  if (!eye.NotifySetRequest()) return false;
  // Any former eye is dropped before the new one is tried. A null camera or a failed connection
  // therefore leaves the slot empty and still returns false.
  eye.DisconnectAllSources();
  if (!camera || !eye.ConnectSource(camera, 0)) return false;
  eye.SetValueOrigin(0);
  eye.NotifySetDone();
  return true;
}

ZnxCamera* ZnxCameraStereo::GetEyeCamera(const ZnxProperty& eye) const {
  ZnxObject* source = eye.GetSource(0);
  // An eye counts only if its class is, or derives from, the camera class. Any other object in the
  // slot reads as no eye.
  if (!source || !source->GetClassId().Is(ZnxCamera::ClassId)) return nullptr;
  return static_cast<ZnxCamera*>(source);
}

bool ZnxCameraStereo::SetLeftCamera(ZnxCamera* camera) { return SetEyeCamera(LeftCamera, camera); }
bool ZnxCameraStereo::SetRightCamera(ZnxCamera* camera) {
  return SetEyeCamera(RightCamera, camera);
}
ZnxCamera* ZnxCameraStereo::GetLeftCamera() const { return GetEyeCamera(LeftCamera); }
ZnxCamera* ZnxCameraStereo::GetRightCamera() const { return GetEyeCamera(RightCamera); }

// ---- eye transforms and film offsets -------------------------------------------------------

ZnxAffineMatrix ZnxCameraStereo::EyeLocalMatrix(double side) const {
  const int32_t type = StereoInteger(Stereo);
  const double separation = StereoNumber(InteraxialSeparation);
  const double toeIn = StereoNumber(ToeInAdjust);
  ZnxVector4 translation(0.0, 0.0, 0.0, 1.0);
  ZnxVector4 rotation(0.0, 0.0, 0.0, 0.0);
  // Every type except eNone moves the eye half the separation along X. With a separation of 6.5,
  // the right eye sits at +3.25 and the left at -3.25.
  if (type != eNone) translation[0] = side * separation * 0.5;
  // Off-axis eyes turn about Y by the toe-in alone, and parallel eyes do not turn at all.
  if (type == eOffAxis) rotation[1] = side * toeIn;
  if (type == eConverged) {
    // Converged eyes turn by atan(half the separation / distance), in degrees, plus the toe-in.
    // Separation 6.5 at distance 100 gives atan(6.5 / 200), about 1.86 degrees. A zero distance
    // gives 0.
    const double convergence =
        std::atan(ParallaxTerm(separation, StereoNumber(ZeroParallax) * 2.0)) * kRadToDeg;
    rotation[1] = side * (convergence + toeIn);
  }
  return ZnxAffineMatrix(translation, rotation, ZnxVector4(1.0, 1.0, 1.0, 1.0));
}

ZnxAffineMatrix ZnxCameraStereo::EyeGlobalMatrix(double side) const {
  // Without a node the rig has no placement, so the identity is returned.
  ZnxNode* node = GetNode(0);
  if (!node) return ZnxAffineMatrix();
  // The eye's offset within the rig first, then the rig's node.
  return node->EvaluateGlobalTransform(ZnxTime(0)) * EyeLocalMatrix(side);
}

ZnxAffineMatrix ZnxCameraStereo::GetLeftCameraGlobalMatrix() const { return EyeGlobalMatrix(-1.0); }
ZnxAffineMatrix ZnxCameraStereo::GetRightCameraGlobalMatrix() const {
  return EyeGlobalMatrix(1.0);
}

ZnxAffineMatrix ZnxCameraStereo::GetLeftCameraLocalMatrix() const { return EyeLocalMatrix(-1.0); }
ZnxAffineMatrix ZnxCameraStereo::GetRightCameraLocalMatrix() const { return EyeLocalMatrix(1.0); }

double ZnxCameraStereo::EyeFilmOffset(double side) const {
  // A negative side picks the left eye; any other value picks the right.
  const ZnxCamera* eye = side < 0.0 ? GetLeftCamera() : GetRightCamera();
  if (!eye) return 0.0;
  const double own = StereoNumber(side < 0.0 ? FilmOffsetLeftCam : FilmOffsetRightCam);
  switch (StereoInteger(Stereo)) {
    case eNone:
    case eParallel:
      return 0.0;
    case eConverged:
      return own;
    case eOffAxis: {
      // Off-axis shifts the film by focal length times separation over the zero-parallax distance
      // times 50.8. The left eye adds the shift and the right subtracts it. With focal length
      // 50.8, separation 6.5 and distance 100, the shift is 0.065. A zero distance gives no shift.
      const double shift =
          ParallaxTerm(StereoNumber(FocalLength) * StereoNumber(InteraxialSeparation),
                       StereoNumber(ZeroParallax) * 50.8);
      return side < 0.0 ? shift + own : own - shift;
    }
    default:
      // A Stereo value outside the enum keeps the eye camera's own FilmOffsetX.
      return StereoNumber(eye->FilmOffsetX);
  }
}

double ZnxCameraStereo::ComputeLeftCameraFilmOffset() const { return EyeFilmOffset(-1.0); }
double ZnxCameraStereo::ComputeRightCameraFilmOffset() const { return EyeFilmOffset(1.0); }

bool ZnxCameraStereo::ConnectProperties() {
  ZnxCamera* left = GetLeftCamera();
  ZnxCamera* right = GetRightCamera();
  // Checked before any connection is made, so a rig with only one eye changes nothing.
  if (!left || !right) return false;
  // Pointers to the six camera properties that each eye takes from the rig. FilmOffsetX is not
  // among them.
  ZnxProperty ZnxCamera::*const kShared[] = {&ZnxCamera::FocalLength, &ZnxCamera::FarPlane,
                                             &ZnxCamera::NearPlane,   &ZnxCamera::FilmWidth,
                                             &ZnxCamera::FilmHeight,  &ZnxCamera::FilmSqueezeRatio};
  for (ZnxCamera* eye : {left, right}) {
    // Each eye property gets the rig's property of the same name as its source.
    for (ZnxProperty ZnxCamera::*member : kShared) {
      (eye->*member).ConnectSourceProperty(this->*member);
    }
  }
  return true;
}

ZnxCameraStereo* ZnxNode::GetCameraStereo() const {
  // Returns the node's default attribute of the stereo type, cast to the rig. A node holding a
  // plain camera yields null.
  return static_cast<ZnxCameraStereo*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eCameraStereo, ZnxCameraStereo::ClassId));
}
