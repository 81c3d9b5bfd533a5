/*
 * Implements a camera node attribute whose state lives in properties built from one row table,
 * kCameraRows. ConstructProperties creates them in table order and fills in the film aspect ratio
 * and focal length from film rows created earlier. Typed helpers read and write property values.
 * The format and aperture setters copy preset sizes and reset the format index to 0 when a value
 * is edited by hand, and film size changes recompute the film aspect ratio. Field of view and
 * focal length convert through a reference film dimension in millimetres, and the near and far
 * planes are kept ordered.
 */
#include "sdk/scene/znx_camera.h"

#include <cmath>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxCamera)

namespace {

// Selects which part of mDefault becomes the property's default value in ConstructProperties.
enum class CameraKind { eBool, eInt, eDouble, eVector, eEnum, eObject };

// One property description: the name written to files, data type, default, animatable flag, the
// ZnxCamera member it fills, optional enum texts and optional limits.
struct CameraPropertyRow {
  const char* mName;
  const ZnxDataType* mType;
  CameraKind mKind;
  // Bool rows use mDefault[0] != 0, int and enum rows its truncation, double rows it as is, and
  // vector rows all three values.
  double mDefault[3];
  bool mAnimatable;
  // A pointer to member, so a single loop can assign each named property of the camera.
  ZnxProperty ZnxCamera::*mMember;
  const char* const* mEnumTexts;
  int32_t mEnumCount;
  // Both limits are kNoLimit unless the row comes from LIMIT_ROW.
  double mMin;
  double mMax;
};

const char* const kAspectModes[] = {"Window Size", "Fixed Ratio", "Fixed Resolution",
                                    "Fixed Width", "Fixed Height"};
const char* const kFilmFormats[] = {
    "Aperture Format",    "16mm Theatrical",      "Super 16mm",      "35mm Academy",
    "35mm TV Projection", "35mm Full Aperture",   "35mm 185 Projection",
    "35mm Anamorphic",    "70mm Projection",      "VistaVision",     "DynaVision",
    "IMax"};
const char* const kRollOrders[] = {"Rotate-Translate", "Translate-Rotate"};
const char* const kApertureModes[] = {"Horizontal And Vertical", "Horizontal", "Vertical",
                                      "Focal Length"};
const char* const kGateFits[] = {"No Fit",    "Vertical Fit", "Horizontal Fit",
                                 "Fill Fit",  "Overscan Fit", "Stretch Fit"};
const char* const kCameraFormats[] = {"Custom Format", "D1 NTSC",   "NTSC",      "PAL",
                                      "D1 PAL",        "HD",        "640 x 480", "320 x 200",
                                      "320 x 240",     "128 x 128", "Full Screen"};
const char* const kPlaneModes[] = {"Disabled", "Always", "When Media"};
const char* const kDistanceModes[] = {"Relative To Interest", "Absolute From Camera"};
const char* const kSafeAreaStyles[] = {"Round", "Square"};
const char* const kProjections[] = {"Perspective", "Orthogonal"};
const char* const kFocusSources[] = {"Camera Interest", "Specific Distance"};
const char* const kSamplingTypes[] = {"Uniform", "Stochastic"};

// NaN marks "no limit" because no real limit can be NaN. It must be tested with std::isnan, since
// NaN compares unequal even to itself.
constexpr double kNoLimit = NAN;

#define ROW(name, type, kind, d0, d1, d2, anim, member) \
  {name, &type, CameraKind::kind, {d0, d1, d2}, anim, &ZnxCamera::member, nullptr, 0, kNoLimit, kNoLimit}
// The enum count comes from the array size. For example, kAspectModes yields 5.
#define ENUM_ROW(name, value, member, texts)                                                \
  {name, &ZnxEnumDT, CameraKind::eEnum, {value, 0, 0}, false, &ZnxCamera::member, texts,    \
   static_cast<int32_t>(sizeof(texts) / sizeof(texts[0])), kNoLimit, kNoLimit}
// Limited rows are always doubles and carry both a lower and an upper bound.
#define LIMIT_ROW(name, type, value, anim, member, lo, hi) \
  {name, &type, CameraKind::eDouble, {value, 0, 0}, anim, &ZnxCamera::member, nullptr, 0, lo, hi}

// Creation order, which is the order files list the properties in. The film aspect ratio and
// the focal length depend on the film values created before them and are filled in at
// construction.
const CameraPropertyRow kCameraRows[] = {
    ROW("Position", ZnxVectorDT, eVector, 0, 0, 0, true, Position),
    ROW("UpVector", ZnxVectorDT, eVector, 0, 1, 0, true, UpVector),
    ROW("InterestPosition", ZnxVectorDT, eVector, 0, 0, 0, true, InterestPosition),
    ROW("Roll", ZnxRollDT, eDouble, 0, 0, 0, true, Roll),
    ROW("OpticalCenterX", ZnxOpticalCenterXDT, eDouble, 0, 0, 0, true, OpticalCenterX),
    ROW("OpticalCenterY", ZnxOpticalCenterYDT, eDouble, 0, 0, 0, true, OpticalCenterY),
    ROW("BackgroundColor", ZnxColorDT, eVector, 0.63, 0.63, 0.63, true, BackgroundColor),
    ROW("TurnTable", ZnxNumberDT, eDouble, 0, 0, 0, true, TurnTable),
    ROW("DisplayTurnTableIcon", ZnxBoolDT, eBool, 0, 0, 0, false, DisplayTurnTableIcon),
    ROW("UseMotionBlur", ZnxBoolDT, eBool, 0, 0, 0, false, UseMotionBlur),
    ROW("UseRealTimeMotionBlur", ZnxBoolDT, eBool, 1, 0, 0, false, UseRealTimeMotionBlur),
    ROW("Motion Blur Intensity", ZnxNumberDT, eDouble, 1, 0, 0, true, MotionBlurIntensity),
    ENUM_ROW("AspectRatioMode", 0, AspectRatioMode, kAspectModes),
    ROW("AspectWidth", ZnxNumberDT, eDouble, 320, 0, 0, false, AspectWidth),
    ROW("AspectHeight", ZnxNumberDT, eDouble, 200, 0, 0, false, AspectHeight),
    LIMIT_ROW("PixelAspectRatio", ZnxNumberDT, 1.0, false, PixelAspectRatio, 0.05, 20.0),
    ROW("FilmOffsetX", ZnxNumberDT, eDouble, 0, 0, 0, true, FilmOffsetX),
    ROW("FilmOffsetY", ZnxNumberDT, eDouble, 0, 0, 0, true, FilmOffsetY),
    ROW("FilmWidth", ZnxNumberDT, eDouble, 0.816, 0, 0, false, FilmWidth),
    ROW("FilmHeight", ZnxNumberDT, eDouble, 0.612, 0, 0, false, FilmHeight),
    ROW("FilmAspectRatio", ZnxNumberDT, eDouble, 0, 0, 0, false, FilmAspectRatio),
    ROW("FilmSqueezeRatio", ZnxNumberDT, eDouble, 1, 0, 0, false, FilmSqueezeRatio),
    ENUM_ROW("FilmFormatIndex", 0, FilmFormatIndex, kFilmFormats),
    ROW("PreScale", ZnxNumberDT, eDouble, 1, 0, 0, true, PreScale),
    ROW("FilmTranslateX", ZnxNumberDT, eDouble, 0, 0, 0, true, FilmTranslateX),
    ROW("FilmTranslateY", ZnxNumberDT, eDouble, 0, 0, 0, true, FilmTranslateY),
    ROW("FilmRollPivotX", ZnxNumberDT, eDouble, 0, 0, 0, true, FilmRollPivotX),
    ROW("FilmRollPivotY", ZnxNumberDT, eDouble, 0, 0, 0, true, FilmRollPivotY),
    ROW("FilmRollValue", ZnxNumberDT, eDouble, 0, 0, 0, true, FilmRollValue),
    ENUM_ROW("FilmRollOrder", 0, FilmRollOrder, kRollOrders),
    ENUM_ROW("ApertureMode", 2, ApertureMode, kApertureModes),
    ENUM_ROW("GateFit", 0, GateFit, kGateFits),
    LIMIT_ROW("FieldOfView", ZnxFieldOfViewDT, 40.0, true, FieldOfView, 1.0, 179.0),
    LIMIT_ROW("FieldOfViewX", ZnxFieldOfViewXDT, 1.0, true, FieldOfViewX, 1.0, 179.0),
    LIMIT_ROW("FieldOfViewY", ZnxFieldOfViewYDT, 1.0, true, FieldOfViewY, 1.0, 179.0),
    ROW("FocalLength", ZnxNumberDT, eDouble, 0, 0, 0, true, FocalLength),
    ENUM_ROW("CameraFormat", 0, CameraFormat, kCameraFormats),
    ROW("UseFrameColor", ZnxBoolDT, eBool, 0, 0, 0, false, UseFrameColor),
    ROW("FrameColor", ZnxColorDT, eVector, 0.3, 0.3, 0.3, false, FrameColor),
    ROW("ShowName", ZnxBoolDT, eBool, 1, 0, 0, false, ShowName),
    ROW("ShowInfoOnMoving", ZnxBoolDT, eBool, 1, 0, 0, false, ShowInfoOnMoving),
    ROW("ShowGrid", ZnxBoolDT, eBool, 1, 0, 0, false, ShowGrid),
    ROW("ShowOpticalCenter", ZnxBoolDT, eBool, 0, 0, 0, false, ShowOpticalCenter),
    ROW("ShowAzimut", ZnxBoolDT, eBool, 1, 0, 0, false, ShowAzimut),
    ROW("ShowTimeCode", ZnxBoolDT, eBool, 0, 0, 0, false, ShowTimeCode),
    ROW("ShowAudio", ZnxBoolDT, eBool, 0, 0, 0, false, ShowAudio),
    ROW("AudioColor", ZnxVectorDT, eVector, 0, 1, 0, false, AudioColor),
    LIMIT_ROW("NearPlane", ZnxNumberDT, 10.0, false, NearPlane, 0.001, 600000.0),
    LIMIT_ROW("FarPlane", ZnxNumberDT, 4000.0, false, FarPlane, 0.001, 600000.0),
    ROW("AutoComputeClipPanes", ZnxBoolDT, eBool, 0, 0, 0, false, AutoComputeClipPanes),
    ROW("ViewCameraToLookAt", ZnxBoolDT, eBool, 1, 0, 0, false, ViewCameraToLookAt),
    ROW("ViewFrustumNearFarPlane", ZnxBoolDT, eBool, 0, 0, 0, false, ViewFrustumNearFarPlane),
    ENUM_ROW("ViewFrustumBackPlaneMode", 2, ViewFrustumBackPlaneMode, kPlaneModes),
    ROW("BackPlaneDistance", ZnxNumberDT, eDouble, 4000, 0, 0, true, BackPlaneDistance),
    ENUM_ROW("BackPlaneDistanceMode", 1, BackPlaneDistanceMode, kDistanceModes),
    ENUM_ROW("ViewFrustumFrontPlaneMode", 2, ViewFrustumFrontPlaneMode, kPlaneModes),
    ROW("FrontPlaneDistance", ZnxNumberDT, eDouble, 10, 0, 0, true, FrontPlaneDistance),
    ENUM_ROW("FrontPlaneDistanceMode", 1, FrontPlaneDistanceMode, kDistanceModes),
    ROW("LockMode", ZnxBoolDT, eBool, 0, 0, 0, false, LockMode),
    ROW("LockInterestNavigation", ZnxBoolDT, eBool, 0, 0, 0, false, LockInterestNavigation),
    ROW("BackPlateFitImage", ZnxBoolDT, eBool, 0, 0, 0, false, BackPlateFitImage),
    ROW("BackPlateCrop", ZnxBoolDT, eBool, 0, 0, 0, false, BackPlateCrop),
    ROW("BackPlateCenter", ZnxBoolDT, eBool, 1, 0, 0, false, BackPlateCenter),
    ROW("BackPlateKeepRatio", ZnxBoolDT, eBool, 1, 0, 0, false, BackPlateKeepRatio),
    ROW("BackgroundAlphaTreshold", ZnxNumberDT, eDouble, 0.5, 0, 0, false,
        BackgroundAlphaTreshold),
    ROW("ShowBackplate", ZnxBoolDT, eBool, 1, 0, 0, false, ShowBackplate),
    ROW("BackPlaneOffsetX", ZnxNumberDT, eDouble, 0, 0, 0, true, BackPlaneOffsetX),
    ROW("BackPlaneOffsetY", ZnxNumberDT, eDouble, 0, 0, 0, true, BackPlaneOffsetY),
    ROW("BackPlaneRotation", ZnxNumberDT, eDouble, 0, 0, 0, true, BackPlaneRotation),
    ROW("BackPlaneScaleX", ZnxNumberDT, eDouble, 1, 0, 0, true, BackPlaneScaleX),
    ROW("BackPlaneScaleY", ZnxNumberDT, eDouble, 1, 0, 0, true, BackPlaneScaleY),
    ROW("Background Texture", ZnxObjectDT, eObject, 0, 0, 0, false, BackgroundTexture),
    ROW("FrontPlateFitImage", ZnxBoolDT, eBool, 1, 0, 0, false, FrontPlateFitImage),
    ROW("FrontPlateCrop", ZnxBoolDT, eBool, 0, 0, 0, false, FrontPlateCrop),
    ROW("FrontPlateCenter", ZnxBoolDT, eBool, 1, 0, 0, false, FrontPlateCenter),
    ROW("FrontPlateKeepRatio", ZnxBoolDT, eBool, 1, 0, 0, false, FrontPlateKeepRatio),
    ROW("Foreground Opacity", ZnxNumberDT, eDouble, 1, 0, 0, false, ForegroundOpacity),
    ROW("ShowFrontplate", ZnxBoolDT, eBool, 1, 0, 0, false, ShowFrontplate),
    ROW("FrontPlaneOffsetX", ZnxNumberDT, eDouble, 0, 0, 0, true, FrontPlaneOffsetX),
    ROW("FrontPlaneOffsetY", ZnxNumberDT, eDouble, 0, 0, 0, true, FrontPlaneOffsetY),
    ROW("FrontPlaneRotation", ZnxNumberDT, eDouble, 0, 0, 0, true, FrontPlaneRotation),
    ROW("FrontPlaneScaleX", ZnxNumberDT, eDouble, 1, 0, 0, true, FrontPlaneScaleX),
    ROW("FrontPlaneScaleY", ZnxNumberDT, eDouble, 1, 0, 0, true, FrontPlaneScaleY),
    ROW("Foreground Texture", ZnxObjectDT, eObject, 0, 0, 0, false, ForegroundTexture),
    ROW("DisplaySafeArea", ZnxBoolDT, eBool, 0, 0, 0, false, DisplaySafeArea),
    ROW("DisplaySafeAreaOnRender", ZnxBoolDT, eBool, 0, 0, 0, false, DisplaySafeAreaOnRender),
    ENUM_ROW("SafeAreaDisplayStyle", 1, SafeAreaDisplayStyle, kSafeAreaStyles),
    ROW("SafeAreaAspectRatio", ZnxNumberDT, eDouble, 1.33333333333333, 0, 0, false,
        SafeAreaAspectRatio),
    ROW("Use2DMagnifierZoom", ZnxBoolDT, eBool, 0, 0, 0, false, Use2DMagnifierZoom),
    ROW("2D Magnifier Zoom", ZnxNumberDT, eDouble, 100, 0, 0, true, _2DMagnifierZoom),
    ROW("2D Magnifier X", ZnxNumberDT, eDouble, 50, 0, 0, true, _2DMagnifierX),
    ROW("2D Magnifier Y", ZnxNumberDT, eDouble, 50, 0, 0, true, _2DMagnifierY),
    ENUM_ROW("CameraProjectionType", 0, CameraProjectionType, kProjections),
    ROW("OrthoZoom", ZnxNumberDT, eDouble, 1, 0, 0, false, OrthoZoom),
    ROW("UseRealTimeDOFAndAA", ZnxBoolDT, eBool, 0, 0, 0, false, UseRealTimeDOFAndAA),
    ROW("UseDepthOfField", ZnxBoolDT, eBool, 0, 0, 0, false, UseDepthOfField),
    ENUM_ROW("FocusSource", 0, FocusSource, kFocusSources),
    ROW("FocusAngle", ZnxNumberDT, eDouble, 3.5, 0, 0, false, FocusAngle),
    ROW("FocusDistance", ZnxNumberDT, eDouble, 200, 0, 0, false, FocusDistance),
    ROW("UseAntialiasing", ZnxBoolDT, eBool, 0, 0, 0, false, UseAntialiasing),
    ROW("AntialiasingIntensity", ZnxNumberDT, eDouble, 0.77777, 0, 0, false,
        AntialiasingIntensity),
    ENUM_ROW("AntialiasingMethod", 0, AntialiasingMethod, kFocusSources),
    ROW("UseAccumulationBuffer", ZnxBoolDT, eBool, 0, 0, 0, false, UseAccumulationBuffer),
    ROW("FrameSamplingCount", ZnxIntegerDT, eInt, 7, 0, 0, false, FrameSamplingCount),
    ENUM_ROW("FrameSamplingType", 1, FrameSamplingType, kSamplingTypes),
};

#undef ROW
#undef ENUM_ROW
#undef LIMIT_ROW

// The render size in pixels and pixel aspect ratio that SetFormat applies for format n, stored at
// index n - 1.
struct FormatPreset {
  double mWidth;
  double mHeight;
  double mPixelRatio;
};
// Indices 1..10; the ratios are the stored values, not their rounded meanings.
const FormatPreset kFormats[] = {
    {720, 486, 0.8999999999775},  {640, 480, 0.999999999975}, {570, 486, 1.1368421052347366},
    {720, 576, 1.06666666664},    {1920, 1080, 0.99999999995625},
    {640, 480, 0.999999999975},   {320, 200, 0.8333333333124999},
    {320, 240, 0.999999999975},   {128, 128, 1.3333333333},   {1280, 1024, 1.06666666664},
};

// Film width and height in inches and the squeeze ratio that SetApertureFormat applies for format
// n, stored at index n - 1.
struct FilmPreset {
  double mWidth;
  double mHeight;
  double mSqueeze;
};
// Indices 1..11, in inches.
const FilmPreset kFilmBacks[] = {
    {0.404, 0.295, 1.0}, {0.493, 0.292, 1.0}, {0.864, 0.63, 1.0},  {0.816, 0.612, 1.0},
    {0.98, 0.735, 1.0},  {0.825, 0.446, 1.0}, {0.864, 0.732, 2.0}, {2.066, 0.906, 1.0},
    {1.485, 0.991, 1.0}, {2.08, 1.48, 1.0},   {2.772, 2.072, 1.0},
};

// The floor for film width, height and squeeze, so manual edits never store zero or a negative
// size.
constexpr double kMinFilmSize = 0.0001;

// A NaN value fails the comparison and yields the minimum.
double AtLeast(double value, double minimum) { return value > minimum ? value : minimum; }

// A quotient whose divisor may come from a file: a zero or non-finite divisor gives 0 rather
// than an infinity that every later computation would carry.
double SafeRatio(double numerator, double denominator) {
  // Example: 0.816 / 0.612 gives 1.3333, while a height of 0 gives 0.
  if (denominator == 0.0 || !std::isfinite(denominator)) return 0.0;
  return numerator / denominator;
}

}  // namespace

