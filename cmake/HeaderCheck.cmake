# Every header must compile on its own: a unity build, or a source that happens to include
# something first, can hide a header that leans on its includer. Most headers are checked for free
# by their own source, which includes them first; the rest get a source of one line each here.
# The non-unity build compiles these, so that it also checks every source on its own.
function(vistrel_header_check target)
  set(_headers "")
  foreach(_root IN ITEMS platform sdk uikit viewer)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${_root}/*.h")
    list(APPEND _headers ${_found})
  endforeach()
  list(FILTER _headers EXCLUDE REGEX "/testdata/")
  set(_out "${CMAKE_BINARY_DIR}/header_check")
  set(_sources "")
  foreach(_h IN LISTS _headers)
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_h}")
    set(_line "#include \"${_rel}\"")
    string(REGEX REPLACE "\\.h$" ".cpp" _own "${_h}")
    if(EXISTS "${_own}")
      file(STRINGS "${_own}" _first REGEX "^#include" LIMIT_COUNT 1)
      if(_first STREQUAL _line)
        continue()
      endif()
    endif()
    string(MAKE_C_IDENTIFIER "${_rel}" _key)
    set(_source "${_out}/${_key}.cpp")
    # Written only when it changes, so a reconfigure does not recompile the check.
    set(_text "${_line}\n")
    if(EXISTS "${_source}")
      file(READ "${_source}" _old)
    else()
      set(_old "")
    endif()
    if(NOT _old STREQUAL _text)
      file(WRITE "${_source}" "${_text}")
    endif()
    list(APPEND _sources "${_source}")
  endforeach()
  add_library(${target} OBJECT ${_sources})
  # The libraries bring the include folders and definitions their headers need; the test helpers'
  # headers need GoogleTest's and the fixture folders' names.
  target_link_libraries(${target} PRIVATE vistrel_app calyxa znx vistrel_window GTest::gtest GTest::gmock
                                          PkgConfig::X11)
  if(TARGET Freetype::Freetype)
    target_link_libraries(${target} PRIVATE Freetype::Freetype)
  endif()
  target_compile_definitions(${target} PRIVATE
    VISTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VISTREL_TESTDATA_DIR="${CMAKE_SOURCE_DIR}"
    VISTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A header with no code of its own leaves only its unused inline and static helpers here. Any
  # other warning fails the check, in the Release build too, where the sources' own warnings only
  # print: a header must compile cleanly on its own.
  target_compile_options(${target} PRIVATE -Wno-unused-function -Wno-unused-variable
                                           $<$<CXX_COMPILER_ID:GNU>:-Wno-unused-but-set-variable> -Werror)
endfunction()
