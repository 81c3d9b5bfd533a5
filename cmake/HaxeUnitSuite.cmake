# The Haxe compiler's own unit suite (haxe 4.2.5, with the utest library it pins), a peer's test
# suite kept beside the checkout in ../shared/haxe-unit as read-only test data. Its flash.hxml is
# compiled as it stands, except that the movie goes to the build folder: the suite's folder may
# have no write bits. The test plays the movie through the kit and reads utest's report.
#
# vistrel_haxe_unit_suite(<test target>) adds the build step, tells the test where the movie is
# (VISTREL_HAXE_UNIT_MOVIE), and gives the suite its own ctest entry
# (<test target>/haxe_unit_suite, label "haxe_unit"), which the program's shards then leave out:
# the run takes longer than a shard of small tests should (about 75 s under the sanitizers).
set(VISTREL_HAXE_UNIT_DIR "" CACHE PATH "The haxe-unit folder (tests/unit and utest); found beside the checkout when empty")
# While this names what the kit lacks, the suite's entry is built but disabled (ctest lists it as
# "Not Run (Disabled)"). Empty: the movie runs to its report and the known-failures list governs it.
set(VISTREL_HAXE_UNIT_BLOCKED "")

function(vistrel_haxe_unit_suite test_target)
  find_program(VISTREL_HAXE haxe)
  set(_root "${VISTREL_HAXE_UNIT_DIR}")
  if(NOT _root)
    # Beside the checkout, or beside the folder of a checkout's worktrees.
    foreach(_candidate "${CMAKE_SOURCE_DIR}/../shared/haxe-unit" "${CMAKE_SOURCE_DIR}/../../shared/haxe-unit")
      if(EXISTS "${_candidate}/tests/unit/flash.hxml")
        get_filename_component(_root "${_candidate}" ABSOLUTE)
        break()
      endif()
    endforeach()
  endif()
  if(NOT VISTREL_HAXE OR NOT _root OR NOT EXISTS "${_root}/tests/unit/flash.hxml")
    message(STATUS "The haxe unit suite is not run: haxe or ../shared/haxe-unit is missing")
    return()
  endif()
  set(_unit "${_root}/tests/unit")
  set(_out "${CMAKE_BINARY_DIR}/haxe_unit")
  set(_swf "${_out}/unit9.swf")
  set(_hxml "${_out}/flash.hxml")
  # The suite's flash.hxml with only its output line moved to the build folder; haxe runs in the
  # suite's folder (--cwd), where the hxml's own relative paths point.
  file(READ "${_unit}/flash.hxml" _text)
  string(REGEX REPLACE "(^|\n)-swf [^\n]*" "\\1-swf ${_swf}" _text "${_text}")
  if(NOT _text MATCHES "-swf ${_swf}")
    message(FATAL_ERROR "${_unit}/flash.hxml names no -swf output to move to the build folder")
  endif()
  file(WRITE "${_hxml}.in" "${_text}")
  configure_file("${_hxml}.in" "${_hxml}" COPYONLY)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${_unit}/src/*.hx" "${_root}/utest/src/*.hx")
  file(GLOB _resources CONFIGURE_DEPENDS "${_unit}/*.hxml" "${_unit}/*.txt" "${_unit}/*.bin")
  add_custom_command(
    OUTPUT "${_swf}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
    COMMAND ${VISTREL_HAXE} --cwd "${_unit}" "${_hxml}"
    DEPENDS ${_sources} ${_resources} "${_hxml}"
    COMMENT "Compiling the haxe unit suite to a movie (about ten seconds)")
  add_custom_target(${test_target}_haxe_unit DEPENDS "${_swf}")
  add_dependencies(${test_target} ${test_target}_haxe_unit)
  target_compile_definitions(${test_target} PRIVATE VISTREL_HAXE_UNIT_MOVIE="${_swf}")

  set(_filter "HaxeUnitSuiteTest.*")
  get_property(_tests DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY TESTS)
  foreach(_test IN LISTS _tests)
    if(_test MATCHES "^${test_target}/shard[0-9]+$")
      set_property(TEST ${_test} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${_filter}")
    endif()
  endforeach()
  add_test(NAME ${test_target}/haxe_unit_suite COMMAND ${test_target} --gtest_filter=${_filter})
  set_tests_properties(${test_target}/haxe_unit_suite PROPERTIES LABELS haxe_unit COST 1000)
  if(VISTREL_HAXE_UNIT_BLOCKED)
    set_tests_properties(${test_target}/haxe_unit_suite PROPERTIES DISABLED TRUE)
    message(STATUS "The haxe unit suite's test is disabled until the kit has ${VISTREL_HAXE_UNIT_BLOCKED}")
  endif()
endfunction()
