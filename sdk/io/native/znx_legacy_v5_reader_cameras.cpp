// Cameras, camera switchers and lights of version-5 models. The new layout keeps only the
// fields both native layouts share; the old one carries the whole camera in the Model block,
// its thresholds given by the camera's own "Version" (the block's second one).

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_model_fields.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_light.h"

namespace {

// Cameras of these versions on keep their aspect as doubles, their lens as a focal length and
// their background as a media name.
constexpr int32_t kV5CameraDoubleAspectVersion = 117;
// Below this version, the "Aperture" field is read as the field of view instead of a focal length.
constexpr int32_t kV5CameraFocalLengthVersion = 210;
// Below this version, the background is a file name and the camera is entered in the background
// table.
constexpr int32_t kV5CameraMediaVersion = 200;
// Lights of a type version above this one carry colour, intensity, cone and fog.
constexpr int32_t kV5LightValuesVersion = 201;

// Matched by V5CamerasIndexOf as 1-based positions: "NTSC" gives 2 and an unknown name gives 0.
constexpr const char* kV5CameraFormats[] = {"D1 NTSC", "NTSC",    "PAL",     "D1 PAL",  "HD",
                                            "640x480", "320x200", "320x240", "128x128", "Full Screen"};
// Also matched 1-based after the type prefix is stripped: "35mm Academy" gives 3. An empty format
// gives 4 in V5CamerasReadLens, and an unknown non-empty one gives 0.
constexpr const char* kV5ApertureFormats[] = {
    "16mm Theatrical",      "Super 16mm",      "35mm Academy",    "35mm TV Projection",
    "35mm Full Aperture",   "35mm 1.85 Projection", "35mm Anamorphic", "70mm Projection",
    "VistaVision",          "Dynavision",      "Imax"};

// The 1-based position of the text in the table; 0 outside it.
template <size_t N>
int32_t V5CamerasIndexOf(const char* const (&table)[N], const char* text) {
  // A linear scan with strcmp, so the text must not be null; the first equal entry wins.
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(table[i], text) == 0) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

// Each setter passes the address of its local value with the matching type code.
void V5CamerasSetInt(ZnxProperty& property, int32_t value) { property.Set(&value, eZnxInt); }
void V5CamerasSetDouble(ZnxProperty& property, double value) { property.Set(&value, eZnxDouble); }
void V5CamerasSetBool(ZnxProperty& property, bool value) { property.Set(&value, eZnxBool); }

// An int field as a flag: any value but 0 is true.
void V5CamerasFlag(ZnxFieldStream* stream, const char* name, bool fallback, ZnxProperty& property) {
  // The fallback becomes the int default 1 or 0, so an absent field gives the fallback flag.
  V5CamerasSetBool(property, stream->ReadIntField(name, fallback ? 1 : 0) != 0);
}

// Three doubles into the property; with a fallback the property takes it when the field is
// absent, without one it is left alone.
void V5CamerasVector(ZnxFieldStream* stream, const char* name, ZnxProperty& property,
                     const double* fallback = nullptr) {
  double values[3] = {0.0, 0.0, 0.0};
  // An absent field with no fallback leaves the property untouched. With a fallback, the values
  // are read and set whether or not the field is present.
  if (stream->GetFieldCount(name) == 0 && !fallback) return;
  stream->ReadDoublesField(name, values, 3, fallback);
  property.Set(values, eZnxDouble3);
}

// A double field into the property only when the file has it.
void V5CamerasOptionalDouble(ZnxFieldStream* stream, const char* name, ZnxProperty& property) {
  // An absent field leaves the property unchanged rather than setting 0.
  if (stream->GetFieldCount(name) > 0) V5CamerasSetDouble(property, stream->ReadDoubleField(name, 0.0));
}

// From version 117 on, the aspect is read as doubles; older cameras store ints, which are widened.
// Height is read before width, but SetAspect takes the type, width and height.
void V5CamerasReadAspect(ZnxFieldStream* stream, ZnxCamera* camera, int32_t version) {
  double width = 0.0;
  double height = 0.0;
  if (version >= kV5CameraDoubleAspectVersion) {
    height = stream->ReadDoubleField("AspectH", 0.0);
    width = stream->ReadDoubleField("AspectW", 0.0);
  } else {
    height = stream->ReadIntField("AspectH", 0);
    width = stream->ReadIntField("AspectW", 0);
  }
  camera->SetAspect(stream->ReadIntField("AspectType", 0), width, height);
}

void V5CamerasReadLens(ZnxFieldStream* stream, ZnxCamera* camera, int32_t version) {
  camera->SetApertureMode(stream->ReadIntField("ApertureMode", 0));
  // The aperture values are positional: width first, then height.
  if (stream->OpenField("CameraAperture")) {
    const double width = stream->ReadDouble();
    const double height = stream->ReadDouble();
    stream->CloseField();
    camera->SetApertureWidth(width);
    camera->SetApertureHeight(height);
  }
  camera->SetSqueezeRatio(stream->ReadDoubleField("SqueezeRatio", 0.0));
  const char* format = ZnxLegacyV5Reader::StripTypePrefix(stream->ReadStringField("ApertureFormat", ""));
  camera->SetApertureFormat(*format ? V5CamerasIndexOf(kV5ApertureFormats, format) : 4);
  camera->SetNearPlane(stream->ReadDoubleField("NearPlane", 10.0));
  camera->SetFarPlane(stream->ReadDoubleField("FarPlane", 4000.0));
  // Versions below 210 store a field of view in "Aperture"; later ones store a focal length,
  // defaulting to 35.
  if (version < kV5CameraFocalLengthVersion) {
    V5CamerasSetDouble(camera->FieldOfView, stream->ReadDoubleField("Aperture", 0.0));
  } else {
    V5CamerasSetDouble(camera->FocalLength, stream->ReadDoubleField("FocalLength", 35.0));
  }
  V5CamerasOptionalDouble(stream, "FieldOfViewXProperty", camera->FieldOfViewX);
  V5CamerasOptionalDouble(stream, "FieldOfViewYProperty", camera->FieldOfViewY);
  V5CamerasOptionalDouble(stream, "OpticalCenterXProperty", camera->OpticalCenterX);
  V5CamerasOptionalDouble(stream, "OpticalCenterYProperty", camera->OpticalCenterY);
  V5CamerasOptionalDouble(stream, "TurnTable", camera->TurnTable);
}

// Reads the frustum back plane, the plate and the alpha-threshold settings. Absent fields take the
// defaults written here.
void V5CamerasReadPlates(ZnxFieldStream* stream, ZnxCamera* camera) {
  V5CamerasSetInt(camera->ViewFrustumBackPlaneMode, stream->ReadIntField("ViewFrustumPlane", 2));
  V5CamerasFlag(stream, "ForegroundTransparent", true, camera->ShowFrontplate);
  V5CamerasSetDouble(camera->BackgroundAlphaTreshold, stream->ReadDoubleField("BackgroundTreshold", 0.5));
  // Display mode bits: 1 fit, 2 center, 4 keep ratio, 8 crop. The default 6 gives center and keep
  // ratio only, and 9 gives fit and crop.
  const int32_t display = stream->ReadIntField("DisplayMode", 6);
  V5CamerasSetBool(camera->BackPlateFitImage, (display & 1) != 0);
  V5CamerasSetBool(camera->BackPlateCenter, (display & 2) != 0);
  V5CamerasSetBool(camera->BackPlateKeepRatio, (display & 4) != 0);
  V5CamerasSetBool(camera->BackPlateCrop, (display & 8) != 0);
  V5CamerasSetDouble(camera->BackPlaneDistance, stream->ReadDoubleField("ViewFrustumPlaneDistance", 100.0));
  V5CamerasSetInt(camera->BackPlaneDistanceMode, stream->ReadIntField("ViewFrustumPlaneDistanceMode", 0));
}

// Each flag's second argument is its default when the field is absent.
void V5CamerasReadDisplay(ZnxFieldStream* stream, ZnxCamera* camera) {
  V5CamerasFlag(stream, "ViewLookAt", true, camera->ViewCameraToLookAt);
  V5CamerasFlag(stream, "ViewFrustum", false, camera->ViewFrustumNearFarPlane);
  V5CamerasFlag(stream, "ShowGrid", true, camera->ShowGrid);
  V5CamerasFlag(stream, "ShowAzimut", true, camera->ShowAzimut);
  V5CamerasFlag(stream, "ShowName", true, camera->ShowName);
  V5CamerasFlag(stream, "ShowTimeCode", false, camera->ShowTimeCode);
  V5CamerasFlag(stream, "DisplaySafeArea", false, camera->DisplaySafeArea);
  V5CamerasSetInt(camera->SafeAreaDisplayStyle, stream->ReadIntField("SafeAreaStyle", 1));
  V5CamerasFlag(stream, "DisplaySafeAreaOnRender", false, camera->DisplaySafeAreaOnRender);
}

// Reads depth of field, antialiasing and oversampling positionally inside the block. CloseField
// runs even when the block cannot be entered.
void V5CamerasReadCameraAndLens(ZnxFieldStream* stream, ZnxCamera* camera) {
  if (!stream->OpenField("CameraAndLens")) return;
  if (stream->EnterBlock()) {
    if (stream->OpenField("DepthOfField")) {
      V5CamerasSetBool(camera->UseDepthOfField, stream->ReadInt() != 0);
      V5CamerasSetInt(camera->FocusSource, stream->ReadInt());
      V5CamerasSetDouble(camera->FocusAngle, stream->ReadDouble());
      V5CamerasSetDouble(camera->FocusDistance, stream->ReadDouble());
      stream->CloseField();
    }
    if (stream->OpenField("Antialiasing")) {
      V5CamerasSetBool(camera->UseAntialiasing, stream->ReadInt() != 0);
      V5CamerasSetInt(camera->AntialiasingMethod, stream->ReadInt());
      V5CamerasSetDouble(camera->AntialiasingIntensity, stream->ReadDouble());
      stream->CloseField();
    }
    if (stream->OpenField("OverSampling")) {
      V5CamerasSetInt(camera->FrameSamplingCount, stream->ReadInt());
      V5CamerasSetInt(camera->FrameSamplingType, stream->ReadInt());
      V5CamerasSetBool(camera->UseAccumulationBuffer, stream->ReadInt() != 0);
      stream->CloseField();
    }
    // The flag is inverted: a stored 0 enables real-time DOF and AA, and the default 1 disables
    // it.
    V5CamerasSetBool(camera->UseRealTimeDOFAndAA, stream->ReadIntField("UseOverSamplingTime", 1) == 0);
    stream->LeaveBlock();
  }
  stream->CloseField();
}

}  // namespace

