# The gate that fails a test program whose tests skip under CI (cmake/ci_skip_gate.cpp, linked
# into every test program), checked on a probe program: a skip for a missing tool fails under
# CI and passes outside it; a skip for what the machine withholds passes under CI.
# Compiled once and linked as objects, so that no program can drop its global environment.
add_library(vistrel_ci_skip_gate OBJECT "${CMAKE_SOURCE_DIR}/cmake/ci_skip_gate.cpp")
target_include_directories(vistrel_ci_skip_gate PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_libraries(vistrel_ci_skip_gate PRIVATE GTest::gtest)
add_executable(ci_skip_gate_probe "${CMAKE_SOURCE_DIR}/cmake/ci_skip_gate_probe.cpp")
target_include_directories(ci_skip_gate_probe PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_libraries(ci_skip_gate_probe PRIVATE vistrel_ci_skip_gate GTest::gtest GTest::gtest_main)
add_test(NAME ci_skip_gate/plain_skip_fails_under_ci COMMAND ci_skip_gate_probe)
set_tests_properties(ci_skip_gate/plain_skip_fails_under_ci PROPERTIES
  ENVIRONMENT "CI=true;CI_GATE_PROBE=plain" WILL_FAIL TRUE)
add_test(NAME ci_skip_gate/plain_skip_passes_outside_ci COMMAND ci_skip_gate_probe)
set_tests_properties(ci_skip_gate/plain_skip_passes_outside_ci PROPERTIES ENVIRONMENT "CI=;CI_GATE_PROBE=plain")
add_test(NAME ci_skip_gate/machine_skip_passes_under_ci COMMAND ci_skip_gate_probe)
set_tests_properties(ci_skip_gate/machine_skip_passes_under_ci PROPERTIES
  ENVIRONMENT "CI=true;CI_GATE_PROBE=machine")
add_test(NAME ci_skip_gate/no_skip_passes_under_ci COMMAND ci_skip_gate_probe)
set_tests_properties(ci_skip_gate/no_skip_passes_under_ci PROPERTIES ENVIRONMENT "CI=true;CI_GATE_PROBE=")
