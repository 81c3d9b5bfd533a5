# Every fuzz target's inputs replayed once per test run, in the sanitizer build and with the
# project's usual compiler (no libFuzzer, no mutation): one program per target, its harness with
# fuzz/corpus_replay.cpp, and one test per target over fuzz/corpus/<target>/, where the seeds
# and the inputs kept from mended faults live. tools/fuzz.sh does the fuzzing itself.
include("${CMAKE_SOURCE_DIR}/fuzz/targets.cmake")
add_library(fuzz_corpus_replay OBJECT "${CMAKE_SOURCE_DIR}/fuzz/corpus_replay.cpp")
file(GLOB _replay_fuzzers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp")
foreach(_f IN LISTS _replay_fuzzers)
  get_filename_component(_n "${_f}" NAME_WE)
  vistrel_fuzz_target_library(${_n} _lib)
  add_executable(${_n}_replay "${_f}" $<TARGET_OBJECTS:fuzz_corpus_replay>)
  target_link_libraries(${_n}_replay PRIVATE ${_lib})
  target_include_directories(${_n}_replay PRIVATE "${CMAKE_SOURCE_DIR}")
  add_test(NAME fuzz_replay/${_n} COMMAND ${_n}_replay "${CMAKE_SOURCE_DIR}/fuzz/corpus/${_n}")
endforeach()

# The replay itself, on a harness that reads past one input's end: the folder that holds that
# input fails, the one without it passes (an empty input included).
add_executable(fuzz_replay_probe "${CMAKE_SOURCE_DIR}/fuzz/testdata/replay_probe/probe_harness.cpp"
                                 $<TARGET_OBJECTS:fuzz_corpus_replay>)
add_test(NAME fuzz_replay_probe/faulty_input_fails
         COMMAND fuzz_replay_probe "${CMAKE_SOURCE_DIR}/fuzz/testdata/replay_probe/faulty")
set_tests_properties(fuzz_replay_probe/faulty_input_fails PROPERTIES WILL_FAIL TRUE)
add_test(NAME fuzz_replay_probe/sound_inputs_pass
         COMMAND fuzz_replay_probe "${CMAKE_SOURCE_DIR}/fuzz/testdata/replay_probe/sound")