// ---- construction --------------------------------------------------------------------------

void ZnxCamera::ConstructProperties(bool force) {
  ZnxNodeAttribute::ConstructProperties(force);
  for (const CameraPropertyRow& row : kCameraRows) {
    const uint32_t extra = row.mAnimatable ? ZnxPropertyFlags::eAnimatable : 0u;
    ZnxPropertyDefault value;
    // All candidate defaults are derived for every row, and the switch below keeps only the one
    // that matches the row's kind.
    const bool flag = row.mDefault[0] != 0.0;
    const int32_t integer = static_cast<int32_t>(row.mDefault[0]);
    double number = row.mDefault[0];
    const ZnxVector3 vector(row.mDefault[0], row.mDefault[1], row.mDefault[2]);
    if (row.mMember == &ZnxCamera::FilmAspectRatio) {
      // FilmWidth and FilmHeight are earlier rows, so their values already exist here. With the
      // table defaults this gives 0.816 / 0.612 = 1.3333. Moving this row above them would read
      // properties not yet constructed.
      number = SafeRatio(GetDouble(FilmWidth), GetDouble(FilmHeight));
    } else if (row.mMember == &ZnxCamera::FocalLength) {
      // Uses FilmWidth, FilmHeight, FilmSqueezeRatio and ApertureMode, all of which are earlier
      // rows in the table.
      number = ComputeFocalLength(40.0);
    }
    switch (row.mKind) {
      case CameraKind::eBool: value = ZnxDefaultBool(flag); break;
      case CameraKind::eInt: value = ZnxDefaultInt(integer); break;
      case CameraKind::eEnum: value = ZnxDefaultEnum(integer); break;
      case CameraKind::eDouble: value = ZnxDefaultDouble(number); break;
      case CameraKind::eVector: value = {&vector, 14}; break;
      // Object rows take a default-constructed value. They hold connections, not data.
      case CameraKind::eObject: break;
    }
    ZnxProperty& property = this->*row.mMember;
    property = ZnxConstructProperty(this, *row.mType, row.mName, value, force, extra);
    if (row.mEnumTexts) ZnxAddEnumTexts(property, row.mEnumTexts, row.mEnumCount);
    // LIMIT_ROW always sets both bounds, so checking the minimum alone is enough.
    if (!std::isnan(row.mMin)) property.SetLimits(row.mMin, row.mMax);
  }
  // Only a forced construction overwrites the fields. The focal length is then recomputed from
  // 25.115 so it matches the field of view written here, not the 40 degrees used in the table
  // loop.
  if (force) {
    // Every camera starts from the single-precision 25.115 degrees with 40-degree horizontal
    // and vertical fields; the class page holds these values.
    SetDouble(FieldOfView, 25.114999771118164);
    SetDouble(FieldOfViewX, 40.0);
    SetDouble(FieldOfViewY, 40.0);
    SetDouble(FocalLength, ComputeFocalLength(25.115));
  }
}

