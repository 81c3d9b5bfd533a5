# Writes OUTPUT, a C++ file that holds each SWF movie of MOVIES (a ','-separated list of paths) as
# a byte array, and the table kBuiltInMovies of viewer/built_in_movies.h naming each by its file
# name, in the order given. Run by the build whenever a movie changes.
set(_text "// Generated from the movies built from viewer/movies by cmake/EmbedMovies.cmake.\n")
string(APPEND _text "#include \"viewer/built_in_movies.h\"\n\nnamespace {\n")
set(_table "")
set(_index 0)
string(REPLACE "," ";" _movies "${MOVIES}")
foreach(_movie IN LISTS _movies)
  get_filename_component(_name "${_movie}" NAME)
  file(READ "${_movie}" _hex HEX)
  string(LENGTH "${_hex}" _digits)
  math(EXPR _size "${_digits} / 2")
  # Sixteen bytes a line keep the compiler's lines short (CMake's expressions know no {n}).
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REPEAT "0x..," 16 _sixteen)
  string(REGEX REPLACE "(${_sixteen})" "\\1\n" _bytes "${_bytes}")
  string(APPEND _text "const uint8_t kMovie${_index}[${_size}] = {\n${_bytes}};\n")
  string(APPEND _table "    {\"${_name}\", kMovie${_index}, ${_size}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
string(APPEND _text "}  // namespace\n\nconst BuiltInMovie kBuiltInMovies[kBuiltInMovieCount] = {\n${_table}};\n")
file(WRITE "${OUTPUT}.tmp" "${_text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
