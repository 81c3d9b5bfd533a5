#pragma once
// The back end's shader table: the shader kinds the drawing side asks for, the combination each
// kind maps to, and per shader level (0..3) the vertex and pixel program records of every
// combination with their attributes, uniforms and GLSL sources.
//
// A kind is a family (the bits from 0x80000 up, or for fills the bits 0x400, 0x800 and 0x2000)
// with a variant (one primitive, batched, instanced, and a second pixel program) and feature
// bits (3D matrix, colour transform, EdgeAA factor, invert, manual mips). The records are made
// from those bits, not written one by one: every distinct vertex and pixel program of a level is
// one record, and records whose programs read the same are given the same source text, so that
// the shader manager makes one GPU program for them.
//
// Uniforms live in one std140 block per stage read as an array of vec4 registers: a uniform's
// Location is its first register, so the shadow copy of the uniforms goes to the constant
// buffer unchanged (byte offset Location x 16). Batched and instanced programs keep what changes
// per draw entry in "vfuniforms", BatchSize registers per slot of 24.

#include <cstdint>

namespace Calyxa::Render::D3D1x {

enum UniformId : uint32_t {
  Uniform_alphatex,
  Uniform_boundColor,
  Uniform_compx,
  Uniform_compy,
  Uniform_cxadd,
  Uniform_cxmul,
  Uniform_cxmul1,
  Uniform_dsttex,
  Uniform_fsize,
  Uniform_gradtex,
  Uniform_mapScale,
  Uniform_maptex,
  Uniform_mipLevels,
  Uniform_mvp,
  Uniform_offset,
  Uniform_scale,
  Uniform_scolor,
  Uniform_scolor2,
  Uniform_srctex,
  Uniform_srctexscale,
  Uniform_tex,
  Uniform_texgen,
  Uniform_texscale,
  Uniform_textureDims,
  Uniform_vfuniforms,
  Uniform_Count
};

extern const char* const kUniformNames[Uniform_Count];

// Where a program keeps one uniform. Location -1: the program lacks it.
struct UniformRecord {
  int16_t Location = -1;
  int16_t ShadowOffset = 0;
  uint8_t ElementSize = 0;
  uint8_t Reserved = 0;
  int16_t Size = 0;
  uint8_t Sampler = 0;
  uint8_t BatchSize = 0;
};

// A uniform kept per batch slot inside the array uniform `Array`; Array 25 = not batched.
struct BatchUniformRecord {
  uint8_t Array = Uniform_Count;
  int8_t Offset = 0;
  uint8_t Size = 0;
};

// Vertex attribute codes of the records (usage in bits 8-11, usage index 12-15).
enum ShaderAttributeCode : uint32_t {
  Attribute_Color = 0x204,
  Attribute_Factor = 0x1204,
  Attribute_TexCoord = 0x302,
  Attribute_Position = 0x104,
  Attribute_BatchLow = 0x10425,  // levels 0-1: four normalised bytes
  Attribute_Batch = 0x10421,     // levels 2-3: one integer byte
};

struct ShaderAttribute {
  const char* Name = nullptr;
  uint32_t Code = 0;
  const char* Semantic = nullptr;
  uint32_t SemanticIndex = 0;
  uint32_t Format = 0;  // the DXGI format number
  uint32_t Location = 0;  // the GLSL input location, fixed by name
};

struct ShaderRecord {
  enum FlagBits : uint64_t { Flag_ManualMip = 0x1, Flag_Batched = 0x2, Flag_Instanced = 0x4, Flag_Planes = 0x8, Flag_Filter = 0x10 };
  int32_t Type = 0;
  int32_t Level = 0;
  uint64_t Flags = 0;
  UniformRecord Uniforms[Uniform_Count];
  BatchUniformRecord BatchUniforms[Uniform_Count];
  // GLSL 4.50; records with equal programs share one text.
  const char* Source = nullptr;
  uint8_t AttributeCount = 0;
  ShaderAttribute Attributes[4];
};

class ShaderTable {
 public:
  static constexpr uint32_t kComboCount = 1316;
  static constexpr int kLevels = 4;
  static constexpr int kShadowPixelStart = 1036;
  static constexpr int kShadowFloats = 1088;
  static constexpr int kBatchSlots = 24;

  static const ShaderTable& Get();

  // 1..1316 in ascending kind order; 0 for a value that is no kind.
  uint32_t GetComboForKind(uint32_t kind) const;
  uint32_t GetKind(uint32_t combo) const { return combo >= 1 && combo <= kComboCount ? kinds_[combo - 1] : 0; }
  // The record indices of a combination at a level (0: no program there). A negative level
  // counts as 0.
  uint32_t GetVertexIndex(uint32_t combo, int level) const;
  uint32_t GetPixelIndex(uint32_t combo, int level) const;
  const ShaderRecord* GetVertexRecord(uint32_t index) const;
  const ShaderRecord* GetPixelRecord(uint32_t index) const;
  uint32_t GetVertexRecordCount() const;  // index 0 included
  uint32_t GetPixelRecordCount() const;
  // Distinct source texts among the records of a level, per stage.
  uint32_t CountDistinctSources(int level, bool pixel) const;

  ShaderTable(const ShaderTable&) = delete;
  ShaderTable& operator=(const ShaderTable&) = delete;

 private:
  struct Data;
  ShaderTable();
  ~ShaderTable();

  uint32_t kinds_[kComboCount] = {};
  Data* data_;
};

}  // namespace Calyxa::Render::D3D1x
