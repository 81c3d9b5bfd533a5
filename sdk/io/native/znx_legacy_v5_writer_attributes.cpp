// The node attribute inside a version-5 model block: the dispatch on the attribute type and
// the non-geometric kinds (nulls, markers, skeletons, cameras, camera switchers, lights and
// optical references).

#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_values.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_skeleton.h"

// Picks the writer for the node's attribute kind and returns that writer's result, so an
// unrecognised skeleton type makes this return false. A node without an attribute is written as a
// Null block with the default size. So is a mesh, NURBS or patch when "Model" is off. The default
// case with "Model" on writes no attribute fields and returns true. Cameras go through WriteCamera
// with the type field kept.
bool ZnxLegacyV5Writer::WriteNodeAttribute(ZnxNode* node) {
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  if (!attribute) return WriteNull(nullptr);
  // Read once before the switch; it decides whether mesh, NURBS and patch attributes are written
  // or replaced by a Null block.
  const bool model = Option("Model", true);
  switch (attribute->GetAttributeType()) {
    case ZnxNodeAttribute::eNull: return WriteNull(static_cast<ZnxNull*>(attribute));
    case ZnxNodeAttribute::eMarker: return WriteMarker(node);
    case ZnxNodeAttribute::eSkeleton: return WriteSkeleton(static_cast<ZnxSkeleton*>(attribute));
    case ZnxNodeAttribute::eMesh: return model ? WriteMesh(static_cast<ZnxMesh*>(attribute)) : WriteNull(nullptr);
    case ZnxNodeAttribute::eNurbs: return model ? WriteNurbs(static_cast<ZnxNurbs*>(attribute)) : WriteNull(nullptr);
    case ZnxNodeAttribute::ePatch: return model ? WritePatch(static_cast<ZnxPatch*>(attribute)) : WriteNull(nullptr);
    case ZnxNodeAttribute::eCamera: return WriteCamera(static_cast<ZnxCamera*>(attribute), false);
    case ZnxNodeAttribute::eCameraSwitcher:
      // Without its type a reader takes the model for a mesh: the kind is named first.
      mStream->WriteStringField("Type", "CameraSwitcher");
      return WriteCameraSwitcher(static_cast<ZnxCameraSwitcher*>(attribute));
    case ZnxNodeAttribute::eLight: return WriteLight(static_cast<ZnxLight*>(attribute));
    case ZnxNodeAttribute::eOpticalReference: return WriteOpticalReference(attribute);
    // With "Model" on, other kinds get no attribute fields at all; with it off they fall back to a
    // Null block.
    default: return model ? true : WriteNull(nullptr);
  }
}

// Writes a Null attribute block. A null pointer is allowed and gives a Size of 100.0 instead of
// reading the "Size" property, which is how WriteNodeAttribute covers nodes without an attribute
// or with geometry turned off.
bool ZnxLegacyV5Writer::WriteNull(ZnxNull* null) {
  mStream->WriteStringField("Type", "Null");
  mStream->WriteStringField("TypeFlags", "Null");
  mStream->BeginField("Properties");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 100);
  mStream->WriteDoubleField("Size", null ? ZnxV5Double(null, "Size") : 100.0);
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