// Whether "AudioColor" exists is checked before ReadCameraAttribute reads the block; when it is
// absent, the audio colour is set to green. The returned version drives the thresholds below. The
// new layout stops after the shared attributes, and the result is always true.
bool ZnxLegacyV5Reader::ReadCamera(ZnxCamera* camera) {
  ZnxFieldStream* stream = mStream;
  const bool audioColor = stream->GetFieldCount("AudioColor") > 0;
  const int32_t version = ReadCameraAttribute(stream, camera);
  if (!audioColor) {
    static const double kGreen[3] = {0.0, 1.0, 0.0};
    camera->AudioColor.Set(kGreen, eZnxDouble3);
  }
  if (!IsOldLayout()) return true;
  V5CamerasSetDouble(camera->Roll, stream->ReadDoubleField("Roll", 0.0));
  // The model's own "Type" was read first: this is the block's second one.
  V5CamerasSetInt(camera->CameraProjectionType, stream->ReadIntField("Type", 0));
  V5CamerasReadAspect(stream, camera, version);
  camera->SetPixelRatio(stream->ReadDoubleField("PixelRatio", 1.0));
  camera->SetFormat(V5CamerasIndexOf(kV5CameraFormats, stream->ReadStringField("FormatName", "")));
  V5CamerasFlag(stream, "CameraLock", false, camera->LockMode);
  V5CamerasReadLens(stream, camera, version);
  // When both names exist, "VideoClipTexture" is read second and replaces "BackgroundTexture". A
  // camera with a name is entered in the background table for ResolveCameraBackgrounds.
  if (version < kV5CameraMediaVersion) {
    if (stream->GetFieldCount("BackgroundTexture") > 0) {
      camera->SetBackgroundFileName(stream->ReadStringField("BackgroundTexture", ""));
    }
    if (stream->GetFieldCount("VideoClipTexture") > 0) {
      camera->SetBackgroundFileName(stream->ReadStringField("VideoClipTexture", ""));
    }
    if (const char* background = camera->GetBackgroundFileName()) mBackgrounds.Insert(background, camera);
  } else {
    camera->SetBackgroundMediaName(stream->ReadStringField("Media", ""));
  }
  V5CamerasReadPlates(stream, camera);
  V5CamerasReadDisplay(stream, camera);
  static const double kBlack[3] = {0.0, 0.0, 0.0};
  // Absent colours take black for the background and a 0.3 grey for the frame.
  V5CamerasVector(stream, "BackGroundColor", camera->BackgroundColor, kBlack);
  V5CamerasFlag(stream, "UseFrameColor", false, camera->UseFrameColor);
  static const double kGrey[3] = {0.3, 0.3, 0.3};
  V5CamerasVector(stream, "FrameColor", camera->FrameColor, kGrey);
  V5CamerasReadCameraAndLens(stream, camera);
  return true;
}

