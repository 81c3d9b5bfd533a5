/*
 * Converts a text field's blur and shadow between three forms. TextFilterParams holds twips and
 * radians; the packed 64-byte TextFilterDesc holds little-endian sixteenths; TextFilterDescription
 * holds the script-facing pixels, percent and degrees. Render filters come in through
 * SetFromFilter, and each change of angle or distance recomputes the shadow offsets. GetDescriptor
 * packs the params, and GetDescriptions converts them outward at 0.05 px per twip and 100 percent
 * per unit of strength. The optional gradient is reference counted, and assignment and the
 * destructor both go through SetGradient.
 */
#include "uikit/orl/text/text_filter_params.h"

#include "uikit/render/context/filter_set.h"
#include "uikit/render/image/gradient_data.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

namespace {

// Sixteenths in 16 bits: a value past them saturates rather than wrapping to a small one.
uint16_t Sixteenths(float value) {
  // Rounds half up before truncation. For example, 1.0 becomes 16.5 and then 16, and 0.03 becomes
  // 0.98 and then 0.
  const float scaled = value * 16.0f + 0.5f;
  // Written as !(scaled > 0) so that NaN, as well as zero and negatives, gives 0.
  if (!(scaled > 0)) return 0;
  // For example, 5000 scales to 80000.5 and is clamped to 0xFFFF.
  return scaled >= 65535.0f ? uint16_t(0xFFFF) : uint16_t(scaled);
}

constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979f;

}  // namespace

TextFilterDesc TextFilterDesc::MakeDefault() {
  TextFilterDesc d;
  d.SetU16(BlurStrength, 16);
  d.SetU16(ShadowStrength, 16);
  return d;
}

// Low byte first: setting 0x80 at BlurFlags writes 0x80 to byte 12 and 0 to byte 13.
uint16_t TextFilterDesc::GetU16(size_t offset) const { return uint16_t(Bytes[offset] | (Bytes[offset + 1] << 8)); }

void TextFilterDesc::SetU16(size_t offset, uint16_t value) {
  Bytes[offset] = uint8_t(value);
  Bytes[offset + 1] = uint8_t(value >> 8);
}

uint32_t TextFilterDesc::GetU32(size_t offset) const {
  return uint32_t(GetU16(offset)) | (uint32_t(GetU16(offset + 2)) << 16);
}

void TextFilterDesc::SetU32(size_t offset, uint32_t value) {
  SetU16(offset, uint16_t(value));
  SetU16(offset + 2, uint16_t(value >> 16));
}

float TextFilterDesc::GetF32(size_t offset) const {
  const uint32_t bits = GetU32(offset);
  float value;
  // memcpy reinterprets the stored bits as a float without aliasing through a cast.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void TextFilterDesc::SetF32(size_t offset, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  SetU32(offset, bits);
}

bool TextFilterDesc::operator==(const TextFilterDesc& other) const {
  // Byte equality, so two floats with different bit patterns differ even when they compare equal,
  // such as 0.0 and -0.0.
  return std::memcmp(Bytes, other.Bytes, sizeof Bytes) == 0;
}

TextFilterParams& TextFilterParams::operator=(const TextFilterParams& other) {
  if (this == &other) return *this;
  BlurX = other.BlurX, BlurY = other.BlurY, BlurStrength = other.BlurStrength;
  Mode = other.Mode, Passes = other.Passes;
  ShadowBlurX = other.ShadowBlurX, ShadowBlurY = other.ShadowBlurY;
  ShadowOffsetX = other.ShadowOffsetX, ShadowOffsetY = other.ShadowOffsetY;
  ShadowStrength = other.ShadowStrength;
  ShadowColor = other.ShadowColor, ShadowColor2 = other.ShadowColor2;
  FlagWord = other.FlagWord;
  Angle = other.Angle, Distance = other.Distance;
  ShadowAlpha = other.ShadowAlpha;
  // The gradient goes through SetGradient so that the copy takes its own reference and the old one
  // is released.
  SetGradient(other.gradient_);
  return *this;
}

TextFilterParams::~TextFilterParams() { SetGradient(nullptr); }

// AddRef comes before Release, so passing the pointer already held cannot free it in between. In
// the copy constructor, gradient_ is already null from its initializer when this runs.
void TextFilterParams::SetGradient(Render::GradientData* gradient) {
  if (gradient) gradient->AddRef();
  if (gradient_) gradient_->Release();
  gradient_ = gradient;
}

void TextFilterParams::ComputeOffsets() {
  // Angle is in radians, so the offsets share Distance's twips.
  ShadowOffsetX = Distance * std::cos(Angle);
  ShadowOffsetY = Distance * std::sin(Angle);
}

void TextFilterParams::SetDefaults() {
  BlurX = BlurY = 0;
  BlurStrength = 1.0f;
  Mode = 0;
  Passes = 1;
  ShadowBlurX = ShadowBlurY = 0;
  ShadowStrength = 1.0f;
  ShadowColor = ShadowColor2 = 0;
  SetGradient(nullptr);
  FlagWord = Flag_HasPasses;
  Angle = 0.7853982f;
  Distance = 4.0f;
  ShadowAlpha = 255;
  ComputeOffsets();
}