bool ZnxLegacyV5Writer::WriteMarker(ZnxNode* node) {
  // Relies on WriteNodeAttribute having dispatched here only for eMarker attributes. The order of
  // output is: type fields, a Properties block, the two IK reach values for IK effectors, then a
  // "Color" channel with one default per axis.
  auto* marker = static_cast<ZnxMarker*>(node->GetNodeAttribute());
  const int32_t type = marker->GetType();
  static const char* const kTypes[] = {"Marker", "OpticalMarker", "FKEffector", "IKEffector"};
  // Only marker types 0 to 3 have a name here; any other type writes no "Type" field, while
  // "TypeFlags" is still written. For example, type 1 writes "OpticalMarker".
  if (type >= 0 && type <= 3) mStream->WriteStringField("Type", kTypes[type]);
  mStream->WriteStringField("TypeFlags", "Marker");
  double color[3];
  // Color is read once and reused, so the Properties colour and the three channel defaults always
  // match.
  ZnxV5Double3(marker, "Color", color);
  mStream->BeginField("Properties");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 100);
  mStream->WriteIntField("Look", ZnxV5Int(marker, "Look"));
  mStream->WriteDoubleField("Size", ZnxV5Double(marker, "Size"));
  mStream->WriteDoublesField("Color", color, 3);
  mStream->WriteIntField("ShowLabel", ZnxV5Bool(marker, "ShowLabel") ? 1 : 0);
  mStream->EndBlock();
  mStream->EndField();
  if (type == ZnxMarker::eEffectorIK) {
    // A reach value is written as a plain field only when the node has no animated property of
    // that type.
    if (!HasAnimatedPropertyOfType(node, "IK Reach Translation"))
      mStream->WriteDoubleField("IKReachTranslation", ZnxV5Double(marker, "IK Reach Translation"));
    if (!HasAnimatedPropertyOfType(node, "IK Reach Rotation"))
      mStream->WriteDoubleField("IKReachRotation", ZnxV5Double(marker, "IK Reach Rotation"));
  }
  // Nested channel blocks: an outer "Color" channel holding X, Y and Z channels whose defaults are
  // color[0], color[1] and color[2].
  mStream->BeginField("Channel");
  mStream->WriteString("Color");
  mStream->BeginBlock();
  static const char* const kAxes[] = {"X", "Y", "Z"};
  for (int32_t i = 0; i < 3; ++i) {
    mStream->BeginField("Channel");
    mStream->WriteString(kAxes[i]);
    mStream->BeginBlock();
    mStream->WriteDoubleField("Default", color[i]);
    mStream->EndBlock();
    mStream->EndField();
  }
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

bool ZnxLegacyV5Writer::WriteSkeleton(ZnxSkeleton* skeleton) {
  // Root and effector skeletons share the root layout. An unrecognised skeleton type writes
  // nothing and returns false, which WriteNodeAttribute passes up.
  switch (skeleton->GetSkeletonType()) {
    case ZnxSkeleton::eRoot:
    case ZnxSkeleton::eEffector: return WriteSkeletonRoot(skeleton);
    case ZnxSkeleton::eLimb: return WriteSkeletonLimb(skeleton);
    case ZnxSkeleton::eLimbNode: return WriteSkeletonLimbNode(skeleton);
    default: return false;
  }
}

namespace {

// Shared Properties block for the three skeleton layouts; only limbs and limb nodes pass
// withColor, so a root block has just Version and Size.
void V5SkeletonProperties(ZnxFieldStream* s, ZnxSkeleton* skeleton, bool withColor) {
  s->BeginField("Properties");
  s->BeginBlock();
  s->WriteIntField("Version", 100);
  s->WriteDoubleField("Size", ZnxV5Double(skeleton, "Size"));
  if (withColor) ZnxV5WriteDouble3(s, "Color", skeleton, "Color");
  s->EndBlock();
  s->EndField();
}

}  // namespace

bool ZnxLegacyV5Writer::WriteSkeletonRoot(ZnxSkeleton* skeleton) {
  mStream->WriteStringField("Type", "Root");
  // A root lists three type flags in one field, where limbs and limb nodes list only one.
  mStream->BeginField("TypeFlags");
  mStream->WriteString("Null");
  mStream->WriteString("Skeleton");
  mStream->WriteString("Root");
  mStream->EndField();
  V5SkeletonProperties(mStream, skeleton, false);
  return true;
}

bool ZnxLegacyV5Writer::WriteSkeletonLimb(ZnxSkeleton* skeleton) {
  mStream->WriteStringField("Type", "Limb");
  mStream->WriteStringField("TypeFlags", "Skeleton");
  // Only the limb layout carries a LimbLength field, written ahead of its Properties block.
  mStream->WriteDoubleField("LimbLength", ZnxV5Double(skeleton, "LimbLength"));
  V5SkeletonProperties(mStream, skeleton, true);
  return true;
}

bool ZnxLegacyV5Writer::WriteSkeletonLimbNode(ZnxSkeleton* skeleton) {
  mStream->WriteStringField("Type", "LimbNode");
  mStream->WriteStringField("TypeFlags", "Skeleton");
  V5SkeletonProperties(mStream, skeleton, true);
  return true;
}

// Packs four back-plate booleans into one bit set: fit image 1, center 2, keep ratio 4, crop 8.
// For example, fit image and keep ratio both on give 1 | 4 = 5.
int32_t ZnxLegacyV5Writer::GetBackPlateDisplayMode(ZnxCamera* camera) {
  return (ZnxV5Bool(camera, "BackPlateFitImage") ? 1 : 0) | (ZnxV5Bool(camera, "BackPlateCenter") ? 2 : 0) |
         (ZnxV5Bool(camera, "BackPlateKeepRatio") ? 4 : 0) | (ZnxV5Bool(camera, "BackPlateCrop") ? 8 : 0);
}