ZnxStringList ZnxCamera::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Camera", 0);
  return flags;
}

ZnxObject& ZnxCamera::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const ZnxCamera& other = static_cast<const ZnxCamera&>(source);
  // Only the base object copy and the three background name strings are taken from the other
  // camera.
  ZnxObject::Copy(source);
  mBackgroundMediaName = other.mBackgroundMediaName;
  mBackgroundFileName = other.mBackgroundFileName;
  mBackgroundTextureName = other.mBackgroundTextureName;
  return *this;
}

void ZnxCamera::Reset() {
  // Property values return to their class defaults, and the last up direction returns to +Y with w
  // = 1.
  RestoreClassDefaults();
  mLastUpDirection = ZnxVector4(0.0, 1.0, 0.0, 1.0);
}

// ---- plain values --------------------------------------------------------------------------

double ZnxCamera::GetDouble(const ZnxProperty& property) const {
  // The result starts at 0.0, and that is what is returned whenever Get does not write it. The int
  // and bool getters below follow the same rule with 0 and false.
  double value = 0.0;
  property.Get(&value, 12);
  return value;
}

void ZnxCamera::SetDouble(ZnxProperty& property, double value) { property.Set(&value, 12, true); }

int32_t ZnxCamera::GetInt(const ZnxProperty& property) const {
  int32_t value = 0;
  property.Get(&value, 10);
  return value;
}

