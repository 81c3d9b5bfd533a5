#include "uikit/render/d3d1x/shader_table.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Calyxa::Render::D3D1x {

const char* const kUniformNames[Uniform_Count] = {
    "alphatex", "boundColor", "compx",   "compy",  "cxadd",  "cxmul",       "cxmul1", "dsttex",   "fsize",
    "gradtex",  "mapScale",   "maptex",  "mipLevels", "mvp", "offset",      "scale",  "scolor",   "scolor2",
    "srctex",   "srctexscale", "tex",    "texgen", "texscale", "textureDims", "vfuniforms"};

namespace {

// What a kind's programs do.
enum Family : int {
  Family_Texture,        // fills of one texture (texture coordinates from "texgen")
  Family_VertexColor,    // 0x400
  Family_TwoTextures,    // 0x800
  Family_ColorTexture,   // 0x2000: vertex colour and one texture mixed by the factor
  Family_Solid,          // 0x80000
  Family_ColorTexCoord,  // 0x88000: vertex colour and texture coordinates
  Family_TexCoord,       // 0x90000
  Family_ThreePlanes,    // 0x100000
  Family_FourPlanes,     // 0x120000
  Family_ColorMatrix,    // 0x180000
  Family_Blur,           // 0x200000, 0x220000
  Family_Shadow,         // 0x280000 ...
  Family_Bevel,          // 0x2c4000 ..., 0x2d0000 ...
  Family_Displacement,   // 0x300000
  Family_Drawable,       // 0x500000: palette map
  Family_CopyPixels,     // 0x380000 ... 0x3800c0
  Family_DrawableCx,     // 0x400000: merge and copy channel, two colour matrices
  Family_Compare,        // 0x480000
  Family_DrawableTwo,    // 0x580000
};

enum Draw : int { Draw_Single, Draw_Batched, Draw_Instanced };

struct KindInfo {
  int family = Family_Texture;
  int draw = Draw_Single;
  bool second = false;
  bool is3D = false;
  bool cx = false;
  bool cxAlpha = false;
  bool factor = false;
  bool invert = false;
  bool mip = false;
  bool special = false;  // filters and drawable operations: batched, with their own uniforms
  bool alphaImage = false;
};

KindInfo Decode(uint32_t kind) {
  KindInfo k;
  if (kind < 0x180000) {
    uint32_t variant = kind & 7;
    if (kind < 0x80000) {
      variant -= 1;  // fills count their variants from 1
      k.family = (kind & 0x2000) ? Family_ColorTexture
                 : (kind & 0x800) ? Family_TwoTextures
                 : (kind & 0x400) ? Family_VertexColor
                                  : Family_Texture;
    } else if (kind < 0x88000) {
      k.family = Family_Solid;
    } else if (kind < 0x90000) {
      k.family = Family_ColorTexCoord;
    } else if (kind < 0x120000) {
      k.family = kind < 0x100000 ? Family_TexCoord : Family_ThreePlanes;
    } else {
      k.family = Family_FourPlanes;
    }
    k.draw = int(variant / 2);
    k.second = (variant & 1) != 0;
    k.is3D = (kind & 0x8) != 0;
    k.cx = (kind & 0x110) != 0;
    k.cxAlpha = (kind & 0x100) != 0;
    k.factor = (kind & 0x20) != 0 || k.family == Family_ColorTexture;
    k.invert = (kind & 0x40) != 0;
    k.mip = (kind & 0x80) != 0;
    return k;
  }
  k.special = true;
  k.draw = Draw_Batched;
  // Copy pixels with an alpha image: a third texture.
  k.alphaImage = kind >= 0x380000 && kind < 0x400000 && (kind & 0x80) != 0;
  if (kind < 0x200000) k.family = Family_ColorMatrix;
  else if (kind < 0x280000) k.family = Family_Blur;
  else if (kind < 0x2c0000) k.family = Family_Shadow;
  else if (kind < 0x300000) k.family = Family_Bevel;
  else if (kind < 0x380000) k.family = Family_Displacement;
  else if (kind < 0x400000) k.family = Family_CopyPixels;
  else if (kind == 0x400000) k.family = Family_DrawableCx;
  else if (kind == 0x480000) k.family = Family_Compare;
  else if (kind >= 0x580000) k.family = Family_DrawableTwo;
  else k.family = Family_Drawable;
  return k;
}

bool AvailableAt(uint32_t kind, int level) {
  if (level >= 2) return true;
  const KindInfo k = Decode(kind);
  if (k.draw == Draw_Instanced || k.mip) return false;
  return !(kind >= 0x200000 && kind < 0x300000);
}

// Subsets of the bits, in ascending order.
std::vector<uint32_t> Subsets(std::initializer_list<uint32_t> bits) {
  std::vector<uint32_t> out{0};
  for (uint32_t b : bits) {
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i) out.push_back(out[i] | b);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<uint32_t> Without(std::vector<uint32_t> v, std::initializer_list<uint32_t> drop) {
  v.erase(std::remove_if(v.begin(), v.end(), [&](uint32_t x) { return std::find(drop.begin(), drop.end(), x) != drop.end(); }),
          v.end());
  return v;
}

std::vector<uint32_t> Cross(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<uint32_t> out;
  for (uint32_t x : a) {
    for (uint32_t y : b) out.push_back(x | y);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every kind that has programs at some level.
std::vector<uint32_t> AllKinds() {
  std::vector<uint32_t> features;
  const std::vector<uint32_t> cx = {0, 0x10, 0x100};
  auto addFill = [&](uint32_t family, const std::vector<uint32_t>& list) {
    for (uint32_t f : list) {
      for (uint32_t v = 1; v <= 6; ++v) features.push_back(family | f | v);
    }
  };
  auto addSpecial = [&](uint32_t family, const std::vector<uint32_t>& list) {
    for (uint32_t f : list) {
      for (uint32_t v = 0; v <= 5; ++v) features.push_back(family | f | v);
    }
  };
  // One texture: without the alpha colour transform, EdgeAA, transform, invert and 3D but for
  // EdgeAA with both transform and invert; with it, all but manual mips with more than invert.
  std::vector<uint32_t> plain = Without(Subsets({0x8, 0x10, 0x20, 0x40}), {0x70, 0x78});
  std::vector<uint32_t> alpha = Without(Subsets({0x8, 0x10, 0x20, 0x40, 0x80}), {0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8});
  for (uint32_t& a : alpha) a |= 0x100;
  plain.insert(plain.end(), alpha.begin(), alpha.end());
  addFill(0, plain);
  addFill(0x400, Without(Cross(Cross(Subsets({0x8, 0x20, 0x40}), cx), {0}), {0x70, 0x78, 0x160, 0x168, 0x140, 0x148}));
  std::vector<uint32_t> two = Cross(Subsets({0x8, 0x20, 0x40}), cx);
  for (uint32_t f : Cross(Subsets({0x8, 0x20}), cx)) two.push_back(f | 0x80);
  for (uint32_t f : Subsets({0x8, 0x20})) two.push_back(f | 0xC0);
  std::sort(two.begin(), two.end());
  addFill(0x800, two);
  addFill(0x2000, two);
  addSpecial(0x80000, {0, 0x8, 0x40});
  addSpecial(0x88000, {0, 0x8, 0x40, 0x48});
  std::vector<uint32_t> coords = Cross(Subsets({0x8, 0x40}), cx);
  coords.push_back(0x80);
  coords.push_back(0x88);
  std::sort(coords.begin(), coords.end());
  addSpecial(0x90000, coords);
  std::vector<uint32_t> planes = Cross(Subsets({0x8, 0x20}), cx);
  planes.push_back(0x80);
  planes.push_back(0x88);
  std::sort(planes.begin(), planes.end());
  addSpecial(0x100000, planes);
  std::vector<uint32_t> four;
  for (uint32_t f : Subsets({0x8, 0x10, 0x20, 0x40, 0x80, 0x100})) {
    if ((f & 0x110) != 0x110 && four.size() < 34) four.push_back(f);
  }
  addSpecial(0x120000, four);
  for (uint32_t k = 0x180000; k <= 0x180003; ++k) features.push_back(k);
  for (uint32_t i = 0; i < 16; ++i) features.push_back(0x200000 + i * 0x1000), features.push_back(0x220000 + i * 0x1000);
  for (uint32_t i = 0; i < 12; ++i) features.push_back(0x280000 + i * 0x1000);
  for (uint32_t i = 0; i < 4; ++i) features.push_back(0x2c4000 + i * 0x1000), features.push_back(0x2d0000 + i * 0x1000);
  // Copy pixels: 0x20 without merging alpha, 0x40 over a destination with alpha, 0x80 with an
  // alpha image. The compositions: lighten, layer, difference, hard light, overlay, darken.
  for (uint32_t k : {0x300000u, 0x300100u, 0x300200u, 0x380000u, 0x380020u, 0x380040u, 0x380080u, 0x3800a0u, 0x3800c0u, 0x400000u,
                     0x480000u, 0x500000u, 0x580000u, 0x580001u, 0x580002u, 0x580004u, 0x580008u, 0x580010u}) {
    features.push_back(k);
  }
  std::sort(features.begin(), features.end());
  features.erase(std::unique(features.begin(), features.end()), features.end());
  return features;
}

// Fixed input locations of the attributes, by name.
const ShaderAttribute kAttributes[] = {
    {"acolor", Attribute_Color, "COLOR", 0, 28, 0},
    {"afactor", Attribute_Factor, "COLOR", 1, 28, 1},
    {"atc", Attribute_TexCoord, "TEXCOORD", 0, 16, 2},
    {"pos", Attribute_Position, "SV_Position", 0, 16, 3},
    {"vbatch", Attribute_Batch, "COLOR", 2, 62, 4},
};

int TexgenMatrices(const KindInfo& k) {
  switch (k.family) {
    case Family_VertexColor:
    case Family_Solid:
    case Family_ColorTexCoord:
    case Family_TexCoord:
      return 0;
    case Family_TwoTextures:
    case Family_DrawableTwo:
      // The layer, and the destination or the alpha target.
      return 2;
    case Family_DrawableCx:
    case Family_Compare:
      return 2;
    case Family_CopyPixels:
      return k.alphaImage ? 3 : 2;
    default:
      return 1;
  }
}

int TextureCount(const KindInfo& k) {
  switch (k.family) {
    case Family_VertexColor:
    case Family_Solid:
      return 0;
    case Family_TwoTextures:
      return 2;
    case Family_ThreePlanes:
      return 3;
    case Family_FourPlanes:
      return 4;
    default:
      return 1;
  }
}

bool HasVertexColor(const KindInfo& k) {
  return k.family == Family_VertexColor || k.family == Family_ColorTexture || k.family == Family_ColorTexCoord;
}

bool HasTexCoordAttribute(const KindInfo& k) { return k.family == Family_ColorTexCoord || k.family == Family_TexCoord; }

// The pixel uniforms of the filters and drawable operations, one register each but for the
// colour matrix's multiplier, and their textures.
struct SpecialUniforms {
  std::vector<UniformId> registers;
  std::vector<UniformId> textures;
};

SpecialUniforms SpecialPixelUniforms(const KindInfo& k, uint32_t kind) {
  switch (k.family) {
    case Family_ColorMatrix:
      return {{Uniform_cxadd, Uniform_cxmul}, {Uniform_tex}};
    case Family_Blur:
      return {{Uniform_fsize, Uniform_texscale}, {Uniform_tex}};
    case Family_Shadow:
      if (kind >= 0x288000) return {{Uniform_fsize, Uniform_offset, Uniform_srctexscale, Uniform_texscale}, {Uniform_gradtex, Uniform_srctex, Uniform_tex}};
      return {{Uniform_fsize, Uniform_offset, Uniform_scolor, Uniform_srctexscale, Uniform_texscale}, {Uniform_srctex, Uniform_tex}};
    case Family_Bevel:
      if (kind < 0x2d0000) return {{Uniform_fsize, Uniform_offset, Uniform_srctexscale, Uniform_texscale}, {Uniform_gradtex, Uniform_srctex, Uniform_tex}};
      return {{Uniform_fsize, Uniform_offset, Uniform_scolor, Uniform_scolor2, Uniform_srctexscale, Uniform_texscale}, {Uniform_srctex, Uniform_tex}};
    case Family_Displacement:
      if (kind == 0x300100) return {{Uniform_boundColor, Uniform_compx, Uniform_compy, Uniform_mapScale, Uniform_scale}, {Uniform_maptex, Uniform_tex}};
      return {{Uniform_compx, Uniform_compy, Uniform_mapScale, Uniform_scale}, {Uniform_maptex, Uniform_tex}};
    case Family_DrawableCx:
      return {{Uniform_cxmul, Uniform_cxmul1}, {Uniform_tex}};
    case Family_Compare:
    case Family_CopyPixels:
      return {{}, {Uniform_tex}};
    case Family_DrawableTwo:
      // The layer mode reads the layer and its alpha target, the others the layer and the
      // destination below it.
      if (kind == 0x580001) return {{Uniform_cxadd, Uniform_cxmul}, {Uniform_alphatex, Uniform_srctex}};
      return {{Uniform_cxadd, Uniform_cxmul}, {Uniform_dsttex, Uniform_srctex}};
    case Family_Drawable:
      if (kind == 0x500000) return {{}, {Uniform_srctex, Uniform_tex}};
      return {{}, {Uniform_tex}};
    default:
      return {};
  }
}

std::string Number(int v) { return std::to_string(v); }

uint64_t RecordFlags(const KindInfo& k, uint32_t kind) {
  uint64_t flags = 0;
  if (k.mip) flags |= ShaderRecord::Flag_ManualMip;
  if (k.draw == Draw_Batched) flags |= ShaderRecord::Flag_Batched;
  if (k.draw == Draw_Instanced) flags |= ShaderRecord::Flag_Instanced;
  if (k.family == Family_ThreePlanes || k.family == Family_FourPlanes) flags |= ShaderRecord::Flag_Planes;
  if (kind >= 0x180000) flags |= ShaderRecord::Flag_Filter;
  return flags;
}

// One vertex program: its record (uniforms laid out) and its source.
ShaderRecord MakeVertex(uint32_t kind, int level, std::string* source) {
  const KindInfo k = Decode(kind);
  ShaderRecord r;
  // The vertex side of a kind: invert and the second pixel program change only the pixel side.
  r.Type = int32_t(k.special ? kind : kind < 0x80000 ? ((kind & ~0x47u) | (((kind & 7) - 1) & 6u)) + 1 : kind & ~0x41u);
  r.Level = level;
  r.Flags = RecordFlags(k, kind);
  // The per-entry uniforms in the order of their names.
  struct Member {
    UniformId id;
    int registers;
  };
  std::vector<Member> members;
  if (k.cx && !k.special) members.push_back({Uniform_cxadd, 1});
  if (k.cx && !k.special) members.push_back({Uniform_cxmul, 1});
  members.push_back({Uniform_mvp, k.is3D ? 4 : 2});
  const int texgen = TexgenMatrices(k);
  if (texgen) members.push_back({Uniform_texgen, 2 * texgen});
  int registers = 0;
  int location[Uniform_Count];
  for (int& l : location) l = -1;
  for (const Member& m : members) location[m.id] = registers, registers += m.registers;
  const int batch = registers;
  if (k.draw == Draw_Single) {
    for (const Member& m : members) {
      UniformRecord& u = r.Uniforms[m.id];
      u.Location = int16_t(location[m.id]);
      u.ShadowOffset = int16_t(location[m.id] * 4);
      u.ElementSize = 4;
      u.Size = int16_t(m.registers * 4);
    }
  } else {
    UniformRecord& u = r.Uniforms[Uniform_vfuniforms];
    u.Location = 0;
    u.ShadowOffset = 0;
    u.ElementSize = 4;
    u.Size = int16_t(ShaderTable::kBatchSlots * batch * 4);
    u.BatchSize = uint8_t(batch);
    for (const Member& m : members) r.BatchUniforms[m.id] = {uint8_t(Uniform_vfuniforms), int8_t(location[m.id]), uint8_t(m.registers)};
    registers = ShaderTable::kBatchSlots * batch;
  }
  // A solid colour, the same for every entry of a batch, reaches the pixel stage as the vertex
  // colour: solid and vertex-colour draws then share their pixel programs, and a software
  // rasteriser keeps one pixel state across a frame that switches between them.
  int solidColor = -1;
  if (k.family == Family_Solid) {
    UniformRecord& u = r.Uniforms[Uniform_cxmul];
    solidColor = registers;
    u.Location = int16_t(registers);
    u.ShadowOffset = int16_t(registers * 4);
    u.ElementSize = 4;
    u.Size = 4;
    registers += 1;
  }
  // Attributes, by name.
  const bool batchAttribute = k.draw == Draw_Batched;
  for (const ShaderAttribute& a : kAttributes) {
    const std::string name = a.Name;
    const bool used = (name == "acolor" && HasVertexColor(k)) || (name == "afactor" && k.factor) ||
                      (name == "atc" && HasTexCoordAttribute(k)) || name == "pos" || (name == "vbatch" && batchAttribute);
    if (!used) continue;
    ShaderAttribute attribute = a;
    if (name == "pos" && level < 2) attribute.Semantic = "POSITION";
    if (name == "vbatch" && level < 2) attribute.Code = Attribute_BatchLow, attribute.Format = 28;
    if (name == "afactor") attribute.SemanticIndex = HasVertexColor(k) ? 1 : 0;
    if (name == "vbatch") attribute.SemanticIndex = uint32_t(HasVertexColor(k)) + uint32_t(k.factor);
    r.Attributes[r.AttributeCount++] = attribute;
  }

  std::string s = "#version 450 core\n";
  s += "layout(std140, binding = 0) uniform VertexConstants { vec4 vc[" + Number(registers) + "]; };\n";
  s += "layout(location = 3) in vec2 pos;\n";
  if (HasVertexColor(k)) s += "layout(location = 0) in vec4 acolor;\n";
  if (k.factor) s += "layout(location = 1) in vec4 afactor;\n";
  if (HasTexCoordAttribute(k)) s += "layout(location = 2) in vec2 atc;\n";
  if (batchAttribute) s += level < 2 ? "layout(location = 4) in vec4 vbatch;\n" : "layout(location = 4) in uint vbatch;\n";
  s += "out gl_PerVertex { vec4 gl_Position; };\n";
  s += "layout(location = 0) out vec4 vColor;\nlayout(location = 1) out vec4 vFactor;\n";
  s += "layout(location = 2) out vec2 vTc0;\nlayout(location = 3) out vec2 vTc1;\n";
  s += "layout(location = 4) out vec4 vCxMul;\nlayout(location = 5) out vec4 vCxAdd;\n";
  s += "layout(location = 6) out vec2 vTc2;\n";
  s += "void main() {\n";
  if (k.draw == Draw_Batched) {
    s += level < 2 ? "  int b = int(vbatch.x * 255.0 + 0.5) * " + Number(batch) + ";\n" : "  int b = int(vbatch) * " + Number(batch) + ";\n";
  } else if (k.draw == Draw_Instanced) {
    s += "  int b = gl_InstanceID * " + Number(batch) + ";\n";
  } else {
    s += "  int b = 0;\n";
  }
  s += "  vec4 p = vec4(pos, 0.0, 1.0);\n";
  const std::string m = Number(location[Uniform_mvp]);
  if (k.is3D) {
    s += "  gl_Position = vec4(dot(vc[b + " + m + "], p), dot(vc[b + " + m + " + 1], p), dot(vc[b + " + m + " + 2], p), dot(vc[b + " + m +
         " + 3], p));\n";
  } else {
    s += "  gl_Position = vec4(dot(vc[b + " + m + "], p), dot(vc[b + " + m + " + 1], p), 0.0, 1.0);\n";
  }
  s += HasVertexColor(k) ? "  vColor = acolor;\n" : solidColor >= 0 ? "  vColor = vc[" + Number(solidColor) + "];\n" : "  vColor = vec4(1.0);\n";
  s += k.factor ? "  vFactor = afactor;\n" : "  vFactor = vec4(1.0);\n";
  if (HasTexCoordAttribute(k)) {
    s += "  vTc0 = atc;\n  vTc1 = atc;\n  vTc2 = atc;\n";
  } else if (texgen) {
    const std::string t = Number(location[Uniform_texgen]);
    s += "  vTc0 = vec2(dot(vc[b + " + t + "], p), dot(vc[b + " + t + " + 1], p));\n";
    s += texgen > 1 ? "  vTc1 = vec2(dot(vc[b + " + t + " + 2], p), dot(vc[b + " + t + " + 3], p));\n" : "  vTc1 = vTc0;\n";
    s += texgen > 2 ? "  vTc2 = vec2(dot(vc[b + " + t + " + 4], p), dot(vc[b + " + t + " + 5], p));\n" : "  vTc2 = vTc1;\n";
  } else {
    s += "  vTc0 = vec2(0.0);\n  vTc1 = vec2(0.0);\n  vTc2 = vec2(0.0);\n";
  }
  if (k.cx && !k.special) {
    s += "  vCxMul = vc[b + " + Number(location[Uniform_cxmul]) + "];\n  vCxAdd = vc[b + " + Number(location[Uniform_cxadd]) + "];\n";
  } else {
    s += "  vCxMul = vec4(1.0);\n  vCxAdd = vec4(0.0);\n";
  }
  s += "}\n";
  *source = s;
  return r;
}

// The register of a pixel uniform, as GLSL.
std::string Reg(const ShaderRecord& r, UniformId id, int offset = 0) { return "pc[" + Number(r.Uniforms[id].Location + offset) + "]"; }

// The pixel programs of the filter passes and the layer compositions. Layers hold colours
// premultiplied by their alpha.
std::string FilterPixelBody(const KindInfo& k, uint32_t kind, const ShaderRecord& r) {
  std::string s;
  // A box of taps, `fsize` (x radius, y radius, strength, weight), steps of `texscale`; the
  // radii may be halves, whose taps fall between texels and average two.
  auto box = [&](const std::string& tex, const std::string& at, bool alphaOnly) {
    std::string b = "  vec4 sum = vec4(0.0);\n";
    b += "  vec4 fs = " + Reg(r, Uniform_fsize) + ";\n  vec2 ts = " + Reg(r, Uniform_texscale) + ".xy;\n";
    b += "  for (float y = -fs.y; y <= fs.y; y += 1.0) {\n";
    b += "    for (float x = -fs.x; x <= fs.x; x += 1.0) sum += texture(" + tex + ", " + at + " + vec2(x, y) * ts);\n  }\n";
    b += alphaOnly ? "  float blurred = sum.a * fs.w;\n" : "  vec4 blurred = sum * fs.w;\n";
    return b;
  };
  switch (k.family) {
    case Family_ColorMatrix:
      // Rows of the matrix on the colour without its alpha, then the offsets.
      s += "  vec4 t = texture(tex0, vTc0);\n  if (t.a > 0.0) t.rgb /= t.a;\n";
      s += "  vec4 c = clamp(vec4(dot(" + Reg(r, Uniform_cxmul, 0) + ", t), dot(" + Reg(r, Uniform_cxmul, 1) + ", t), dot(" +
           Reg(r, Uniform_cxmul, 2) + ", t), dot(" + Reg(r, Uniform_cxmul, 3) + ", t)) + " + Reg(r, Uniform_cxadd) + ", 0.0, 1.0);\n";
      s += "  c.rgb *= c.a;\n";
      break;
    case Family_Blur:
      if (kind < 0x220000) {
        // One axis: the other axis's step is zero.
        s += "  vec4 fs = " + Reg(r, Uniform_fsize) + ";\n  vec2 ts = " + Reg(r, Uniform_texscale) + ".xy;\n";
        s += "  vec4 sum = vec4(0.0);\n  for (float x = -fs.x; x <= fs.x; x += 1.0) sum += texture(tex0, vTc0 + x * ts);\n";
        s += "  vec4 c = clamp(sum * fs.w * fs.z, 0.0, 1.0);\n";
      } else {
        s += box("tex0", "vTc0", false);
        s += "  vec4 c = clamp(blurred * fs.z, 0.0, 1.0);\n";
      }
      break;
    case Family_Shadow:
    case Family_Bevel: {
      // The blurred alpha at the offset, coloured, placed against the unfiltered base.
      const bool gradient = (k.family == Family_Shadow && kind >= 0x288000) || (k.family == Family_Bevel && kind < 0x2d0000);
      const bool bevel = k.family == Family_Bevel;
      // Options: 0x1000 inner, 0x2000 knockout (the effect outside the object only), and for
      // the drop shadow and glow 0x4000 the object hidden (the effect alone).
      const bool inner = (kind & 0x1000) != 0;
      const bool hide = k.family == Family_Shadow && !gradient && (kind & 0x4000) != 0;
      const bool knockout = (kind & 0x2000) != 0;
      s += box("tex0", "vTc0 + " + Reg(r, Uniform_offset) + ".xy * ts", true);
      s += "  vec4 base = texture(srctex0, vTc0 * " + Reg(r, Uniform_srctexscale) + ".xy);\n";
      if (bevel) {
        // Light on the side the offset points from, shadow on the other.
        s += "  vec4 sum2 = vec4(0.0);\n";
        s += "  for (float y = -fs.y; y <= fs.y; y += 1.0) {\n";
        s += "    for (float x = -fs.x; x <= fs.x; x += 1.0) sum2 += texture(tex0, vTc0 - " + Reg(r, Uniform_offset) +
             ".xy * ts + vec2(x, y) * ts);\n  }\n";
        s += "  float other = sum2.a * fs.w;\n";
        s += "  float d = clamp((other - blurred) * fs.z, -1.0, 1.0);\n";
        if (gradient) {
          s += "  vec4 effect = texture(gradtex0, vec2(d * 0.5 + 0.5, 0.5));\n  effect.rgb *= effect.a;\n";
        } else {
          s += "  vec4 hi = " + Reg(r, Uniform_scolor) + ", lo = " + Reg(r, Uniform_scolor2) + ";\n";
          s += "  vec4 effect = d > 0.0 ? vec4(hi.rgb * hi.a, hi.a) * d : vec4(lo.rgb * lo.a, lo.a) * -d;\n";
        }
      } else {
        s += "  float amount = clamp((" + std::string(inner ? "1.0 - blurred" : "blurred") + ") * fs.z, 0.0, 1.0);\n";
        if (gradient) {
          s += "  vec4 effect = texture(gradtex0, vec2(amount, 0.5));\n  effect.rgb *= effect.a;\n";
        } else {
          s += "  vec4 sc = " + Reg(r, Uniform_scolor) + ";\n  vec4 effect = vec4(sc.rgb * sc.a, sc.a) * amount;\n";
        }
      }
      if (inner || bevel) s += "  effect *= base.a;\n";
      if (knockout && !inner && !bevel) {
        // The hidden object and the knockout share these programs: `offset` z is 1 for the
        // object hidden (the effect alone, also where the object was), 0 for the knockout (the
        // effect only where the object is not).
        s += "  vec4 c = effect * (1.0 - base.a * (1.0 - " + Reg(r, Uniform_offset) + ".z));\n";
      } else if (knockout || hide) {
        // An inner effect is already limited to the object.
        s += "  vec4 c = effect;\n";
      } else if (inner || bevel) {
        s += "  vec4 c = effect + base * (1.0 - effect.a);\n";
      } else {
        s += "  vec4 c = base + effect * (1.0 - base.a);\n";
      }
      break;
    }
    case Family_Displacement:
      // A map channel value c (0..255) moves the lookup by (c - 128) / 256 of the scale, so
      // that 128 stays in place. `scale` zw is the source's far corner in texture space; a
      // lookup past the source wraps (0x300000 with a negative corner), clamps (0x300000),
      // takes the colour (0x300100) or keeps the undisplaced pixel (0x300200).
      s += "  vec4 ms = " + Reg(r, Uniform_mapScale) + ", sc = " + Reg(r, Uniform_scale) + ";\n";
      s += "  vec4 m = texture(maptex0, vTc0 * ms.xy - ms.zw);\n";
      s += "  vec2 shift = (vec2(dot(m, " + Reg(r, Uniform_compx) + "), dot(m, " + Reg(r, Uniform_compy) +
           ")) * 255.0 - 128.0) / 256.0 * sc.xy;\n";
      s += "  vec2 at = vTc0 + shift, corner = abs(sc.zw);\n";
      s += "  bool outside = any(lessThan(at, vec2(0.0))) || any(greaterThan(at, corner));\n";
      if (kind == 0x300200) {
        s += "  vec4 c = texture(tex0, outside ? vTc0 : at);\n";
      } else if (kind == 0x300100) {
        s += "  vec4 bc = " + Reg(r, Uniform_boundColor) + ";\n";
        s += "  vec4 c = outside ? vec4(bc.rgb * bc.a, bc.a) : texture(tex0, at);\n";
      } else {
        // Wrapped or clamped to the source's texel centres, which keeps the sampler's filter
        // from blending in what lies past the source.
        s += "  vec2 texel = 1.0 / vec2(textureSize(tex0, 0));\n";
        s += "  vec2 inside = sc.z < 0.0 ? mod(at, corner) : at;\n";
        s += "  vec4 c = texture(tex0, clamp(inside, texel * 0.5, corner - texel * 0.5));\n";
      }
      break;
    case Family_DrawableTwo: {
      // s: the layer, d: what lies below it (both premultiplied); B the mode's blend of the
      // two, then the usual compositing: s (1 - da) + d (1 - sa) + B.
      s += "  vec4 src = texture(srctex0, vTc0);\n";
      s += "  src = clamp(src * " + Reg(r, Uniform_cxmul) + " + " + Reg(r, Uniform_cxadd) + " * src.a, 0.0, 1.0);\n";
      if (kind == 0x580001) {
        s += "  vec4 c = src * texture(alphatex0, vTc1).a;\n";
        break;
      }
      s += "  vec4 dst = texture(dsttex0, vTc1);\n";
      s += "  vec3 sd = src.rgb * dst.a, ds = dst.rgb * src.a;\n  vec3 b;\n";
      switch (kind) {
        case 0x580000: s += "  b = max(sd, ds);\n"; break;
        case 0x580010: s += "  b = min(sd, ds);\n"; break;
        case 0x580002: s += "  b = abs(sd - ds);\n"; break;
        case 0x580008:
          // Overlay: hard light with the layers' roles swapped.
          s += "  vec3 sa = vec3(src.a * dst.a);\n";
          s += "  b = mix(sa - 2.0 * (vec3(dst.a) - dst.rgb) * (vec3(src.a) - src.rgb), 2.0 * src.rgb * dst.rgb, "
               "vec3(lessThanEqual(2.0 * dst.rgb, vec3(dst.a))));\n";
          break;
        case 0x580004:
          s += "  vec3 sa = vec3(src.a * dst.a);\n";
          s += "  b = mix(sa - 2.0 * (vec3(dst.a) - dst.rgb) * (vec3(src.a) - src.rgb), 2.0 * src.rgb * dst.rgb, "
               "vec3(lessThanEqual(2.0 * src.rgb, vec3(src.a))));\n";
          break;
        default: s += "  b = sd;\n"; break;
      }
      s += "  vec4 c = vec4(src.rgb * (1.0 - dst.a) + dst.rgb * (1.0 - src.a) + b, src.a + dst.a - src.a * dst.a);\n";
      break;
    }
    default:
      s += "  vec4 c = vec4(0.0);\n";
      break;
  }
  return s;
}

ShaderRecord MakePixel(uint32_t kind, int level, std::string* source) {
  const KindInfo k = Decode(kind);
  ShaderRecord r;
  r.Type = int32_t(kind);
  r.Level = level;
  r.Flags = RecordFlags(k, kind) & ~uint64_t(ShaderRecord::Flag_Batched | ShaderRecord::Flag_Instanced);
  int registers = 0;
  int shadow = ShaderTable::kShadowPixelStart;
  auto addRegister = [&](UniformId id, int count, int elementSize, int size) {
    UniformRecord& u = r.Uniforms[id];
    u.Location = int16_t(registers);
    u.ShadowOffset = int16_t(shadow);
    u.ElementSize = uint8_t(elementSize);
    u.Size = int16_t(size);
    registers += count;
    shadow += count * 4;
  };
  std::vector<std::pair<UniformId, int>> textures;  // id, count
  SpecialUniforms special = SpecialPixelUniforms(k, kind);
  // Solid and vertex-colour fills read one colour from the vertex stage and apply the colour
  // transform and the factor whether they have them or not (the vertex stage then gives 1 and
  // 0, which change no bit): their pixel texts are one program per invert and second variant.
  const bool colorOnly = k.family == Family_Solid || k.family == Family_VertexColor;
  if (k.special) {
    for (UniformId id : special.registers) {
      const bool matrix = (k.family == Family_ColorMatrix && id == Uniform_cxmul) || k.family == Family_DrawableCx;
      addRegister(id, matrix ? 4 : 1, matrix ? 16 : 4, matrix ? 16 : 4);
    }
    // The drawable operations read their sources as one texture array.
    const bool sources = k.family == Family_Compare || k.family == Family_CopyPixels || k.family == Family_DrawableCx;
    for (UniformId id : special.textures) textures.push_back({id, id == Uniform_tex && sources ? TexgenMatrices(k) : 1});
  } else {
    if (k.mip) {
      addRegister(Uniform_mipLevels, 1, 1, TextureCount(k));
      addRegister(Uniform_textureDims, 1, 2, 2 * TextureCount(k));
    }
    if (TextureCount(k)) textures.push_back({Uniform_tex, TextureCount(k)});
  }
  int slot = 0;
  for (auto& [id, count] : textures) {
    UniformRecord& u = r.Uniforms[id];
    u.Location = int16_t(slot);
    u.ShadowOffset = int16_t(shadow);
    u.ElementSize = 1;
    u.Size = int16_t(count);
    u.Sampler = 1;
    slot += count;
  }

  std::string s = "#version 450 core\n";
  if (registers) s += "layout(std140, binding = 8) uniform PixelConstants { vec4 pc[" + Number(registers) + "]; };\n";
  std::string first;
  for (auto& [id, count] : textures) {
    for (int i = 0; i < count; ++i) {
      const std::string name = std::string(kUniformNames[id]) + Number(i);
      if (first.empty()) first = name;
      s += "layout(binding = " + Number(r.Uniforms[id].Location + i) + ") uniform sampler2D " + name + ";\n";
    }
  }
  s += "layout(location = 0) in vec4 vColor;\nlayout(location = 1) in vec4 vFactor;\n";
  s += "layout(location = 2) in vec2 vTc0;\nlayout(location = 3) in vec2 vTc1;\n";
  s += "layout(location = 4) in vec4 vCxMul;\nlayout(location = 5) in vec4 vCxAdd;\n";
  s += "layout(location = 6) in vec2 vTc2;\n";
  s += "layout(location = 0) out vec4 fragColor;\n";
  s += "void main() {\n";
  switch (k.family) {
    case Family_Solid:
    case Family_VertexColor:
      s += "  vec4 c = vColor;\n";
      break;
    case Family_TwoTextures:
      s += k.factor ? "  vec4 c = mix(texture(tex0, vTc0), texture(tex1, vTc1), vFactor.r);\n"
                    : "  vec4 c = texture(tex0, vTc0) * texture(tex1, vTc1);\n";
      break;
    case Family_ColorTexture:
      s += "  vec4 c = mix(vColor, texture(tex0, vTc0), vFactor.r);\n";
      break;
    case Family_ColorTexCoord:
      // Alpha-only glyph textures tinted by the vertex colour: the texture gives coverage only.
      s += "  vec4 c = vec4(vColor.rgb, vColor.a * texture(tex0, vTc0).a);\n";
      break;
    case Family_ColorMatrix:
    case Family_Blur:
    case Family_Shadow:
    case Family_Bevel:
    case Family_Displacement:
    case Family_DrawableTwo:
      s += FilterPixelBody(k, kind, r);
      break;
    case Family_Compare:
      // Byte differences with 8-bit wrap: colours that differ give their differences at alpha
      // 255; equal colours with different alphas give white at the alphas' difference; equal
      // pixels give nothing.
      s += "  vec4 a = floor(texture(tex0, vTc0) * 255.0 + 0.5), b = floor(texture(tex1, vTc1) * 255.0 + 0.5);\n";
      s += "  vec4 d = mod(a - b + 256.0, 256.0) / 255.0;\n";
      s += "  vec4 c = all(equal(a, b)) ? vec4(0.0) : all(equal(a.rgb, b.rgb)) ? vec4(1.0, 1.0, 1.0, d.a) : vec4(d.rgb, 1.0);\n";
      break;
    case Family_DrawableCx:
      // Merge and copy channel: one colour matrix on the destination (tex0), one on the source
      // (tex1), rows by channel.
      s += "  vec4 d = texture(tex0, vTc0), s = texture(tex1, vTc1);\n";
      s += "  vec4 c = clamp(vec4(dot(pc[0], d), dot(pc[1], d), dot(pc[2], d), dot(pc[3], d)) + "
           "vec4(dot(pc[4], s), dot(pc[5], s), dot(pc[6], s), dot(pc[7], s)), 0.0, 1.0);\n";
      break;
    case Family_CopyPixels: {
      // Bytes as the software copy computes them: v = source alpha scaled by the alpha image's
      // alpha + 1 (256 without one), w the alpha written, the colour moved from destination to
      // source by v / w (v / 255 over an opaque destination).
      const bool merge = (kind & 0x20) == 0;
      const bool destinationAlpha = (kind & 0x40) != 0;
      s += "  vec4 d = floor(texture(tex0, vTc0) * 255.0 + 0.5), s = floor(texture(tex1, vTc1) * 255.0 + 0.5);\n";
      s += k.alphaImage ? "  float u = floor(texture(tex2, vTc2).a * 255.0 + 0.5) + 1.0;\n" : "  float u = 256.0;\n";
      s += "  float v = floor(s.a * u / 256.0);\n";
      if (!merge) {
        s += "  vec4 c = v > 0.0 ? vec4(s.rgb / 255.0, v / 255.0) : vec4(0.0);\n";
      } else if (destinationAlpha) {
        s += "  float w = floor((255.0 - v) * (d.a / 255.0) + v);\n";
        s += "  vec3 rgb = w > 0.0 ? floor((s.rgb - d.rgb) * (v / w) + d.rgb + 0.5) : vec3(0.0);\n";
        s += "  vec4 c = vec4(rgb / 255.0, w / 255.0);\n";
      } else {
        s += "  vec4 c = vec4(floor((s.rgb - d.rgb) * (v / 255.0) + d.rgb + 0.5) / 255.0, 1.0);\n";
      }
      break;
    }
    case Family_Drawable:
      if (kind == 0x500000) {
        // The palette map: each channel's byte picks a colour from its row of the 256 x 4
        // palette; the four colours add up.
        s += "  vec4 t = texture(tex0, vTc0);\n  vec4 c = vec4(0.0);\n";
        s += "  for (int row = 0; row < 4; ++row) {\n";
        s += "    float index = floor(t[row] * 255.0 + 0.5);\n";
        s += "    c += texture(srctex0, vec2((index + 0.5) / 256.0, (float(row) + 0.5) / 4.0));\n  }\n";
        s += "  c = clamp(c, 0.0, 1.0);\n";
      } else {
        s += "  vec4 c = texture(" + first + ", vTc0);\n";
      }
      break;
    default:
      s += "  vec4 c = texture(" + first + ", vTc0);\n";
      break;
  }
  if (k.cx || colorOnly) s += "  c = c * vCxMul + vCxAdd;\n";
  if ((k.factor && k.family != Family_ColorTexture && k.family != Family_TwoTextures) || colorOnly) s += "  c.a *= vFactor.a;\n";
  // Invert draws the alpha as white, which its blend state turns into the inverted destination.
  if (k.invert) s += "  c.rgb = vec3(c.a);\n";
  // Multiply and screen blend a source premultiplied by its alpha.
  if (k.second) s += "  c.rgb *= c.a;\n";
  s += "  fragColor = c;\n}\n";
  *source = s;
  return r;
}

}  // namespace

struct ShaderTable::Data {
  std::vector<ShaderRecord> vertex{ShaderRecord{}};
  std::vector<ShaderRecord> pixel{ShaderRecord{}};
  // Per combination and level: vertex and pixel record indices.
  std::vector<uint32_t> combos;
  // The interned source texts; records point into them.
  std::vector<std::unique_ptr<std::string>> sources;
  std::map<std::string, const char*> sourceIndex;

  const char* Intern(const std::string& s) {
    auto found = sourceIndex.find(s);
    if (found != sourceIndex.end()) return found->second;
    sources.push_back(std::make_unique<std::string>(s));
    const char* text = sources.back()->c_str();
    sourceIndex.emplace(s, text);
    return text;
  }
};

const ShaderTable& ShaderTable::Get() {
  static const ShaderTable table;
  return table;
}

ShaderTable::ShaderTable() : data_(new Data) {
  const std::vector<uint32_t> kinds = AllKinds();
  for (size_t i = 0; i < kinds.size() && i < kComboCount; ++i) kinds_[i] = kinds[i];
  data_->combos.assign((kComboCount + 1) * kLevels * 2, 0);
  for (int level = 0; level < kLevels; ++level) {
    std::map<std::string, uint32_t> vertexKeys, pixelKeys;
    for (uint32_t c = 1; c <= kComboCount; ++c) {
      const uint32_t kind = kinds_[c - 1];
      if (!AvailableAt(kind, level)) continue;
      std::string vs, ps;
      ShaderRecord v = MakeVertex(kind, level, &vs);
      ShaderRecord p = MakePixel(kind, level, &ps);
      // One record per distinct program of the level.
      auto place = [&](std::map<std::string, uint32_t>& keys, std::vector<ShaderRecord>& records, ShaderRecord& record,
                       const std::string& text) {
        const std::string& key = text;
        auto found = keys.find(key);
        if (found != keys.end()) return found->second;
        record.Source = data_->Intern(text);
        records.push_back(record);
        keys.emplace(key, uint32_t(records.size() - 1));
        return uint32_t(records.size() - 1);
      };
      data_->combos[(c * kLevels + level) * 2] = place(vertexKeys, data_->vertex, v, vs);
      data_->combos[(c * kLevels + level) * 2 + 1] = place(pixelKeys, data_->pixel, p, ps);
    }
  }
}

ShaderTable::~ShaderTable() { delete data_; }

uint32_t ShaderTable::GetComboForKind(uint32_t kind) const {
  const uint32_t* end = kinds_ + kComboCount;
  const uint32_t* found = std::lower_bound(kinds_, end, kind);
  return found != end && *found == kind ? uint32_t(found - kinds_) + 1 : 0;
}

uint32_t ShaderTable::GetVertexIndex(uint32_t combo, int level) const {
  if (combo == 0 || combo > kComboCount) return 0;
  level = std::clamp(level, 0, kLevels - 1);
  return data_->combos[(combo * kLevels + level) * 2];
}

uint32_t ShaderTable::GetPixelIndex(uint32_t combo, int level) const {
  if (combo == 0 || combo > kComboCount) return 0;
  level = std::clamp(level, 0, kLevels - 1);
  return data_->combos[(combo * kLevels + level) * 2 + 1];
}

const ShaderRecord* ShaderTable::GetVertexRecord(uint32_t index) const {
  return index && index < data_->vertex.size() ? &data_->vertex[index] : nullptr;
}

const ShaderRecord* ShaderTable::GetPixelRecord(uint32_t index) const {
  return index && index < data_->pixel.size() ? &data_->pixel[index] : nullptr;
}

uint32_t ShaderTable::GetVertexRecordCount() const { return uint32_t(data_->vertex.size()); }
uint32_t ShaderTable::GetPixelRecordCount() const { return uint32_t(data_->pixel.size()); }

uint32_t ShaderTable::CountDistinctSources(int level, bool pixel) const {
  std::vector<const char*> seen;
  for (const ShaderRecord& r : pixel ? data_->pixel : data_->vertex) {
    if (r.Source && r.Level == level && std::find(seen.begin(), seen.end(), r.Source) == seen.end()) seen.push_back(r.Source);
  }
  return uint32_t(seen.size());
}

}  // namespace Calyxa::Render::D3D1x
