// The shader table, the kind chosen for a fill and the vertex-format mapping: what needs no GPU.

#include "uikit/render/d3d1x/shader_manager.h"
#include "uikit/render/d3d1x/shader_table.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/mesh/primitive_fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Calyxa::Render::D3D1x {
namespace {

using ShaderTableTest = Calyxa::Testing::KitTest;

// A constant upload takes a buffer of the record's block size: smaller than the declared block
// would leave the program reading past the bound range, smaller than a uniform's values would
// drop them. (The manual-mip texture sizes of three textures are 6 floats in a record of one
// register, which no program reads: the size covers them anyway.)
TEST(ShaderTableRecords, ConstantBlockSizesCoverTheBlocksAndTheirUniforms) {
  const ShaderTable& table = ShaderTable::Get();
  for (bool pixel : {false, true}) {
    const uint32_t count = pixel ? table.GetPixelRecordCount() : table.GetVertexRecordCount();
    for (uint32_t i = 1; i < count; ++i) {
      const ShaderRecord* r = pixel ? table.GetPixelRecord(i) : table.GetVertexRecord(i);
      ASSERT_TRUE(r && r->Source);
      const std::string source = r->Source;
      const std::string array = pixel ? "vec4 pc[" : "vec4 vc[";
      const size_t at = source.find(array);
      const uint32_t declared = at == std::string::npos ? 0 : uint32_t(std::stoul(source.substr(at + array.size()))) * 16;
      const uint32_t bytes = ShaderManager::ConstantBlockBytes(*r);
      EXPECT_GE(bytes, declared) << (pixel ? "pixel " : "vertex ") << i << "\n" << source;
      EXPECT_LE(bytes, declared + 16) << (pixel ? "pixel " : "vertex ") << i;
      for (const UniformRecord& u : r->Uniforms) {
        if (u.Location < 0 || u.Size <= 0 || u.Sampler) continue;
        EXPECT_GE(bytes, uint32_t(u.Location) * 16 + uint32_t(u.Size) * 4);
      }
    }
  }
}

TEST(ShaderTableRecords, KindsMapToCombinationsInAscendingOrder) {
  const ShaderTable& table = ShaderTable::Get();
  const struct {
    uint32_t kind, combo;
  } anchors[] = {{0x1, 1},       {0x2, 2},       {0x3, 3},         {0x9, 7},         {0x101, 85},       {0x401, 241},
                 {0x801, 349},   {0x2001, 589},  {0x80000, 829},   {0x88000, 847},   {0x90000, 871},    {0x100000, 955},
                 {0x120000, 1039}, {0x180000, 1243}, {0x200000, 1247}, {0x300000, 1299}, {0x380000, 1302}, {0x580010, 1316}};
  for (const auto& a : anchors) EXPECT_EQ(table.GetComboForKind(a.kind), a.combo) << std::hex << a.kind;
  // A bijection onto 1..1316: strictly ascending kinds, each finding its own number.
  for (uint32_t c = 1; c <= ShaderTable::kComboCount; ++c) {
    ASSERT_EQ(table.GetComboForKind(table.GetKind(c)), c);
    if (c > 1) {
      ASSERT_LT(table.GetKind(c - 1), table.GetKind(c));
    }
  }
  for (uint32_t none : {0x0u, 0x7u, 0x200u, 0x201u, 0x1001u, 0x4001u, 0xC0000u, 0x140000u, 0x580003u, 0x580011u, 0xFFFFFFFFu}) {
    EXPECT_EQ(table.GetComboForKind(none), 0u) << std::hex << none;
  }
  // Every kind the layer compositions and drawable operations ask for has a combination: the
  // six copies (with and without an alpha image), merge, compare, palette map and six
  // compositions fill 1302..1316.
  uint32_t combo = 1302;
  for (uint32_t kind : {0x380000u, 0x380020u, 0x380040u, 0x380080u, 0x3800A0u, 0x3800C0u, 0x400000u, 0x480000u, 0x500000u, 0x580000u,
                        0x580001u, 0x580002u, 0x580004u, 0x580008u, 0x580010u}) {
    EXPECT_EQ(table.GetComboForKind(kind), combo++) << std::hex << kind;
  }
}

TEST(ShaderTableRecords, LevelsHaveTheProgramsTheirProfilesAllow) {
  const ShaderTable& table = ShaderTable::Get();
  struct Row {
    uint32_t kind;
    bool atLevel[4];
  };
  const Row rows[] = {
      {0x1, {true, true, true, true}},
      {0x5, {false, false, true, true}},          // instanced
      {0x181, {false, false, true, true}},        // manual mips
      {0x200000, {false, false, true, true}},     // a blur pass
      {0x80002, {true, true, true, true}},        // the screen quad
      {0x300100, {true, true, true, true}},
  };
  for (const Row& r : rows) {
    const uint32_t combo = table.GetComboForKind(r.kind);
    ASSERT_NE(combo, 0u) << std::hex << r.kind;
    for (int level = 0; level < 4; ++level) {
      EXPECT_EQ(table.GetVertexIndex(combo, level) != 0, r.atLevel[level]) << std::hex << r.kind << " level " << level;
      EXPECT_EQ(table.GetPixelIndex(combo, level) != 0, r.atLevel[level]) << std::hex << r.kind << " level " << level;
    }
  }
  // Nothing for a kind without programs, at any level, even a negative one.
  for (int level = -1; level < 4; ++level) EXPECT_EQ(table.GetVertexIndex(table.GetComboForKind(0x200), level), 0u);
  EXPECT_EQ(ShaderManager::LevelForFeatureLevel(0x9200), 0);
  EXPECT_EQ(ShaderManager::LevelForFeatureLevel(0x9300), 1);
  EXPECT_EQ(ShaderManager::LevelForFeatureLevel(0xa100), 2);
  EXPECT_EQ(ShaderManager::LevelForFeatureLevel(0xb100), 3);
}

TEST(ShaderTableRecords, RecordsShareProgramsAndLayTheirUniformsOut) {
  const ShaderTable& table = ShaderTable::Get();
  auto vertex = [&](uint32_t kind) { return table.GetVertexRecord(table.GetVertexIndex(table.GetComboForKind(kind), 3)); };
  auto pixel = [&](uint32_t kind) { return table.GetPixelRecord(table.GetPixelIndex(table.GetComboForKind(kind), 3)); };
  // The second pixel program of a pair keeps the vertex program.
  EXPECT_EQ(vertex(0x1), vertex(0x2));
  EXPECT_NE(pixel(0x1), pixel(0x2));
  EXPECT_NE(pixel(0x1)->Source, pixel(0x2)->Source);
  // Levels 2 and 3 read alike: one text for both.
  EXPECT_EQ(table.GetVertexRecord(table.GetVertexIndex(1, 2))->Source, vertex(0x1)->Source);

  // A batched colour-transform program keeps its per-entry uniforms in "vfuniforms", in the
  // order of their names.
  const ShaderRecord* batched = vertex(0x13);
  ASSERT_TRUE(batched);
  const UniformRecord& vf = batched->Uniforms[Uniform_vfuniforms];
  EXPECT_EQ(vf.BatchSize, 6);
  EXPECT_EQ(vf.Size, 24 * 6 * 4);
  const BatchUniformRecord& cxadd = batched->BatchUniforms[Uniform_cxadd];
  const BatchUniformRecord& mvp = batched->BatchUniforms[Uniform_mvp];
  const BatchUniformRecord& texgen = batched->BatchUniforms[Uniform_texgen];
  EXPECT_EQ(cxadd.Array, Uniform_vfuniforms);
  EXPECT_EQ(cxadd.Offset, 0);
  EXPECT_EQ(batched->BatchUniforms[Uniform_cxmul].Offset, 1);
  EXPECT_EQ(mvp.Offset, 2);
  EXPECT_EQ(mvp.Size, 2);
  EXPECT_EQ(texgen.Offset, 4);
  EXPECT_EQ(texgen.Size, 2);
  EXPECT_EQ(batched->Uniforms[Uniform_mvp].Location, -1);
  // One primitive: "mvp" is register 0 of the vertex stage and the solid colour follows it,
  // after the batch array when batched; the pixel stage has no constants and is the vertex
  // colour's program, with or without a colour transform and a factor.
  const UniformRecord& single = vertex(0x80000)->Uniforms[Uniform_mvp];
  EXPECT_EQ(single.Location, 0);
  EXPECT_EQ(single.ShadowOffset, 0);
  EXPECT_EQ(single.Size, 8);
  EXPECT_EQ(vertex(0x80008)->Uniforms[Uniform_mvp].Size, 16);
  const struct {
    uint32_t kind;
    int colorRegister;
  } solids[] = {{0x80000, 2}, {0x80008, 4}, {0x80002, 24 * 2}, {0x8000A, 24 * 4}};
  for (const auto& solid : solids) {
    const UniformRecord& color = vertex(solid.kind)->Uniforms[Uniform_cxmul];
    EXPECT_EQ(color.Location, solid.colorRegister) << std::hex << solid.kind;
    EXPECT_EQ(color.ShadowOffset, solid.colorRegister * 4) << std::hex << solid.kind;
    EXPECT_EQ(color.Size, 4) << std::hex << solid.kind;
    EXPECT_EQ(vertex(solid.kind)->BatchUniforms[Uniform_cxmul].Array, uint8_t(Uniform_Count)) << std::hex << solid.kind;
    EXPECT_EQ(pixel(solid.kind)->Uniforms[Uniform_cxmul].Size, 0) << std::hex << solid.kind;
  }
  for (uint32_t kind : {0x401u, 0x413u, 0x425u, 0x503u}) EXPECT_EQ(pixel(0x80002), pixel(kind)) << std::hex << kind;
  EXPECT_NE(pixel(0x80002), pixel(0x80042)) << "invert keeps its own program";
  const UniformRecord& tex = pixel(0x1)->Uniforms[Uniform_tex];
  EXPECT_EQ(tex.Sampler, 1);
  EXPECT_EQ(tex.Size, 1);
  EXPECT_EQ(pixel(0x801)->Uniforms[Uniform_tex].Size, 2);
  // The drawable operations: one texture matrix per source (a copy with an alpha image has
  // three), their sources one "tex" array, merge's two colour matrices of 16 floats each.
  const struct {
    uint32_t kind;
    int sources;
  } drawables[] = {{0x380000, 2}, {0x3800C0, 3}, {0x400000, 2}, {0x480000, 2}, {0x580008, 2}};
  for (const auto& d : drawables) {
    EXPECT_EQ(vertex(d.kind)->BatchUniforms[Uniform_texgen].Size, 2 * d.sources) << std::hex << d.kind;
    if (d.kind < 0x580000) {
      EXPECT_EQ(pixel(d.kind)->Uniforms[Uniform_tex].Size, d.sources) << std::hex << d.kind;
    }
  }
  EXPECT_EQ(pixel(0x580008)->Uniforms[Uniform_dsttex].Sampler, 1);
  const UniformRecord& merge0 = pixel(0x400000)->Uniforms[Uniform_cxmul];
  const UniformRecord& merge1 = pixel(0x400000)->Uniforms[Uniform_cxmul1];
  EXPECT_EQ(merge0.ElementSize, 16);
  EXPECT_EQ(merge0.Size, 16);
  EXPECT_EQ(merge1.Location, merge0.Location + 4);
  EXPECT_EQ(merge1.ShadowOffset, merge0.ShadowOffset + 16);
  // Attributes in the order of their names, at fixed locations.
  const ShaderRecord* edge = vertex(0x23);
  ASSERT_EQ(edge->AttributeCount, 3);
  EXPECT_STREQ(edge->Attributes[0].Name, "afactor");
  EXPECT_STREQ(edge->Attributes[1].Name, "pos");
  EXPECT_STREQ(edge->Attributes[2].Name, "vbatch");
  EXPECT_EQ(edge->Attributes[2].Code, uint32_t(Attribute_Batch));
  EXPECT_EQ(table.GetVertexRecord(table.GetVertexIndex(table.GetComboForKind(0x23), 0))->Attributes[2].Code,
            uint32_t(Attribute_BatchLow));
  // Every program of a level fits the constant buffer and its share of the shadow copy.
  for (uint32_t i = 1; i < table.GetVertexRecordCount(); ++i) {
    for (const UniformRecord& u : table.GetVertexRecord(i)->Uniforms) {
      if (u.Size > 0) {
        ASSERT_LE(u.ShadowOffset + u.Size, ShaderTable::kShadowPixelStart);
      }
    }
  }
  for (uint32_t i = 1; i < table.GetPixelRecordCount(); ++i) {
    for (const UniformRecord& u : table.GetPixelRecord(i)->Uniforms) {
      if (u.Size > 0 && !u.Sampler) {
        ASSERT_LE(u.ShadowOffset + u.Size, ShaderTable::kShadowFloats);
      }
    }
  }
}

TEST_F(ShaderTableTest, FillsChooseTheirKinds) {
  ShaderManager manager;
  const struct {
    uint32_t fillType, flags;
    int32_t batch;
    uint32_t kind, flagsAfter;
  } rows[] = {
      {2, 0x0, 0, 0x80000, 0x0},      // solid colour
      {2, 0x8, 1, 0x80002, 0x0},      // a colour transform is dropped for solid colours
      {2, 0x1, 1, 0x80003, 0x1},      // multiply
      {2, 0x2, 2, 0x80044, 0x2},      // invert, instanced
      {5, 0x0, 0, 0x1, 0x0},          // one texture
      {5, 0x8, 1, 0x13, 0x8},         // with a colour transform, batched
      {5, 0xC, 2, 0x105, 0xC},        // with an alpha transform, instanced
      {6, 0x11, 0, 0x2A, 0x11},       // EdgeAA, 3D, multiply
      {3, 0x0, 0, 0x401, 0x0},
      {9, 0x0, 1, 0x803, 0x0},
      {12, 0x0, 1, 0x88002, 0x8},     // the transform is forced on
      {11, 0x8, 0, 0x90010, 0x8},
  };
  for (const auto& r : rows) {
    PrimitiveFillKey key;
    key.Type = r.fillType;
    key.Color = 0xFF336699;
    PrimitiveFill* fill = new PrimitiveFill(key);
    uint32_t flags = r.flags;
    EXPECT_EQ(manager.StaticShaderForFill(fill, &flags, r.batch), r.kind) << "fill " << r.fillType << " flags " << r.flags;
    EXPECT_EQ(flags, r.flagsAfter) << "fill " << r.fillType;
    fill->Release();
  }
}

TEST_F(ShaderTableTest, FormatsAreMappedOnceWithTheBatchIndexInTheFactorSlot) {
  ShaderManager manager;
  // The shape vertex: 16-bit position, packed colour, two factor bytes.
  const VertexFormat* source = GetDefaultVertexFormat();
  const VertexFormat *single = nullptr, *batch = nullptr, *instanced = nullptr;
  manager.MapVertexFormat(6, source, &single, &batch, &instanced);
  ASSERT_TRUE(single && batch && instanced);
  const VertexFormat *single2 = nullptr, *batch2 = nullptr, *instanced2 = nullptr;
  manager.MapVertexFormat(6, source, &single2, &batch2, &instanced2);
  EXPECT_EQ(single, single2);
  EXPECT_EQ(batch, batch2);
  EXPECT_EQ(instanced, instanced2);

  // "afactor" then "pos": the factor slot's two bytes at 0 and 3, the position as floats at 4.
  auto elements = [](const VertexFormat* f) {
    std::string s;
    for (const VertexElement* e = f->Elements; e->Attribute; ++e) s += std::to_string(e->Offset) + ":" + std::to_string(e->Attribute) + " ";
    return s;
  };
  EXPECT_EQ(elements(single), "0:" + std::to_string(0x2211) + " 3:" + std::to_string(0x1211) + " 4:" + std::to_string(0x162) + " ");
  EXPECT_EQ(single->Size, 12u);
  // Without flag 0x20 the batch index takes byte 2 of the slot, the size unchanged.
  EXPECT_EQ(elements(batch), "0:" + std::to_string(0x2211) + " 2:" + std::to_string(0x10421) + " 3:" + std::to_string(0x1211) +
                                 " 4:" + std::to_string(0x162) + " ");
  EXPECT_EQ(batch->Size, 12u);
  EXPECT_EQ(elements(instanced), elements(single) + "0:" + std::to_string(0x10471) + " ");
  // With it, byte 1, the two factor bytes swapped.
  const VertexFormat *s20 = nullptr, *b20 = nullptr, *i20 = nullptr;
  manager.MapVertexFormatFlags(6, source, 0x20 | 0xB, &s20, &b20, &i20);
  EXPECT_EQ(elements(b20), "0:" + std::to_string(0x1211) + " 1:" + std::to_string(0x10421) + " 3:" + std::to_string(0x2211) +
                               " 4:" + std::to_string(0x162) + " ");
  // Without a factor slot the batch index goes after the last element: 8 + 1 rounded to 12.
  manager.MapVertexFormat(2, source, &single, &batch, &instanced);
  EXPECT_EQ(elements(batch), "0:" + std::to_string(0x162) + " 8:" + std::to_string(0x10421) + " ");
  EXPECT_EQ(batch->Size, 12u);
  // Colours come as four bytes; a source without the attribute maps to nothing.
  manager.MapVertexFormat(3, source, &single, &batch, &instanced);
  ASSERT_TRUE(single);
  EXPECT_EQ(elements(single), "0:" + std::to_string(0x214) + " 4:" + std::to_string(0x162) + " ");
  manager.MapVertexFormat(3, GetPositionVertexFormat(), &single, &batch, &instanced);
  EXPECT_FALSE(single || batch || instanced);
  manager.MapVertexFormat(3, nullptr, &single, &batch, &instanced);
  EXPECT_FALSE(single);
  // Equal element lists are one stored format.
  const VertexElement list[] = {{0, 0x162}, {8, 0x10421}, {0, 0}};
  EXPECT_EQ(manager.FindFormat(list, 2, 12), manager.FindFormat(list, 2, 12));
  EXPECT_NE(manager.FindFormat(list, 2, 12), manager.FindFormat(list, 2, 16));
}

}  // namespace
}  // namespace Calyxa::Render::D3D1x