namespace {

// Maps the camera format index to its name; indices outside 0 to 10 fall back to "Custom", as does
// index 9. For example, format 3 gives "PAL".
const char* V5CameraFormatName(int32_t format) {
  static const char* const kNames[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",     "D1 PAL", "HD",
                                       "640x480", "320x200", "320x240", "Custom", "Full Screen"};
  return format >= 0 && format <= 10 ? kNames[format] : "Custom";
}

// Maps the film format index to its name; indices outside 0 to 11 fall back to "Custom".
const char* V5ApertureFormatName(int32_t format) {
  static const char* const kNames[] = {"Custom",
                                       "16mm Theatrical",
                                       "Super 16mm",
                                       "35mm Academy",
                                       "35mm TV Projection",
                                       "35mm Full Aperture",
                                       "35mm 1.85 Projection",
                                       "35mm Anamorphic",
                                       "70mm Projection",
                                       "VistaVision",
                                       "Dynavision",
                                       "Imax"};
  return format >= 0 && format <= 11 ? kNames[format] : "Custom";
}

}  // namespace

// Writes the camera fields in a fixed order, each read from a camera property that often has a
// different name from the field. The lambdas d, i, b and v write a double, an int, a boolean as 0
// or 1, and a three-double vector. omitType drops only the leading "Type" string;
// WriteNodeAttribute always keeps it.
bool ZnxLegacyV5Writer::WriteCamera(ZnxCamera* camera, bool omitType) {
  ZnxFieldStream* s = mStream;
  auto d = [&](const char* field, const char* property) { s->WriteDoubleField(field, ZnxV5Double(camera, property)); };
  auto i = [&](const char* field, const char* property) { s->WriteIntField(field, ZnxV5Int(camera, property)); };
  auto b = [&](const char* field, const char* property) { s->WriteIntField(field, ZnxV5Bool(camera, property) ? 1 : 0); };
  auto v = [&](const char* field, const char* property) { ZnxV5WriteDouble3(s, field, camera, property); };
  if (!omitType) s->WriteStringField("Type", "Camera");
  s->WriteStringField("TypeFlags", "Camera");
  s->WriteIntField("Version", 220);
  // The Name field comes from the first node using this camera, and is empty when there is none.
  ZnxNode* user = camera->GetNode(0);
  s->WriteStringField("Name", user ? user->GetName() : "");
  v("Position", "Position");
  v("Up", "UpVector");
  v("LookAt", "InterestPosition");
  d("Roll", "Roll");
  d("TurnTable", "TurnTable");
  // This "Type" field is the projection type written as an int, separate from the leading string
  // "Type" field.
  i("Type", "CameraProjectionType");
  s->WriteStringField("FormatName", V5CameraFormatName(ZnxV5Int(camera, "CameraFormat")));
  i("AspectType", "AspectRatioMode");
  d("AspectW", "AspectWidth");
  d("AspectH", "AspectHeight");
  d("PixelRatio", "PixelAspectRatio");
  d("NearPlane", "NearPlane");
  d("FarPlane", "FarPlane");
  b("CameraLock", "LockMode");
  s->WriteStringField("ApertureFormat", V5ApertureFormatName(ZnxV5Int(camera, "FilmFormatIndex")));
  i("ApertureMode", "ApertureMode");
  // Film width and height go out together as one two-value field.
  const double film[2] = {ZnxV5Double(camera, "FilmWidth"), ZnxV5Double(camera, "FilmHeight")};
  s->WriteDoublesField("CameraAperture", film, 2);
  d("SqueezeRatio", "FilmSqueezeRatio");
  d("FocalLength", "FocalLength");
  d("Aperture", "FieldOfView");
  d("FieldOfViewXProperty", "FieldOfViewX");
  d("FieldOfViewYProperty", "FieldOfViewY");
  d("OpticalCenterXProperty", "OpticalCenterX");
  d("OpticalCenterYProperty", "OpticalCenterY");
  const ZnxString media = GetMediaName(camera);
  // Media is written only when the camera has a non-empty media name.
  if (!media.IsEmpty()) s->WriteStringField("Media", media.CStr());
  i("ViewFrustumPlane", "ViewFrustumBackPlaneMode");
  b("ForegroundTransparent", "ShowFrontplate");
  d("BackgroundTreshold", "BackgroundAlphaTreshold");
  s->WriteIntField("DisplayMode", GetBackPlateDisplayMode(camera));
  d("ViewFrustumPlaneDistance", "BackPlaneDistance");
  i("ViewFrustumPlaneDistanceMode", "BackPlaneDistanceMode");
  b("ViewLookAt", "ViewCameraToLookAt");
  b("ViewFrustum", "ViewFrustumNearFarPlane");
  b("ShowGrid", "ShowGrid");
  b("ShowAzimut", "ShowAzimut");
  b("ShowName", "ShowName");
  b("ShowInfoOnMoving", "ShowInfoOnMoving");
  b("ShowTimeCode", "ShowTimeCode");
  b("DisplaySafeArea", "DisplaySafeArea");
  i("SafeAreaStyle", "SafeAreaDisplayStyle");
  b("DisplaySafeAreaOnRender", "DisplaySafeAreaOnRender");
  b("ShowAudio", "ShowAudio");
  v("BackGroundColor", "BackgroundColor");
  v("AudioColor", "AudioColor");
  b("UseFrameColor", "UseFrameColor");
  v("FrameColor", "FrameColor");
  // The CameraAndLens block holds three multi-value fields whose values are positional, so their
  // write order fixes what a reader finds in each slot.
  s->BeginField("CameraAndLens");
  s->BeginBlock();
  s->BeginField("DepthOfField");
  s->WriteInt(ZnxV5Bool(camera, "UseDepthOfField") ? 1 : 0);
  s->WriteInt(ZnxV5Int(camera, "FocusSource"));
  s->WriteDouble(ZnxV5Double(camera, "FocusAngle"));
  s->WriteDouble(ZnxV5Double(camera, "FocusDistance"));
  s->EndField();
  s->BeginField("Antialiasing");
  s->WriteInt(ZnxV5Bool(camera, "UseAntialiasing") ? 1 : 0);
  s->WriteInt(ZnxV5Int(camera, "AntialiasingMethod"));
  s->WriteDouble(ZnxV5Double(camera, "AntialiasingIntensity"));
  s->EndField();
  s->BeginField("OverSampling");
  s->WriteInt(ZnxV5Int(camera, "FrameSamplingCount"));
  s->WriteInt(ZnxV5Int(camera, "FrameSamplingType"));
  s->WriteInt(ZnxV5Bool(camera, "UseAccumulationBuffer") ? 1 : 0);
  s->EndField();
  b("UseOverSamplingTime", "UseRealTimeDOFAndAA");
  s->EndBlock();
  s->EndField();
  return true;
}

