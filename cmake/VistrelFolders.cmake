# Sources are gathered by folder so that adding a file never means editing a list.

# Compiles TARGET's files in batches of at most BATCH files of one folder, so that a file added to
# a folder, or moved out of it, regroups that folder's files only.
function(vistrel_unity_by_folder target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes the batched files for headers and warns of every class in them that uses a type of an
  # anonymous namespace, such as a TEST_F on a fixture.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  foreach(_f IN LISTS ARGN)
    get_filename_component(_d "${_f}" DIRECTORY)
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_d}")
    string(MAKE_C_IDENTIFIER "${_rel}" _key)
    if(NOT DEFINED _count_${_key})
      set(_count_${_key} 0)
    endif()
    math(EXPR _group "${_count_${_key}} / ${batch}")
    math(EXPR _count_${_key} "${_count_${_key}} + 1")
    set_source_files_properties("${_f}" PROPERTIES UNITY_GROUP "${_key}_${_group}")
  endforeach()
endfunction()

# A library (static, or shared with VISTREL_SHARED_LIBS) from every .cpp below ROOT except tests and fuzz targets. With FLAT, only the
# files of ROOT itself; with FOLDERS, the files below each folder listed (paths from the source
# root) instead of below ROOT.
function(vistrel_library name root)
  cmake_parse_arguments(_arg "FLAT" "" "FOLDERS" ${ARGN})
  if(_arg_FLAT)
    file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${root}/*.cpp")
  elseif(_arg_FOLDERS)
    set(_srcs "")
    foreach(_folder IN LISTS _arg_FOLDERS)
      file(GLOB_RECURSE _folder_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${_folder}/*.cpp")
      list(APPEND _srcs ${_folder_srcs})
    endforeach()
  else()
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${root}/*.cpp")
  endif()
  list(FILTER _srcs EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER _srcs EXCLUDE REGEX "/testdata/")
  # A program's entry point is built into the program, not into the library.
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  if(_srcs)
    add_library(${name} ${VISTREL_LIBRARY_KIND} ${_srcs})
    if(VISTREL_UNITY)
      # Library files are small: beyond 8 a batch saves little and costs more to recompile.
      vistrel_unity_by_folder(${name} 8 ${_srcs})
    endif()
  else()
    add_library(${name} ${VISTREL_LIBRARY_KIND} "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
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
    # The gate fails a program whose tests skip under CI.
    add_executable(${_exe} ${_folder_tests})
    target_link_libraries(${_exe} PRIVATE ${lib} vistrel_ci_skip_gate GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    target_compile_definitions(${_exe} PRIVATE
      VISTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      VISTREL_TESTDATA_DIR="${_d}/testdata"
      VISTREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(VISTREL_SANITIZE)
      # The sanitizers watch the code under test, in the libraries; the program still links their
      # runtime, so its allocations are tracked too. Instrumenting the tests' own code, GoogleTest's
      # templates above all, more than doubled the test programs' compile time.
      get_target_property(_options ${_exe} COMPILE_OPTIONS)
      list(REMOVE_ITEM _options -fsanitize=address,undefined,float-cast-overflow
                                   -fno-sanitize-recover=undefined,float-cast-overflow -Og)
      set_target_properties(${_exe} PROPERTIES COMPILE_OPTIONS "${_options}")
    endif()
    if(VISTREL_UNITY)
      # A test file takes longer than a library file, mostly for GoogleTest's code: larger batches.
      vistrel_unity_by_folder(${_exe} 16 ${_folder_tests})
    endif()
    vistrel_shard_tests(${_exe} "${_d}" ${_folder_tests})
  endforeach()
endfunction()

# Under the sanitizers a process costs more to start and stop than most tests take to run, so a
# program runs as a few GoogleTest shards (one ctest entry each) rather than one process per test.
# The shard count follows the number of test macros at configure time; a stale count only changes
# how the tests are split, never which of them run. A failing shard's output names its test.
set(VISTREL_TESTS_PER_SHARD 25 CACHE STRING "About how many tests one ctest entry runs")
function(vistrel_shard_tests exe dir)
  set(_count 0)
  foreach(_f IN LISTS ARGN)
    file(STRINGS "${_f}" _cases REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH _cases _n)
    math(EXPR _count "${_count} + ${_n}")
  endforeach()
  math(EXPR _shards "(${_count} + ${VISTREL_TESTS_PER_SHARD} - 1) / ${VISTREL_TESTS_PER_SHARD}")
  if(_shards LESS 1)
    set(_shards 1)
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME ${exe}/shard${_i} COMMAND ${exe})
    # A clean build has no measured times; ctest then starts the highest COST, the larger programs.
    set_tests_properties(${exe}/shard${_i} PROPERTIES
      WORKING_DIRECTORY "${dir}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_i}"
      COST ${_count})
  endforeach()
endfunction()
