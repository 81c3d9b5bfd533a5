/*
 * Builds the scene's GPU programs by giving the device four GLSL sources in a fixed order (version
 * line, per-variant defines, shared common code, stage body) and builds input layouts for the five
 * standard vertex formats. One index picks both a program's defines and its vertex format: 0 is
 * lines, and 1 to 4 are meshes with skinning and tangents off or on. FindStandardVertexFormat maps
 * an arbitrary format back to that index.
 */
#include "viewer/scene_shaders.h"

#include <cstdio>
#include <cstring>

#include "platform/gpu/gpu_device.h"
#include "viewer/scene_shader_sources.h"
#include "viewer/vertex_format.h"

namespace {

constexpr const char* kSceneShaderVersion = "#version 450 core\n";

// The version line must come first in GLSL. The defines come before the common code and the body,
// so both see the SCENE_ macros. A null device returns false and leaves out as it was.
bool SceneShaderCompile(GpuDevice* device, GpuStage stage, const char* defines, const char* body,
                        GpuProgram** out) {
  if (!device) return false;
  const char* sources[4] = {kSceneShaderVersion, defines, kShader_scene_common_glsl, body};
  return device->CreateProgram(stage, sources, 4, out);
}

// The order matches the program index used by the compile functions below.
const VertexFormat* SceneShaderFormat(int32_t index) {
  switch (index) {
    case 0: return &LineVertexFormat;
    case 1: return &MeshVertexFormat;
    case 2: return &SkinnedMeshVertexFormat;
    case 3: return &TangentMeshVertexFormat;
    case 4: return &SkinnedTangentMeshVertexFormat;
    default: return nullptr;
  }
}

}  // namespace

bool CompileSceneVertexProgram(GpuDevice* device, int32_t index, GpuProgram** out) {
  static const char* const kDefines[kSceneProgramCount] = {
      "",
      "#define SCENE_SKINNED 0\n#define SCENE_TANGENTS 0\n",
      "#define SCENE_SKINNED 1\n#define SCENE_TANGENTS 0\n",
      "#define SCENE_SKINNED 0\n#define SCENE_TANGENTS 1\n",
      "#define SCENE_SKINNED 1\n#define SCENE_TANGENTS 1\n",
  };
  if (index < 0 || index >= kSceneProgramCount) return false;
  // Index 0 compiles the line body with no defines, and 1 to 4 compile the mesh body.
  return SceneShaderCompile(device, GpuStage::kVertex, kDefines[index],
                            index == 0 ? kShader_line_vert : kShader_mesh_vert, out);
}

bool CompileSceneLeanVertexProgram(GpuDevice* device, int32_t index, GpuProgram** out) {
  static const char* const kDefines[kSceneProgramCount] = {
      "",
      "#define SCENE_SKINNED 0\n#define SCENE_TANGENTS 0\n#define SCENE_LEAN_OUTPUTS 1\n",
      "#define SCENE_SKINNED 1\n#define SCENE_TANGENTS 0\n#define SCENE_LEAN_OUTPUTS 1\n",
      "#define SCENE_SKINNED 0\n#define SCENE_TANGENTS 1\n#define SCENE_LEAN_OUTPUTS 1\n",
      "#define SCENE_SKINNED 1\n#define SCENE_TANGENTS 1\n#define SCENE_LEAN_OUTPUTS 1\n",
  };
  // Index 0 is rejected because lines have no lean variant.
  if (index < 1 || index >= kSceneProgramCount) return false;
  return SceneShaderCompile(device, GpuStage::kVertex, kDefines[index], kShader_mesh_vert, out);
}

bool CompileScenePixelProgram(GpuDevice* device, int32_t index, GpuProgram** out) {
  switch (index) {
    case 0: return SceneShaderCompile(device, GpuStage::kPixel, "", kShader_line_frag, out);
    case 1: return SceneShaderCompile(device, GpuStage::kPixel, "#define SCENE_SHADING_MODE 1\n", kShader_mesh_frag, out);
    case 2: return SceneShaderCompile(device, GpuStage::kPixel, "#define SCENE_SHADING_MODE 2\n", kShader_mesh_frag, out);
    // Only shading mode 3 compiles with shadows on.
    case 3:
      return SceneShaderCompile(device, GpuStage::kPixel, "#define SCENE_SHADING_MODE 3\n#define SCENE_SHADOWS 1\n",
                                kShader_mesh_frag, out);
    case 4: return SceneShaderCompile(device, GpuStage::kPixel, "", kShader_wire_frag, out);
    default: return false;
  }
}