void ZnxCamera::SetInt(ZnxProperty& property, int32_t value) { property.Set(&value, 10, true); }

bool ZnxCamera::GetBool(const ZnxProperty& property) const {
  bool value = false;
  property.Get(&value, 9);
  return value;
}

void ZnxCamera::SetBool(ZnxProperty& property, bool value) { property.Set(&value, 9, true); }

// ---- render format and aspect --------------------------------------------------------------

void ZnxCamera::SetFormat(int32_t format) {
  // Numbers outside 1..10 select the custom format 0 and leave sizes and pixel ratio unchanged.
  if (format < 1 || format > 10) {
    SetInt(CameraFormat, 0);
    return;
  }
  // This must be read before SetAspect, which stores eFixedResolution as the mode.
  const int32_t remembered = GetAspectRatioMode();
  const FormatPreset& preset = kFormats[format - 1];
  // SetAspect and SetPixelRatio each reset CameraFormat to 0, so the format index must be written
  // after both of them.
  SetAspect(eFixedResolution, preset.mWidth, preset.mHeight);
  SetPixelRatio(preset.mPixelRatio);
  SetInt(CameraFormat, format);
  switch (remembered) {
    case eFixedRatio:
      // Example with format 4: 720 / 576 = 1.25, times the pixel ratio 1.0667, gives a width of
      // 1.3333 against a height of 1.
      SetDouble(AspectWidth, preset.mWidth / preset.mHeight * GetPixelRatio());
      SetDouble(AspectHeight, 1.0);
      SetInt(AspectRatioMode, eFixedRatio);
      break;
    case eFixedWidth:
      // The width keeps the preset pixel width written by SetAspect. For format 5 the height
      // becomes 1080 / 1920 = 0.5625.
      SetDouble(AspectHeight, preset.mHeight / preset.mWidth);
      SetInt(AspectRatioMode, eFixedWidth);
      break;
    case eFixedHeight:
      // The height keeps the preset pixel height. For format 5 the width becomes 1920 / 1080 =
      // 1.7778.
      SetDouble(AspectWidth, preset.mWidth / preset.mHeight);
      SetInt(AspectRatioMode, eFixedHeight);
      break;
    // Window size and fixed resolution both end in eFixedResolution with the preset pixel size.
    default:
      break;
  }
}