void TextFilterParams::SetFromFilter(const Render::Filter& filter) {
  const int32_t type = filter.Type;
  // A blur overwrites only the blur fields and leaves the shadow as it was.
  if (type == Render::Filter::Type_Blur) {
    BlurX = filter.BlurX;
    BlurY = filter.BlurY;
    BlurStrength = filter.Strength;
    return;
  }
  if (type != Render::Filter::Type_DropShadow && type != Render::Filter::Type_Glow) return;
  // Once a shadow colour and a nonzero distance are set, later drop shadows and glows in the same
  // pass are ignored.
  if (ShadowColor != 0 && Distance != 0) return;
  // FlagWord is rebuilt from the filter, which also clears Flag_KeepShadowDefaults.
  FlagWord = 0;
  if (filter.Mode & Render::Filter::Mode_Knockout) FlagWord |= Flag_Knockout;
  if (filter.Mode & Render::Filter::Mode_HideObject) FlagWord |= Flag_HideObject;
  if (filter.Passes > 0) FlagWord |= Flag_HasPasses;
  Mode = 0;
  ShadowBlurX = filter.BlurX;
  ShadowBlurY = filter.BlurY;
  ShadowStrength = filter.Strength;
  ShadowColor = filter.Color;
  ShadowColor2 = filter.Color2;
  // The alpha is kept apart from the colour and recombined with its RGB in GetDescriptions.
  ShadowAlpha = uint8_t(filter.Color >> 24);
  Angle = filter.Angle;
  Distance = filter.Distance;
  ComputeOffsets();
}

void TextFilterParams::GetDescriptor(TextFilterDesc* out) const {
  *out = TextFilterDesc::MakeDefault();
  out->SetU16(TextFilterDesc::BlurFlags, 0x80);
  out->SetU16(TextFilterDesc::BlurX, Sixteenths(BlurX));
  out->SetU16(TextFilterDesc::BlurY, Sixteenths(BlurY));
  out->SetU16(TextFilterDesc::BlurStrength, Sixteenths(BlurStrength));
  // With Flag_KeepShadowDefaults set, the shadow section keeps MakeDefault's values.
  if (FlagWord & Flag_KeepShadowDefaults) return;
  out->SetU16(TextFilterDesc::ShadowFlags, uint16_t(FlagWord & ~uint32_t(Flag_KeepShadowDefaults)));
  out->SetU16(TextFilterDesc::ShadowBlurX, Sixteenths(ShadowBlurX));
  out->SetU16(TextFilterDesc::ShadowBlurY, Sixteenths(ShadowBlurY));
  out->SetU16(TextFilterDesc::ShadowStrength, Sixteenths(ShadowStrength));
  out->SetU32(TextFilterDesc::ShadowColor, ShadowColor);
  out->SetF32(TextFilterDesc::ShadowOffsetX, ShadowOffsetX);
  out->SetF32(TextFilterDesc::ShadowOffsetY, ShadowOffsetY);
}

unsigned TextFilterParams::GetDescriptions(TextFilterDescription* out, unsigned capacity) const {
  unsigned count = 0;
  // Each entry is written only while there is room, so a capacity of 0 or 1 drops the later
  // entries without error.
  if ((BlurX != 0 || BlurY != 0) && count < capacity) {
    TextFilterDescription& d = out[count++];
    d = TextFilterDescription{};
    d.FilterType = TextFilterDescription::Type_Blur;
    // Twips become pixels at 20 per pixel: a blur of 80 twips is 4 px. Strength 1.0 becomes 100
    // percent.
    d.BlurX = BlurX * 0.05f;
    d.BlurY = BlurY * 0.05f;
    d.Strength = BlurStrength * 100.0f;
  }
  if ((ShadowBlurX != 0 || ShadowBlurY != 0) && count < capacity) {
    TextFilterDescription& d = out[count++];
    d = TextFilterDescription{};
    // A shadow with angle and distance both zero is reported as a glow, and its angle and distance
    // stay 0.
    const bool glow = Angle == 0 && Distance == 0;
    d.FilterType = glow ? TextFilterDescription::Type_Glow : TextFilterDescription::Type_DropShadow;
    d.Flags = uint8_t(FlagWord);
    d.BlurX = ShadowBlurX * 0.05f;
    d.BlurY = ShadowBlurY * 0.05f;
    d.Strength = ShadowStrength * 100.0f;
    // For example, ShadowAlpha 0x80 with ShadowColor 0xFF112233 gives 0x80112233.
    d.Color = (uint32_t(ShadowAlpha) << 24) | (ShadowColor & 0xFFFFFF);
    if (!glow) {
      d.Angle = Angle * kRadiansToDegrees;
      d.Distance = Distance * 0.05f;
    }
  }
  return count;
}

void TextFilterParams::GetDefaultDescription(TextFilterDescription* out) {
  // Built by the constructor, so the values are those of SetDefaults: no blur, distance 4 twips
  // (0.2 px), no colour and full alpha.
  const TextFilterParams defaults;
  out->BlurX = defaults.BlurX * 0.05f;
  out->BlurY = defaults.BlurY * 0.05f;
  out->Strength = defaults.BlurStrength * 100.0f;
  out->Color = uint32_t(defaults.ShadowAlpha) << 24;
  out->Flags = uint8_t(defaults.FlagWord);
  out->Angle = defaults.Angle * kRadiansToDegrees;
  out->Distance = defaults.Distance * 0.05f;
}

bool TextFilterParams::operator==(const TextFilterParams& o) const {
  return BlurX == o.BlurX && BlurY == o.BlurY && BlurStrength == o.BlurStrength && Mode == o.Mode &&
         Passes == o.Passes && ShadowBlurX == o.ShadowBlurX && ShadowBlurY == o.ShadowBlurY &&
         ShadowOffsetX == o.ShadowOffsetX && ShadowOffsetY == o.ShadowOffsetY && ShadowStrength == o.ShadowStrength &&
         ShadowColor == o.ShadowColor && ShadowColor2 == o.ShadowColor2 && FlagWord == o.FlagWord &&
         Angle == o.Angle && Distance == o.Distance && ShadowAlpha == o.ShadowAlpha && gradient_ == o.gradient_;
}

}  // namespace Calyxa::Orl