// The names are cleared first, so a second read replaces rather than appends them. Each name has
// its type prefix stripped. The result is always true.
bool ZnxLegacyV5Reader::ReadCameraSwitcher(ZnxCameraSwitcher* switcher) {
  ZnxFieldStream* stream = mStream;
  switcher->SetDefaultCameraIndex(stream->ReadIntField("CameraId", 0));
  switcher->ClearCameraNames();
  if (stream->OpenField("CameraIndexName")) {
    // The values end with the field: the count bounds the names.
    for (int32_t n = stream->GetRemainingValueCount(); n > 0; --n) switcher->AddCameraName(StripTypePrefix(stream->ReadString()));
    stream->CloseField();
  }
  return true;
}

// Colour, intensity, cone and fog are read only above type version 201, so 201 itself skips them.
// An absent "Color" leaves the light's colour unchanged. The type and cast flag are always read.
bool ZnxLegacyV5Reader::ReadLight(ZnxLight* light) {
  ZnxFieldStream* stream = mStream;
  if (stream->ReadIntField("LightTypeVersion", 0) > kV5LightValuesVersion) {
    V5CamerasVector(stream, "Color", light->Color);
    V5CamerasSetDouble(light->Intensity, stream->ReadDoubleField("Intensity", 0.0));
    V5CamerasSetDouble(light->OuterAngle, stream->ReadDoubleField("ConeAngle", 0.0));
    V5CamerasSetDouble(light->Fog, stream->ReadDoubleField("Fog", 0.0));
  }
  V5CamerasSetInt(light->LightType, stream->ReadIntField("LightType", 0));
  V5CamerasFlag(stream, "CastLight", true, light->CastLightOnObject);
  return true;
}