int32_t ZnxCamera::GetFormat() const { return GetInt(CameraFormat); }

void ZnxCamera::SetAspect(int32_t mode, double width, double height) {
  // Pixel sides are floored at 1 and ratio sides at 0.001, while window size stores its values as
  // given. For example, eFixedRatio with width 0 stores 0.001 by 1.
  switch (mode) {
    case eWindowSize:
      SetDouble(AspectWidth, width);
      SetDouble(AspectHeight, height);
      break;
    case eFixedRatio:
      SetDouble(AspectWidth, AtLeast(width, 0.001));
      SetDouble(AspectHeight, 1.0);
      break;
    case eFixedResolution:
      SetDouble(AspectWidth, AtLeast(width, 1.0));
      SetDouble(AspectHeight, AtLeast(height, 1.0));
      break;
    case eFixedWidth:
      SetDouble(AspectWidth, AtLeast(width, 1.0));
      SetDouble(AspectHeight, AtLeast(height, 0.001));
      break;
    case eFixedHeight:
      SetDouble(AspectWidth, AtLeast(width, 0.001));
      SetDouble(AspectHeight, AtLeast(height, 1.0));
      break;
    default:
      break;
  }
  // Any explicit aspect returns the format to custom 0 and stores the mode as given, even one not
  // listed above.
  SetInt(CameraFormat, 0);
  SetInt(AspectRatioMode, mode);
}