// Writes only the switcher body; its "Type" field is written by WriteNodeAttribute just before
// this call.
bool ZnxLegacyV5Writer::WriteCameraSwitcher(ZnxCameraSwitcher* switcher) {
  mStream->WriteStringField("AnimationMode", "Global");
  mStream->WriteIntField("Version", 100);
  mStream->WriteStringField("Name", "Camera Switcher");
  mStream->WriteIntField("CameraId", switcher->GetDefaultCameraIndex());
  mStream->WriteIntField("CameraName", 100);
  return true;
}

bool ZnxLegacyV5Writer::WriteLight(ZnxLight* light) {
  mStream->WriteStringField("Type", "Light");
  mStream->WriteStringField("TypeFlags", "Light");
  mStream->WriteIntField("GeometryVersion", 123);
  mStream->WriteIntField("LightTypeVersion", 202);
  mStream->WriteIntField("LightType", ZnxV5Int(light, "LightType"));
  mStream->WriteIntField("CastLight", ZnxV5Bool(light, "CastLightOnObject") ? 1 : 0);
  ZnxV5WriteDouble3(mStream, "Color", light, "Color");
  mStream->WriteDoubleField("Intensity", ZnxV5Double(light, "Intensity"));
  // The cone angle is taken from the light's outer angle property.
  mStream->WriteDoubleField("ConeAngle", ZnxV5Double(light, "OuterAngle"));
  mStream->WriteDoubleField("Fog", ZnxV5Double(light, "Fog"));
  return true;
}

// Writes only the two type fields; the attribute itself is not read.
bool ZnxLegacyV5Writer::WriteOpticalReference(ZnxNodeAttribute* /*attribute*/) {
  mStream->WriteStringField("Type", "Optical");
  mStream->WriteStringField("TypeFlags", "Marker");
  return true;
}
