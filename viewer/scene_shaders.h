#pragma once
// The scene programs: which GLSL sources and defines make each of them, and the input layouts
// of the five vertex formats.
#include <cstdint>

class GpuDevice;
class GpuInputLayout;
class GpuProgram;
class VertexFormat;

constexpr int32_t kSceneProgramCount = 5;

// Vertex program 0 lines, 1 to 4 meshes by vertex format; pixel program 0 lines, 1 to 3 by
// shading mode, 4 the fixed wireframe colour.
bool CompileSceneVertexProgram(GpuDevice* device, int32_t index, GpuProgram** out);
// Vertex program 1 to 4 without the tangent frame and texture coordinates among its outputs.
bool CompileSceneLeanVertexProgram(GpuDevice* device, int32_t index, GpuProgram** out);
bool CompileScenePixelProgram(GpuDevice* device, int32_t index, GpuProgram** out);
// Pixel program 3 without its shadow lookups, for frames without shadow-casting lights.
bool CompileSceneUnshadowedPixelProgram(GpuDevice* device, GpuProgram** out);
// The mesh pixel program of shading mode 1 to 3 built for one set of features (the
// SCENE_FEATURES bits of mesh.frag, pixel_program_cache.h), with or without shadow lookups.
bool CompileSceneSpecialisedPixelProgram(GpuDevice* device, int32_t mode, bool shadows, uint32_t features,
                                         GpuProgram** out);
bool CompileSceneHullProgram(GpuDevice* device, GpuProgram** out);
bool CompileSceneDomainProgram(GpuDevice* device, GpuProgram** out);
// The vertex-array format of standard vertex format 0 to 4.
bool CreateSceneInputLayout(GpuDevice* device, int32_t index, GpuInputLayout** out);
// The standard format (0 to 4) whose element list equals the given one, or -1.
int32_t FindStandardVertexFormat(const VertexFormat& format);