int32_t ZnxCamera::GetAspectRatioMode() const { return GetInt(AspectRatioMode); }

void ZnxCamera::SetPixelRatio(double ratio) {
  // Passing the current ratio returns before the format reset, so the format index survives.
  if (ratio == GetPixelRatio()) return;
  // The bounds come from the PixelAspectRatio row, 0.05 to 20. For example, 30 is stored as 20.
  const double minimum = PixelAspectRatio.GetMinLimit();
  const double maximum = PixelAspectRatio.GetMaxLimit();
  if (ratio < minimum) {
    ratio = minimum;
  } else if (ratio > maximum) {
    ratio = maximum;
  }
  SetDouble(PixelAspectRatio, ratio);
  SetInt(CameraFormat, 0);
}

double ZnxCamera::GetPixelRatio() const { return GetDouble(PixelAspectRatio); }

double ZnxCamera::ComputePixelRatio(uint32_t width, uint32_t height, double screenRatio) {
  // Sizes of 0 or 1 count as 1, so the divisor is never zero. Example: 720 x 576 with a screen
  // ratio of 1.3333 gives 1.3333 / 1.25 = 1.0667.
  const double w = width < 2 ? 1.0 : static_cast<double>(width);
  const double h = height < 2 ? 1.0 : static_cast<double>(height);
  return screenRatio / (w / h);
}

