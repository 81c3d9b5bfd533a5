#pragma once
// A text field's own blur and shadow: the parameters the text view keeps, the 64-byte descriptor
// that travels with each text layout to the render side, and the descriptions scripts read back
// as filters.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {
class Filter;
class GradientData;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

// Little-endian; blur and strength values are sixteenths (value x 16 + 0.5, truncated).
struct TextFilterDesc {
  enum Offsets : size_t {
    BlurFlags = 12,
    BlurX = 14,
    BlurY = 16,
    BlurStrength = 18,
    ShadowFlags = 36,
    ShadowBlurX = 38,
    ShadowBlurY = 40,
    ShadowStrength = 42,
    ShadowColor = 48,
    ShadowOffsetX = 52,
    ShadowOffsetY = 56,
  };

  uint8_t Bytes[64] = {};

  // Both strengths 1.0 (16), everything else 0.
  static TextFilterDesc MakeDefault();
  uint16_t GetU16(size_t offset) const;
  void SetU16(size_t offset, uint16_t value);
  uint32_t GetU32(size_t offset) const;
  void SetU32(size_t offset, uint32_t value);
  float GetF32(size_t offset) const;
  void SetF32(size_t offset, float value);
  bool operator==(const TextFilterDesc& other) const;
};

// A filter as the script side sees it: pixels, percent and degrees.
struct TextFilterDescription {
  enum Type : uint32_t { Type_None = 0, Type_DropShadow = 1, Type_Blur = 2, Type_Glow = 3 };
  uint32_t FilterType = Type_None;
  float BlurX = 0, BlurY = 0;
  float Strength = 0;
  uint32_t Color = 0;
  uint8_t Flags = 0;
  float Angle = 0;
  float Distance = 0;
};

class TextFilterParams {
 public:
  enum Flags : uint32_t { Flag_KeepShadowDefaults = 0x01, Flag_Knockout = 0x20, Flag_HideObject = 0x40, Flag_HasPasses = 0x80 };

  TextFilterParams() { SetDefaults(); }
  TextFilterParams(const TextFilterParams& other) { *this = other; }
  TextFilterParams& operator=(const TextFilterParams& other);
  ~TextFilterParams();

  void SetDefaults();
  // Blurs always apply; a drop shadow or glow only over params without a shadow colour or with
  // distance 0; other kinds are ignored.
  void SetFromFilter(const Render::Filter& filter);
  void GetDescriptor(TextFilterDesc* out) const;
  // Up to `capacity` descriptions (a blur, then a drop shadow or glow); the count written.
  unsigned GetDescriptions(TextFilterDescription* out, unsigned capacity) const;
  // The default params as one description; its type stays as the caller set it.
  static void GetDefaultDescription(TextFilterDescription* out);
  // Field by field.
  bool operator==(const TextFilterParams& other) const;
  bool operator!=(const TextFilterParams& other) const { return !(*this == other); }
  // Counted; the render side carries it through.
  void SetGradient(Render::GradientData* gradient);
  Render::GradientData* GetGradient() const { return gradient_; }

  float BlurX = 0, BlurY = 0, BlurStrength = 1.0f;  // twips
  uint32_t Mode = 0;
  uint32_t Passes = 1;
  float ShadowBlurX = 0, ShadowBlurY = 0;  // twips
  float ShadowOffsetX = 0, ShadowOffsetY = 0;  // twips
  float ShadowStrength = 1.0f;
  uint32_t ShadowColor = 0;
  uint32_t ShadowColor2 = 0;
  uint32_t FlagWord = Flag_HasPasses;
  float Angle = 0.7853982f;  // radians
  float Distance = 4.0f;  // twips
  uint8_t ShadowAlpha = 255;

 private:
  void ComputeOffsets();

  Render::GradientData* gradient_ = nullptr;
};

}  // namespace Calyxa::Orl
