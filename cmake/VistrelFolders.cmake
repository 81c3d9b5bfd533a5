# Sources are gathered by folder so that adding a file never means editing a list.

# A static library from every .cpp below ROOT except tests and fuzz targets.
function(vistrel_library name root)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${root}/*.cpp")
  list(FILTER _srcs EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER _srcs EXCLUDE REGEX "/testdata/")
  # A program's entry point is built into the program, not into the library.
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
  else()
    add_library(${name} STATIC "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
endfunction()

# One GoogleTest program per folder below ROOT that holds *_test.cpp files.
function(vistrel_folder_tests root lib)
  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${root}/*_test.cpp")
  list(FILTER _tests EXCLUDE REGEX "/testdata/")
  set(_dirs "")
  foreach(_t IN LISTS _tests)
    get_filename_component(_d "${_t}" DIRECTORY)
    list(APPEND _dirs "${_d}")
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  foreach(_d IN LISTS _dirs)
    file(GLOB _folder_tests CONFIGURE_DEPENDS "${_d}/*_test.cpp")
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_d}")
    string(REPLACE "/" "_" _exe "${_rel}")
    set(_exe "${_exe}_test")
    add_executable(${_exe} ${_folder_tests})
    target_link_libraries(${_exe} PRIVATE ${lib} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${_exe} PRIVATE
      VISTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      VISTREL_TESTDATA_DIR="${_d}/testdata"
      VISTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${_exe} WORKING_DIRECTORY "${_d}" DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
