#pragma once
// The GLSL files of viewer/shaders, built into the program by the build (cmake/EmbedShaders.cmake).
extern const char* const kShader_scene_common_glsl;
extern const char* const kShader_line_vert;
extern const char* const kShader_line_frag;
extern const char* const kShader_mesh_vert;
extern const char* const kShader_mesh_frag;
extern const char* const kShader_wire_frag;
extern const char* const kShader_mesh_tesc;
extern const char* const kShader_mesh_tese;