bool CompileSceneUnshadowedPixelProgram(GpuDevice* device, GpuProgram** out) {
  return SceneShaderCompile(device, GpuStage::kPixel, "#define SCENE_SHADING_MODE 3\n#define SCENE_SHADOWS 0\n",
                            kShader_mesh_frag, out);
}

bool CompileSceneSpecialisedPixelProgram(GpuDevice* device, int32_t mode, bool shadows, uint32_t features,
                                         GpuProgram** out) {
  // Only the mesh shading modes 1 to 3 are accepted. The buffer holds the three lines even with a
  // ten-digit feature mask. For example, mode 2, no shadows and features 5 give "SHADING_MODE 2",
  // "SHADOWS 0" and "FEATURES 5".
  if (mode < 1 || mode > 3) return false;
  char defines[128];
  std::snprintf(defines, sizeof defines, "#define SCENE_SHADING_MODE %d\n#define SCENE_SHADOWS %d\n#define SCENE_FEATURES %u\n",
                static_cast<int>(mode), shadows ? 1 : 0, static_cast<unsigned>(features));
  return SceneShaderCompile(device, GpuStage::kPixel, defines, kShader_mesh_frag, out);
}

bool CompileSceneHullProgram(GpuDevice* device, GpuProgram** out) {
  return SceneShaderCompile(device, GpuStage::kHull, "", kShader_mesh_tesc, out);
}

bool CompileSceneDomainProgram(GpuDevice* device, GpuProgram** out) {
  return SceneShaderCompile(device, GpuStage::kDomain, "", kShader_mesh_tese, out);
}

bool CreateSceneInputLayout(GpuDevice* device, int32_t index, GpuInputLayout** out) {
  const VertexFormat* format = SceneShaderFormat(index);
  if (!format || !device) return false;
  GpuVertexAttribute attributes[16];
  int32_t count = 0;
  uint32_t offset = 0;
  // At most 16 attributes are emitted, and any further elements are ignored.
  for (int32_t i = 0; i < format->GetElementCount() && count < 16; ++i) {
    const VertexElement& e = format->GetElement(i);
    GpuVertexAttribute& a = attributes[count++];
    a.offset = offset;
    // Layout 7 is given four components whatever VertexLayoutSize returns for it.
    a.components = e.layout == 7 ? 4 : VertexLayoutSize(e.layout);
    a.type = GpuAttribType::kFloat;
    // The attribute locations the programs declare.
    switch (e.semantic) {
      case kSemanticPosition: a.location = 0; break;
      case kSemanticColor: a.location = 1; break;
      case kSemanticNormal: a.location = 1; break;
      // Texture coordinate sets take consecutive locations starting at 2, so set 1 gets location
      // 3.
      case kSemanticTexCoord: a.location = 2 + static_cast<uint32_t>(e.set); break;
      case kSemanticTangent: a.location = 5; break;
      case kSemanticBinormal: a.location = 6; break;
      case kSemanticBlendIndices: a.location = 7; a.type = GpuAttribType::kUByteInt; break;
      case kSemanticBlendWeights: a.location = 8; a.type = GpuAttribType::kUByteNorm; break;
      // An unknown semantic gives back its slot, but its bytes still advance the offset, so later
      // attributes keep their positions.
      default: --count; break;
    }
    // The stride counts VertexLayoutSize × 4 bytes for every element, including the byte-typed
    // blend indices and weights. For example, a layout of size 3 adds 12 bytes.
    offset += static_cast<uint32_t>(VertexLayoutSize(e.layout)) * 4;
  }
  return device->CreateInputLayout(attributes, count, out);
}

int32_t FindStandardVertexFormat(const VertexFormat& format) {
  // The first standard format whose elements match byte for byte wins. Formats with a different
  // element count are skipped without comparing.
  for (int32_t index = 0; index < kSceneProgramCount; ++index) {
    const VertexFormat* standard = SceneShaderFormat(index);
    if (standard->GetElementCount() != format.GetElementCount()) continue;
    bool same = true;
    for (int32_t i = 0; i < format.GetElementCount() && same; ++i) {
      same = std::memcmp(&standard->GetElement(i), &format.GetElement(i), sizeof(VertexElement)) == 0;
    }
    if (same) return index;
  }
  return -1;
}
