/*
 * Implements the base texture object, whose placement and blending settings live partly in named
 * properties and partly in plain members. ConstructProperties creates the properties with their
 * defaults and value texts. The Set/Get pairs write through ZnxSetIfChanged and read through
 * ValueOf or Vector3Of, which fall back to zero values when a property is invalid. Mapping is held
 * twice: mMappingType and mPlanarMappingNormal mirror the integer in "CurrentMappingType".
 * SetMappingType and SetPlanarMappingNormal write the member side into the property, and
 * PropertyNotify reads a stored value back into the members. Construct and Reset restore only the
 * plain members, while Copy and IsEqual work over both kinds of state.
 */
#include "sdk/shading/znx_texture.h"

#include <cstring>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_set_if_changed.h"

ZNX_OBJECT_IMPLEMENT(ZnxTexture)

namespace {

// Given to the texture alpha and to the translation, rotation and scaling properties only; the
// pivots and the enum, bool and string properties are created without it, and the tests check this
// for the rotation pivot.
constexpr uint32_t kAnimatable = ZnxPropertyFlags::eAnimatable;

// Value texts of "TextureTypeUse" by stored value; UseToValue maps the ETextureUse codes onto
// these positions, so eShadowMap (1) is stored as 3, "Shadow Map".
const char* const kUseTexts[] = {"Color",      "Spherical Reflection Map", "Sphere Map",
                                 "Shadow Map", "Light Map",                "Bump Map (NormalMap)"};
// ConstructProperties passes the sizes of these arrays to ZnxAddEnumTexts as literals (6, 11, 2,
// 4), so adding a text means changing the count there too.
const char* const kMappingTexts[] = {"None",        "UV",         "Z",          "X",
                                     "Y",           "Spherical",  "Cylindrical", "Environment",
                                     "Projection",  "Box",        "Face"};
const char* const kWrapTexts[] = {"Repeat", "Clamp"};
const char* const kBlendTexts[] = {"Translucent", "Additive", "Modulate", "Modulate2"};

// Texture use code -> "TextureTypeUse" value; the table is its own inverse.
int32_t UseToValue(int32_t use) {
  // Example: use 3 (eSphericalReflectionMap) gives kValues[3] = 1, and reading 1 back gives
  // kValues[1] = 3. Use 0 and any use outside 1..5, such as 9, yield 0, so an unknown code is
  // stored and read as the standard use.
  static const int32_t kValues[] = {0, 3, 4, 1, 2, 5};
  return (use >= 1 && use <= 5) ? kValues[use] : 0;
}

// "CurrentMappingType" value of a planar mapping by its normal, or -1 for an unknown normal.
int32_t PlanarValue(int32_t normal) {
  // These values are the planar cases of PropertyNotify (1 for Z, 2 for X, 3 for Y), so a value
  // written from here reads back as the same normal; the -1 makes WriteCurrentMappingType skip the
  // write.
  switch (normal) {
    case ZnxTexture::ePlanarNormalX: return 2;
    case ZnxTexture::ePlanarNormalY: return 3;
    case ZnxTexture::ePlanarNormalZ: return 1;
    default: return -1;
  }
}

ZnxVector3 Vector3Of(const ZnxProperty& property) {
  // An invalid property is not read; it yields a default-constructed vector, which the transform
  // getters and IsEqual then use.
  return property.IsValid() ? property.Get<ZnxVector3>() : ZnxVector3();
}

// The name without its trailing digits and white space: "Wood12" and "Wood 3" are both
// "Wood".
ZnxString BaseName(const char* name) {
  // A null name counts as empty, so it compares equal to any name made only of digits and white
  // space.
  size_t length = name ? std::strlen(name) : 0;
  // Walks back from the end: for "Wood 3" the length goes 6, 5 (the digit), 4 (the space) and
  // stops at 'd'. A name of digits only, such as "12", ends at length 0.
  while (length > 0) {
    const char c = name[length - 1];
    if ((c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
        c == '\v' || c == '\f') {
      --length;
    } else {
      break;
    }
  }
  return ZnxString(name ? name : "", static_cast<uint64_t>(length));
}

template <typename T>
T ValueOf(const ZnxProperty& property) {
  // T{} is the zero of the type (0, 0.0 or false), which is what every getter built on this
  // returns for an invalid property.
  return property.IsValid() ? property.Get<T>() : T{};
}

}  // namespace

// ---- base texture ------------------------------------------------------------------------------

void ZnxTexture::ConstructTextureTypeUse(bool force) {
  const int32_t zero = 0;
  // Being protected and separate, this can be called again by a subclass; the tests expect a file
  // texture, which declares it twice, to keep exactly six texts.
  TextureTypeUse =
      ZnxConstructProperty(this, ZnxEnumDT, "TextureTypeUse", ZnxDefaultEnum(zero), force);
  ZnxAddEnumTexts(TextureTypeUse, kUseTexts, 6);
}

void ZnxTexture::ConstructProperties(bool force) {
  // The tests expect property iteration to follow the order of the calls below, after the base
  // properties, so reordering them changes that listing.
  ZnxObject::ConstructProperties(force);
  const int32_t zero = 0;
  // The blend mode defaults to eAdditive (1), whose text in kBlendTexts is "Additive"; the other
  // enum properties default to 0.
  const int32_t additive = eAdditive;
  const double one = 1.0;
  const bool no = false;
  const bool yes = true;
  const ZnxVector3 origin;
  const ZnxVector3 unit(1.0, 1.0, 1.0);
  const ZnxString defaultSet("default");
  ConstructTextureTypeUse(force);
  TextureAlpha = ZnxConstructProperty(this, ZnxNumberDT, "Texture alpha", ZnxDefaultDouble(one),
                                      force, kAnimatable);
  CurrentMappingType =
      ZnxConstructProperty(this, ZnxEnumDT, "CurrentMappingType", ZnxDefaultEnum(zero), force);
  ZnxAddEnumTexts(CurrentMappingType, kMappingTexts, 11);
  WrapModeU = ZnxConstructProperty(this, ZnxEnumDT, "WrapModeU", ZnxDefaultEnum(zero), force);
  ZnxAddEnumTexts(WrapModeU, kWrapTexts, 2);
  WrapModeV = ZnxConstructProperty(this, ZnxEnumDT, "WrapModeV", ZnxDefaultEnum(zero), force);
  ZnxAddEnumTexts(WrapModeV, kWrapTexts, 2);
  UVSwap = ZnxConstructProperty(this, ZnxBoolDT, "UVSwap", ZnxDefaultBool(no), force);
  PremultiplyAlpha =
      ZnxConstructProperty(this, ZnxBoolDT, "PremultiplyAlpha", ZnxDefaultBool(yes), force);
  Translation =
      ZnxConstructProperty(this, ZnxVectorDT, "Translation", {&origin, 14}, force, kAnimatable);
  Rotation = ZnxConstructProperty(this, ZnxVectorDT, "Rotation", {&origin, 14}, force, kAnimatable);
  // Scaling defaults to (1, 1, 1); translation, rotation and both pivots default to a
  // default-constructed vector.
  Scaling = ZnxConstructProperty(this, ZnxVectorDT, "Scaling", {&unit, 14}, force, kAnimatable);
  TextureRotationPivot =
      ZnxConstructProperty(this, ZnxVectorDT, "TextureRotationPivot", {&origin, 14}, force);
  TextureScalingPivot =
      ZnxConstructProperty(this, ZnxVectorDT, "TextureScalingPivot", {&origin, 14}, force);
  CurrentTextureBlendMode = ZnxConstructProperty(this, ZnxEnumDT, "CurrentTextureBlendMode",
                                                 ZnxDefaultEnum(additive), force);
  ZnxAddEnumTexts(CurrentTextureBlendMode, kBlendTexts, 4);
  UVSet = ZnxConstructProperty(this, ZnxWqStringDT, "UVSet", {&defaultSet, 18}, force);
}

void ZnxTexture::Construct(const ZnxObject* source) {
  // ResetMembers is where mUVScaling gets (1, 1) and mUVTranslation (0, 0); their declarations in
  // the class give them no values.
  ZnxObject::Construct(source);
  ResetMembers();
}

// Touches only the plain members; the tests rely on property values such as scaling surviving a
// Reset.
void ZnxTexture::Reset() { ResetMembers(); }

void ZnxTexture::ResetMembers() {
  for (int32_t& value : mCrop) value = 0;
  mAlphaSource = eNone;
  mMappingType = eUV;
  mPlanarMappingNormal = ePlanarNormalX;
  mUVScaling.Set(1.0, 1.0);
  mUVTranslation.Set(0.0, 0.0);
}

ZnxObject& ZnxTexture::Copy(const ZnxObject& source) {
  // A source of another class leaves the target entirely unchanged, base state included; the tests
  // copy a layered texture onto a file texture and see its mapping stay.
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxTexture&>(source);
  // Members are assigned after the base copy, so they end equal to the source's even if property
  // writes made by the base copy went through PropertyNotify.
  ZnxObject::Copy(source);
  // The cropping stays the target's own.
  mAlphaSource = other.mAlphaSource;
  mMappingType = other.mMappingType;
  mPlanarMappingNormal = other.mPlanarMappingNormal;
  mUVScaling = other.mUVScaling;
  mUVTranslation = other.mUVTranslation;
  return *this;
}

bool ZnxTexture::PropertyNotify(int32_t kind, const ZnxProperty& property) {
  // Reacts only to a set of CurrentMappingType; every notification, this one included, is then
  // passed on to the base.
  if (kind == eZnxPropertySet && CurrentMappingType.IsValid() && property == CurrentMappingType) {
    // Value 7 and anything outside 0..9, such as the 10 written for eNull, fall to the default and
    // give eNull. The planar normal changes only for values 1 to 3; other values leave the last
    // normal in place.
    switch (CurrentMappingType.Get<int32_t>()) {
      case 0: mMappingType = eUV; break;
      case 1: mMappingType = ePlanar; mPlanarMappingNormal = ePlanarNormalZ; break;
      case 2: mMappingType = ePlanar; mPlanarMappingNormal = ePlanarNormalX; break;
      case 3: mMappingType = ePlanar; mPlanarMappingNormal = ePlanarNormalY; break;
      case 4: mMappingType = eSpherical; break;
      case 5: mMappingType = eCylindrical; break;
      case 6: mMappingType = eEnvironment; break;
      case 8: mMappingType = eBox; break;
      case 9: mMappingType = eFace; break;
      default: mMappingType = eNull; break;
    }
  }
  return ZnxObject::PropertyNotify(kind, property);
}

void ZnxTexture::WriteCurrentMappingType(int32_t value) {
  // A negative value, which PlanarValue gives for an unknown normal, leaves the property as it
  // was.
  if (value >= 0) ZnxSetIfChanged(CurrentMappingType, value);
}

void ZnxTexture::SetMappingType(int32_t type) {
  // The member is set before the property write. For each listed code, the written value maps back
  // to the same code in PropertyNotify. An unknown code such as 42 writes 10, which maps back to
  // eNull.
  mMappingType = type;
  switch (type) {
    // For ePlanar with normal Y this writes 3; with an unknown normal nothing is written.
    case ePlanar: WriteCurrentMappingType(PlanarValue(mPlanarMappingNormal)); break;
    case eSpherical: WriteCurrentMappingType(4); break;
    case eCylindrical: WriteCurrentMappingType(5); break;
    case eBox: WriteCurrentMappingType(8); break;
    case eFace: WriteCurrentMappingType(9); break;
    case eUV: WriteCurrentMappingType(0); break;
    case eEnvironment: WriteCurrentMappingType(6); break;
    default: WriteCurrentMappingType(10); break;
  }
}

void ZnxTexture::SetPlanarMappingNormal(int32_t normal) {
  mPlanarMappingNormal = normal;
  // Outside a planar mapping the normal is only remembered; it is written when
  // SetMappingType(ePlanar) is called later.
  if (mMappingType == ePlanar) WriteCurrentMappingType(PlanarValue(normal));
}

void ZnxTexture::SetTextureTypeUse(int32_t use) { ZnxSetIfChanged(TextureTypeUse, UseToValue(use)); }

int32_t ZnxTexture::GetTextureTypeUse() const {
  // Maps the stored position back to a use code; a raw stored 9 reads as eStandard (0).
  return UseToValue(ValueOf<int32_t>(TextureTypeUse));
}

void ZnxTexture::SetTextureAlpha(double alpha) { ZnxSetIfChanged(TextureAlpha, alpha); }
double ZnxTexture::GetTextureAlpha() const { return ValueOf<double>(TextureAlpha); }

void ZnxTexture::SetWrapMode(int32_t u, int32_t v) {
  ZnxSetIfChanged(WrapModeU, u);
  ZnxSetIfChanged(WrapModeV, v);
}
int32_t ZnxTexture::GetWrapModeU() const { return ValueOf<int32_t>(WrapModeU); }
int32_t ZnxTexture::GetWrapModeV() const { return ValueOf<int32_t>(WrapModeV); }

void ZnxTexture::SetUVSwap(bool swap) { ZnxSetIfChanged(UVSwap, swap); }
bool ZnxTexture::GetUVSwap() const { return ValueOf<bool>(UVSwap); }
void ZnxTexture::SetPremultiplyAlpha(bool premultiply) {
  ZnxSetIfChanged(PremultiplyAlpha, premultiply);
}
bool ZnxTexture::GetPremultiplyAlpha() const { return ValueOf<bool>(PremultiplyAlpha); }
void ZnxTexture::SetBlendMode(int32_t mode) { ZnxSetIfChanged(CurrentTextureBlendMode, mode); }
int32_t ZnxTexture::GetBlendMode() const { return ValueOf<int32_t>(CurrentTextureBlendMode); }

void ZnxTexture::SetTranslation(double u, double v) {
  // Only u and v are taken; z is forced to 0 here, while SetScale forces it to 1.
  ZnxSetIfChanged(Translation, ZnxVector3(u, v, 0.0));
}
double ZnxTexture::GetTranslationU() const { return Vector3Of(Translation)[0]; }
double ZnxTexture::GetTranslationV() const { return Vector3Of(Translation)[1]; }
void ZnxTexture::SetRotation(double u, double v, double w) {
  ZnxSetIfChanged(Rotation, ZnxVector3(u, v, w));
}
double ZnxTexture::GetRotationU() const { return Vector3Of(Rotation)[0]; }
double ZnxTexture::GetRotationV() const { return Vector3Of(Rotation)[1]; }
double ZnxTexture::GetRotationW() const { return Vector3Of(Rotation)[2]; }
void ZnxTexture::SetScale(double u, double v) { ZnxSetIfChanged(Scaling, ZnxVector3(u, v, 1.0)); }
double ZnxTexture::GetScaleU() const { return Vector3Of(Scaling)[0]; }
double ZnxTexture::GetScaleV() const { return Vector3Of(Scaling)[1]; }

ZnxVector4 ZnxTexture::GetDefaultT() const {
  const ZnxVector3 v = Vector3Of(Translation);
  // The fourth component is always 1, whatever the property holds.
  return ZnxVector4(v[0], v[1], v[2], 1.0);
}
ZnxVector4 ZnxTexture::GetDefaultR() const {
  const ZnxVector3 v = Vector3Of(Rotation);
  return ZnxVector4(v[0], v[1], v[2], 1.0);
}
ZnxVector4 ZnxTexture::GetDefaultS() const {
  const ZnxVector3 v = Vector3Of(Scaling);
  return ZnxVector4(v[0], v[1], v[2], 1.0);
}

void ZnxTexture::SetCropping(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Stored as left, right, top, bottom.
  mCrop[0] = left;
  mCrop[1] = right;
  mCrop[2] = top;
  mCrop[3] = bottom;
}

bool ZnxTexture::IsEqual(const ZnxTexture& other) const {
  // Names compare by BaseName, so "Brick01" and "Brick7" both become "Brick" and match.
  if (BaseName(GetName()) != BaseName(other.GetName())) return false;
  const ZnxVector3 t = Vector3Of(Translation), ot = Vector3Of(other.Translation);
  const ZnxVector3 r = Vector3Of(Rotation), orr = Vector3Of(other.Rotation);
  const ZnxVector3 s = Vector3Of(Scaling), os = Vector3Of(other.Scaling);
  // Translation and scaling compare x and y only, while rotation compares all three, and every
  // comparison is exact. Wrap modes, blend mode, pivots and UV set are not compared.
  if (t[0] != ot[0] || t[1] != ot[1]) return false;
  if (r[0] != orr[0] || r[1] != orr[1] || r[2] != orr[2]) return false;
  if (s[0] != os[0] || s[1] != os[1]) return false;
  if (GetTextureAlpha() != other.GetTextureAlpha()) return false;
  // Cropping compares by stored position, so the left, right, top, bottom order of mCrop does not
  // matter here.
  for (int32_t i = 0; i < 4; ++i) {
    if (mCrop[i] != other.mCrop[i]) return false;
  }
  // The mapping is compared by its members rather than by the CurrentMappingType property, and the
  // use by its raw stored value.
  return mAlphaSource == other.mAlphaSource && mMappingType == other.mMappingType &&
         mPlanarMappingNormal == other.mPlanarMappingNormal &&
         ValueOf<int32_t>(TextureTypeUse) == ValueOf<int32_t>(other.TextureTypeUse) &&
         GetUVSwap() == other.GetUVSwap() && GetPremultiplyAlpha() == other.GetPremultiplyAlpha() &&
         mUVScaling[0] == other.mUVScaling[0] && mUVScaling[1] == other.mUVScaling[1] &&
         mUVTranslation[0] == other.mUVTranslation[0] &&
         mUVTranslation[1] == other.mUVTranslation[1];
}