// ---- film back -----------------------------------------------------------------------------

void ZnxCamera::UpdateFilmAspectRatio() {
  // Only width and height enter the ratio, so the squeeze ratio does not affect it.
  SetDouble(FilmAspectRatio, SafeRatio(GetApertureWidth(), GetApertureHeight()));
}

void ZnxCamera::SetApertureFormat(int32_t format) {
  // Out-of-range formats mark the film back as custom and keep the current sizes. The ratio below
  // is still recomputed.
  if (format < 1 || format > 11) {
    SetInt(FilmFormatIndex, 0);
  } else {
    // Example: format 4 stores 0.816 x 0.612 with squeeze 1, giving a film aspect of 1.3333.
    // Format 7 has squeeze 2.
    const FilmPreset& preset = kFilmBacks[format - 1];
    SetInt(FilmFormatIndex, format);
    SetDouble(FilmWidth, preset.mWidth);
    SetDouble(FilmHeight, preset.mHeight);
    SetDouble(FilmSqueezeRatio, preset.mSqueeze);
  }
  UpdateFilmAspectRatio();
}

int32_t ZnxCamera::GetApertureFormat() const { return GetInt(FilmFormatIndex); }

void ZnxCamera::SetApertureWidth(double width) {
  // Any manual size is floored at kMinFilmSize and marks the film back as custom.
  SetDouble(FilmWidth, AtLeast(width, kMinFilmSize));
  SetInt(FilmFormatIndex, 0);
  UpdateFilmAspectRatio();
}

void ZnxCamera::SetApertureHeight(double height) {
  SetDouble(FilmHeight, AtLeast(height, kMinFilmSize));
  SetInt(FilmFormatIndex, 0);
  UpdateFilmAspectRatio();
}

void ZnxCamera::SetSqueezeRatio(double ratio) {
  // No aspect update follows, because FilmAspectRatio does not use the squeeze ratio.
  SetDouble(FilmSqueezeRatio, AtLeast(ratio, kMinFilmSize));
  SetInt(FilmFormatIndex, 0);
}

double ZnxCamera::GetApertureWidth() const { return GetDouble(FilmWidth); }
double ZnxCamera::GetApertureHeight() const { return GetDouble(FilmHeight); }
double ZnxCamera::GetSqueezeRatio() const { return GetDouble(FilmSqueezeRatio); }
void ZnxCamera::SetApertureMode(int32_t mode) { SetInt(ApertureMode, mode); }
int32_t ZnxCamera::GetApertureMode() const { return GetInt(ApertureMode); }

namespace {

// The reference film dimension in millimetres.
double ReferenceFilmSize(double width, double height, double squeeze, int32_t mode) {
  // Converts inches to millimetres. Vertical mode uses the height, and every other mode uses the
  // squeezed width. Example: width 0.816 with squeeze 1 gives 20.7264 mm.
  return mode == ZnxCamera::eVertical ? height * 25.4 : width * 25.4 * squeeze;
}

}  // namespace

double ZnxCamera::ComputeFieldOfView(double focalLength) const {
  // A zero focal length returns 0 instead of dividing by it.
  if (focalLength == 0.0) return 0.0;
  const double size = ReferenceFilmSize(GetApertureWidth(), GetApertureHeight(),
                                        GetSqueezeRatio(), GetApertureMode());
  // 57.29577951308232 is degrees per radian. Example: a 20.7264 mm reference at 28.47 mm focal
  // length gives 2 * atan(0.364), about 40 degrees.
  return 2.0 * std::atan(size / focalLength * 0.5) * 57.29577951308232;
}

double ZnxCamera::ComputeFocalLength(double angleOfView) const {
  // A zero angle returns 0 instead of dividing by tan(0).
  if (angleOfView == 0.0) return 0.0;
  const double size = ReferenceFilmSize(GetApertureWidth(), GetApertureHeight(),
                                        GetSqueezeRatio(), GetApertureMode());
  // 0.017453292519943295 is radians per degree. Example: 20.7264 / tan(20 degrees) * 0.5 = 20.7264
  // / 0.36397 * 0.5, about 28.47 mm.
  return size / std::tan(angleOfView * 0.017453292519943295 * 0.5) * 0.5;
}

// ---- clipping planes -----------------------------------------------------------------------

