// The pass kinds of every filter type and the blur sizes each pass's program reads.

#include "uikit/render/d3d1x/filter_passes.h"

#include "uikit/render/d3d1x/shader_table.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/filter_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Render::D3D1x {
namespace {

using FilterPassesTest = Calyxa::Testing::KitTest;

std::vector<uint32_t> Passes(const Filter& f, uint32_t fillFlags = 0) {
  uint32_t kinds[kMaxFilterPasses];
  const uint32_t n = GetFilterPasses(f, fillFlags, kinds);
  return std::vector<uint32_t>(kinds, kinds + n);
}

TEST_F(FilterPassesTest, KindsByTypeModeAndOptions) {
  struct Case {
    int32_t type;
    uint32_t mode;
    float blur;
    uint32_t passes;
    uint32_t fillFlags;
    std::vector<uint32_t> kinds;
  };
  using V = std::vector<uint32_t>;
  const Case cases[] = {
      // 100 x 100 = 10000 < 12800: one box per quality step.
      {Filter::Type_Blur, 0, 100, 2, 0, V{0x220000, 0x220000}},
      // 120 x 120 = 14400: one axis at a time, twice per quality step.
      {Filter::Type_Blur, 0, 120, 2, 0, V{0x200000, 0x200000, 0x200000, 0x200000}},
      {Filter::Type_Blur, 0, 100, 0, 0, V{0x220000}},
      {Filter::Type_DropShadow, 1, 100, 1, 0, V{0x280000}},
      {Filter::Type_DropShadow, 1, 100, 2, 1, V{0x220000, 0x280001}},
      {Filter::Type_Glow, 2 | 0x20, 100, 1, 0, V{0x280800}},
      {Filter::Type_Glow, 2 | 0x20 | 0x10, 100, 1, 0, V{0x282800}},
      {Filter::Type_DropShadow, 1 | 0x40, 100, 1, 0, V{0x282400}},
      {Filter::Type_DropShadow, 1 | 0x80, 100, 1, 0, V{0x280400}},
      {Filter::Type_Bevel, 3 | 0x20, 100, 1, 0, V{0x2D1000}},
      {Filter::Type_GradientGlow, 4 | 0x20, 100, 1, 0, V{0x289000}},
      {Filter::Type_GradientBevel, 5, 100, 1, 0, V{0x2C4000}},
      {Filter::Type_ColorMatrix, 0, 0, 1, 1, V{0x180001}},
      {Filter::Type_CacheAsBitmap, 0, 0, 1, 0, V{}},
  };
  for (const Case& c : cases) {
    auto* f = new Filter(c.type);
    f->Mode = c.mode;
    f->BlurX = f->BlurY = c.blur;
    f->Passes = c.passes;
    EXPECT_EQ(Passes(*f, c.fillFlags), c.kinds) << "type " << c.type << " mode " << c.mode << " blur " << c.blur << " quality " << c.passes;
    f->Release();
  }
  // Displacement maps by their edge mode.
  for (auto [mapMode, kind] : {std::pair{0u, 0x300000u}, {1u, 0x300000u}, {2u, 0x300200u}, {3u, 0x300100u}}) {
    auto* f = new Filter(Filter::Type_DisplacementMap);
    f->MapMode = mapMode;
    EXPECT_EQ(Passes(*f), V{kind}) << "map mode " << mapMode;
    f->Release();
  }
  // A quality from a script past the kinds' room is bounded.
  auto* wild = new Filter(Filter::Type_Blur);
  wild->BlurX = wild->BlurY = 200;
  wild->Passes = 1000;
  EXPECT_EQ(Passes(*wild).size(), kMaxFilterPasses);
  wild->Release();
}

TEST_F(FilterPassesTest, EveryPassOfEveryOptionHasAProgram) {
  // The options a pass kind carries onto the program that draws them.
  const struct {
    uint32_t pass, program;
  } mapped[] = {
      {0x280800, 0x281000},  // inner glow or shadow
      {0x280400, 0x284000},  // object hidden
      {0x282C01, 0x287000},  // inner, knockout, hidden, multiply
      {0x289401, 0x289000},  // gradient glow: no program for 0x400
      {0x2D3400, 0x2D3000},  // bevel on top, likewise
      {0x200001, 0x200000},  // a blur under multiply
      {0x180001, 0x180001},  // the colour matrix keeps its own
      {0x300200, 0x300200},
  };
  for (const auto& m : mapped) EXPECT_EQ(FilterProgramKind(m.pass), m.program) << std::hex << m.pass;
  const ShaderTable& table = ShaderTable::Get();
  const std::pair<int32_t, uint32_t> typeModes[] = {{Filter::Type_Blur, 0}, {Filter::Type_DropShadow, 1}, {Filter::Type_Glow, 2},
                                                    {Filter::Type_Bevel, 3}, {Filter::Type_GradientGlow, 4}, {Filter::Type_GradientBevel, 5}};
  for (auto [type, mode] : typeModes) {
    for (uint32_t options = 0; options < 16; ++options) {
      for (uint32_t fillFlags : {0u, 1u}) {
        auto* f = new Filter(type);
        f->Mode = mode | (options << 4);
        f->BlurX = f->BlurY = 100;
        f->Passes = 2;
        for (uint32_t kind : Passes(*f, fillFlags)) {
          const uint32_t combo = table.GetComboForKind(FilterProgramKind(kind));
          EXPECT_NE(table.GetPixelIndex(combo, 3), 0u) << "type " << type << " options " << std::hex << (options << 4) << " kind " << kind;
        }
        f->Release();
      }
    }
  }
}

TEST_F(FilterPassesTest, BlurSizesPerPass) {
  auto* f = new Filter(Filter::Type_Blur);
  f->BlurX = 100;  // 5 px: radius 2
  f->BlurY = 60;   // 3 px: radius 1
  f->Strength = 2;
  f->Passes = 2;
  Matrix2x4 scale;
  scale.SetIdentity();
  scale.M[0][0] = 2;  // the display doubles x
  float out[4], texscale[2];
  // A box pass.
  texscale[0] = texscale[1] = 0.5f;
  ComputeBlurSize(*f, 0x220000, 0, out, scale, texscale, 2);
  EXPECT_FLOAT_EQ(out[0], 4.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], 1.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f / (9 * 3));
  // The last of several box passes is a whole box too, with the strength (a y-only last pass
  // would leave the blur narrower along x than along y).
  ComputeBlurSize(*f, 0x220000, 1, out, scale, texscale, 2);
  EXPECT_FLOAT_EQ(out[0], 4.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], 2.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f / (9 * 3));
  // A wide shadow goes one axis at a time: its final program takes the last y pass.
  auto* wide = new Filter(Filter::Type_DropShadow);
  wide->Mode = 1;
  wide->BlurX = wide->BlurY = 200;  // 10 px: radius 4.5
  wide->Passes = 1;
  ComputeBlurSize(*wide, 0x280000, 1, out, scale, texscale, 2);
  EXPECT_FLOAT_EQ(out[0], 1e-12f);
  EXPECT_FLOAT_EQ(out[1], 4.5f);
  EXPECT_FLOAT_EQ(out[3], 1.0f / 10);
  wide->Release();
  // One-axis passes: x on even passes, y on odd ones; the other axis's step is zeroed.
  texscale[0] = texscale[1] = 0.5f;
  ComputeBlurSize(*f, 0x200000, 0, out, scale, texscale, 4);
  EXPECT_FLOAT_EQ(out[0], 4.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f / 9);
  EXPECT_EQ(texscale[1], 0.0f);
  texscale[0] = texscale[1] = 0.5f;
  ComputeBlurSize(*f, 0x200000, 3, out, scale, texscale, 4);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_EQ(texscale[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 2.0f);
  // Quality 0 blurs nothing; a blur under one pixel neither.
  f->Passes = 0;
  ComputeBlurSize(*f, 0x220000, 0, out, scale, texscale, 1);
  EXPECT_FLOAT_EQ(out[0], 1e-12f);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  f->Release();
}

}  // namespace
}  // namespace Calyxa::Render::D3D1x
