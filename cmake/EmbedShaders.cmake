# Writes OUTPUT, a C++ file that holds each GLSL file of the viewer's shader folder as a string
# named kShader_<file name with '.' as '_'>. Run by the build whenever a shader changes.
file(GLOB _shaders "${SHADER_DIR}/*.glsl" "${SHADER_DIR}/*.vert" "${SHADER_DIR}/*.frag"
     "${SHADER_DIR}/*.tesc" "${SHADER_DIR}/*.tese")
list(SORT _shaders)
set(_text "// Generated from viewer/shaders by cmake/EmbedShaders.cmake; edit the shaders there.\n")
string(APPEND _text "#include \"viewer/scene_shader_sources.h\"\n\n")
foreach(_s IN LISTS _shaders)
  get_filename_component(_name "${_s}" NAME)
  string(MAKE_C_IDENTIFIER "${_name}" _id)
  file(READ "${_s}" _body)
  string(APPEND _text "const char* const kShader_${_id} = R\"GLSL(${_body})GLSL\";\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${_text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