namespace {

// Reads the limits stored on the property. A NaN value fails both comparisons and is returned
// unchanged.
double ClampToLimits(const ZnxProperty& property, double value) {
  const double minimum = property.GetMinLimit();
  const double maximum = property.GetMaxLimit();
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

}  // namespace

void ZnxCamera::SetNearPlane(double distance) {
  // The near value is clamped to 0.001..600000 and then read back, so the far plane is compared
  // with what was actually stored. Example: near 5000 with far 4000 raises far to 5000.
  SetDouble(NearPlane, ClampToLimits(NearPlane, distance));
  const double nearValue = GetNearPlane();
  const double farValue = GetFarPlane();
  SetDouble(FarPlane, farValue > nearValue ? farValue : nearValue);
}

void ZnxCamera::SetFarPlane(double distance) {
  // The mirror of SetNearPlane: the near plane is lowered to the new far value whenever it would
  // exceed it.
  SetDouble(FarPlane, ClampToLimits(FarPlane, distance));
  const double nearValue = GetNearPlane();
  const double farValue = GetFarPlane();
  SetDouble(NearPlane, nearValue < farValue ? nearValue : farValue);
}

double ZnxCamera::GetNearPlane() const { return GetDouble(NearPlane); }
double ZnxCamera::GetFarPlane() const { return GetDouble(FarPlane); }

// ---- plates --------------------------------------------------------------------------------

#define ZNX_CAMERA_ACCESSORS(Name, Member, Type, Getter, Setter)            \
  void ZnxCamera::Set##Name(Type value) { Setter(Member, value); }        \
  Type ZnxCamera::Get##Name() const { return Getter(Member); }

// Each line expands to a Set/Get pair over the typed helpers. ViewNearFarPlanes maps to the
// ViewFrustumNearFarPlane property.
ZNX_CAMERA_ACCESSORS(BackgroundAlphaTreshold, BackgroundAlphaTreshold, double, GetDouble,
                     SetDouble)
ZNX_CAMERA_ACCESSORS(ForegroundOpacity, ForegroundOpacity, double, GetDouble, SetDouble)
ZNX_CAMERA_ACCESSORS(BackPlateFitImage, BackPlateFitImage, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(BackPlateCrop, BackPlateCrop, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(BackPlateCenter, BackPlateCenter, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(BackPlateKeepRatio, BackPlateKeepRatio, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(ShowFrontplate, ShowFrontplate, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(FrontPlateFitImage, FrontPlateFitImage, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(FrontPlateCrop, FrontPlateCrop, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(FrontPlateCenter, FrontPlateCenter, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(FrontPlateKeepRatio, FrontPlateKeepRatio, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(ViewCameraToLookAt, ViewCameraToLookAt, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(ViewNearFarPlanes, ViewFrustumNearFarPlane, bool, GetBool, SetBool)
ZNX_CAMERA_ACCESSORS(FrontPlaneDistance, FrontPlaneDistance, double, GetDouble, SetDouble)
ZNX_CAMERA_ACCESSORS(BackPlaneDistanceMode, BackPlaneDistanceMode, int32_t, GetInt, SetInt)
ZNX_CAMERA_ACCESSORS(FrontPlaneDistanceMode, FrontPlaneDistanceMode, int32_t, GetInt, SetInt)
ZNX_CAMERA_ACCESSORS(ViewFrustumFrontPlaneMode, ViewFrustumFrontPlaneMode, int32_t, GetInt,
                     SetInt)
ZNX_CAMERA_ACCESSORS(ViewFrustumBackPlaneMode, ViewFrustumBackPlaneMode, int32_t, GetInt,
                     SetInt)

#undef ZNX_CAMERA_ACCESSORS

namespace {

// Textures are a shading class registered under this name; until that class exists nothing
// passes the test.
bool IsTexture(const ZnxObject* object) {
  if (!object) return false;
  // Parent classes are walked, so any class derived from ZnxTexture also passes.
  for (ZnxClassId id = object->GetClassId(); id.IsValid(); id = id.GetParent()) {
    const char* name = id.GetName();
    if (name && ZnxString(name) == "ZnxTexture") return true;
  }
  return false;
}

}  // namespace

void ZnxCamera::SetForegroundTexture(ZnxObject* texture) {
  // A refused set request leaves the current connection in place.
  if (!ForegroundTexture.NotifySetRequest()) return;
  // All sources are dropped first, so passing null clears the texture.
  ForegroundTexture.DisconnectAllSources();
  if (texture && ForegroundTexture.ConnectSource(texture, 0)) {
    // The value origin and done notification follow only a successful connection. A failed one
    // leaves the property with no source.
    ForegroundTexture.SetValueOrigin(0);
    ForegroundTexture.NotifySetDone();
  }
}

ZnxObject* ZnxCamera::GetForegroundTexture() const {
  ForegroundTexture.NotifyGetRequest();
  ZnxObject* source = ForegroundTexture.GetSource(0);
  // A connected source that is not a texture is reported as null, although it stays connected.
  return IsTexture(source) ? source : nullptr;
}
