/*
 * Tests for TextFilterParams. They check how it packs its fields into a TextFilterDesc, with
 * rounding, 16-bit saturation, and a flag that holds the shadow part at its starting values. They
 * check how SetFromFilter folds filters of different kinds into one set of params. They check how
 * GetDescriptions turns those params back into at most the requested number of filter
 * descriptions.
 */
#include "uikit/orl/text/text_filter_params.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/filter_set.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Calyxa::Orl {
namespace {

class TextFilterParamsTest : public Testing::KitTest {
 protected:
  // Makes a counted filter with the same blur on both axes and a fixed strength of 2. The caller
  // owns the reference, which is why the shadow test releases all three filters at its end.
  static Render::Filter* MakeFilter(int32_t type, float blur, uint32_t color, float distance, float angle) {
    auto* f = new Render::Filter(type);
    f->BlurX = f->BlurY = blur;
    f->Strength = 2.0f;
    f->Color = color;
    f->Distance = distance;
    f->Angle = angle;
    return f;
  }
};

TEST_F(TextFilterParamsTest, DefaultsAndDescriptor) {
  TextFilterParams params;
  // The default offsets are checked as one distance of 4 split by the cosine and sine of the same
  // angle, to within 1e-5.
  EXPECT_NEAR(params.ShadowOffsetX, 4.0 * std::cos(0.7853982), 1e-5);
  EXPECT_NEAR(params.ShadowOffsetY, 4.0 * std::sin(0.7853982), 1e-5);
  TextFilterDesc desc;
  params.GetDescriptor(&desc);
  EXPECT_EQ(desc.GetU16(TextFilterDesc::BlurFlags), 0x80);
  EXPECT_EQ(desc.GetU16(TextFilterDesc::BlurStrength), 16);
  EXPECT_EQ(desc.GetU16(TextFilterDesc::ShadowFlags), 0x80);
  EXPECT_EQ(desc.GetU16(TextFilterDesc::ShadowStrength), 16);
  params.BlurX = 2.5f;          // 40.5 -> 40
  params.ShadowBlurY = 5000.0f;  // past 16 bits: saturates
  params.ShadowColor = 0xFF123456;
  params.GetDescriptor(&desc);
  EXPECT_EQ(desc.GetU16(TextFilterDesc::BlurX), 40);
  EXPECT_EQ(desc.GetU16(TextFilterDesc::ShadowBlurY), 0xFFFF);
  EXPECT_EQ(desc.GetU32(TextFilterDesc::ShadowColor), 0xFF123456u);
  EXPECT_EQ(desc.GetF32(TextFilterDesc::ShadowOffsetX), params.ShadowOffsetX);
  // Bit 0 keeps the shadow part at its starting values.
  params.FlagWord |= TextFilterParams::Flag_KeepShadowDefaults;
  params.GetDescriptor(&desc);
  // With the flag set, the shadow flags and colour read 0 even though ShadowColor was set above.
  // The shadow strength keeps its default of 16.
  EXPECT_EQ(desc.GetU16(TextFilterDesc::ShadowFlags), 0);
  EXPECT_EQ(desc.GetU32(TextFilterDesc::ShadowColor), 0u);
  EXPECT_EQ(desc.GetU16(TextFilterDesc::ShadowStrength), 16);
}

TEST_F(TextFilterParamsTest, ShadowAppliesOnlyOverAnUncolouredOrUndistancedShadow) {
  Render::Filter* shadow = MakeFilter(Render::Filter::Type_DropShadow, 80, 0x80FF0000, 100, 0);
  shadow->Mode = Render::Filter::Mode_Knockout;
  Render::Filter* other = MakeFilter(Render::Filter::Type_Glow, 20, 0xFF00FF00, 0, 0);
  Render::Filter* blur = MakeFilter(Render::Filter::Type_Blur, 60, 0, 0, 0);
  TextFilterParams params;
  params.SetFromFilter(*shadow);
  EXPECT_EQ(params.ShadowColor, 0x80FF0000u);
  EXPECT_EQ(params.ShadowAlpha, 0x80);
  // A drop shadow in knockout mode sets exactly two flags: knockout and has-passes.
  EXPECT_EQ(params.FlagWord, uint32_t(TextFilterParams::Flag_Knockout | TextFilterParams::Flag_HasPasses));
  EXPECT_EQ(params.ShadowOffsetX, 100.0f);
  const TextFilterParams before = params;
  // A glow applied over the coloured, distanced shadow changes no field, so the whole value still
  // equals the copy taken before.
  params.SetFromFilter(*other);
  EXPECT_TRUE(params == before);
  params.SetFromFilter(*blur);
  EXPECT_EQ(params.BlurX, 60.0f);
  EXPECT_EQ(params.BlurStrength, 2.0f);

  TextFilterDescription out[3];
  // With room for three, only two descriptions are written: the blur first, then the shadow. The
  // expected numbers are the set values divided by 20 (60 to 3, 100 to 5), and the strength is
  // multiplied by 100 (2 to 200).
  ASSERT_EQ(params.GetDescriptions(out, 3), 2u);
  EXPECT_EQ(out[0].FilterType, TextFilterDescription::Type_Blur);
  EXPECT_FLOAT_EQ(out[0].BlurX, 3.0f);
  EXPECT_FLOAT_EQ(out[0].Strength, 200.0f);
  EXPECT_EQ(out[1].FilterType, TextFilterDescription::Type_DropShadow);
  EXPECT_EQ(out[1].Color, 0x80FF0000u);
  EXPECT_FLOAT_EQ(out[1].Distance, 5.0f);
  // A capacity of one caps the returned count at one.
  EXPECT_EQ(params.GetDescriptions(out, 1), 1u);
  // Zero angle and distance: a glow.
  params.Distance = 0;
  params.GetDescriptions(out, 3);
  EXPECT_EQ(out[1].FilterType, TextFilterDescription::Type_Glow);

  TextFilterDescription fallback;
  TextFilterParams::GetDefaultDescription(&fallback);
  // The fallback description names no filter type and carries strength 100, colour 0xFF000000,
  // flags 0x80 and distance 0.2.
  EXPECT_EQ(fallback.FilterType, TextFilterDescription::Type_None);
  EXPECT_FLOAT_EQ(fallback.Strength, 100.0f);
  EXPECT_EQ(fallback.Color, 0xFF000000u);
  EXPECT_EQ(fallback.Flags, 0x80);
  EXPECT_FLOAT_EQ(fallback.Distance, 0.2f);
  shadow->Release();
  other->Release();
  blur->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
