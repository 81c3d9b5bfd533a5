# The ActionScript 3 conformance programs: each haxe program of uikit/orl/as3/conformance/programs
# is compiled to a SWF movie, which the conformance test plays through the kit, and run by haxe's
# own interpreter, whose output (with the lines a program marks as target-specific replaced) is
# the text the movie must print. A program with a file <Name>.expected.txt beside it (one that
# uses the flash package, which the interpreter cannot run) takes that file instead.
#
# vistrel_haxe_conformance(<test target>) adds the build steps and tells the test where the
# movies and the expected texts are (VISTREL_CONFORMANCE_DIR) and which programs there are
# (VISTREL_CONFORMANCE_PROGRAMS, separated by ';').
function(vistrel_haxe_conformance test_target)
  find_program(VISTREL_HAXE haxe)
  find_program(VISTREL_PYTHON3 python3)
  if(NOT VISTREL_HAXE OR NOT VISTREL_PYTHON3)
    return()
  endif()
  set(_dir "${CMAKE_SOURCE_DIR}/uikit/orl/as3/conformance")
  set(_programs_dir "${_dir}/programs")
  set(_out "${CMAKE_BINARY_DIR}/haxe_conformance")
  file(GLOB _sources CONFIGURE_DEPENDS "${_programs_dir}/*.hx")
  set(_names "")
  set(_outputs "")
  foreach(_source IN LISTS _sources)
    get_filename_component(_name "${_source}" NAME_WE)
    list(APPEND _names "${_name}")
    set(_swf "${_out}/${_name}.swf")
    set(_expected "${_out}/${_name}.expected.txt")
    add_custom_command(
      OUTPUT "${_swf}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
      COMMAND ${VISTREL_HAXE} -cp "${_programs_dir}" -main ${_name} -swf "${_swf}" -swf-version 10.3
              -D dontWaitStage -D native_trace
      DEPENDS "${_source}"
      COMMENT "Compiling the conformance program ${_name}")
    if(EXISTS "${_programs_dir}/${_name}.expected.txt")
      add_custom_command(
        OUTPUT "${_expected}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
        COMMAND ${CMAKE_COMMAND} -E copy "${_programs_dir}/${_name}.expected.txt" "${_expected}"
        DEPENDS "${_programs_dir}/${_name}.expected.txt"
        COMMENT "Taking the written expectation of ${_name}")
    else()
      add_custom_command(
        OUTPUT "${_expected}"
        COMMAND sh "${_dir}/expected_text.sh" ${VISTREL_HAXE} ${VISTREL_PYTHON3} "${_programs_dir}" ${_name} "${_out}"
        DEPENDS "${_source}" "${_dir}/expected_lines.py" "${_dir}/expected_text.sh"
        COMMENT "Running the conformance program ${_name} in haxe's interpreter")
    endif()
    list(APPEND _outputs "${_swf}" "${_expected}")
  endforeach()
  # Programs that a test plays itself, compiled only: the robustness checks (robust/), each ending
  # in an error on purpose, the host programs (host/), whose output reaches a host's hooks, and
  # the programs whose numbers a script of oracle/ computes independently.
  foreach(_folder robust host oracle)
    file(GLOB _compiled_only CONFIGURE_DEPENDS "${_dir}/${_folder}/*.hx")
    foreach(_source IN LISTS _compiled_only)
      get_filename_component(_name "${_source}" NAME_WE)
      set(_swf "${_out}/${_folder}/${_name}.swf")
      # A program whose timelines haxe cannot write takes them from an asset movie that a Python
      # script beside it writes (<Name>.asset.py, which may use the display classes' SWF writer),
      # merged with -swf-lib.
      set(_asset_args "")
      set(_asset_depends "")
      if(EXISTS "${_dir}/${_folder}/${_name}.asset.py")
        set(_asset "${_out}/${_folder}/${_name}.asset.swf")
        add_custom_command(
          OUTPUT "${_asset}"
          COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}/${_folder}"
          COMMAND ${VISTREL_PYTHON3} "${_dir}/${_folder}/${_name}.asset.py" "${_asset}"
          DEPENDS "${_dir}/${_folder}/${_name}.asset.py" "${CMAKE_SOURCE_DIR}/uikit/orl/as3/classes/display/testdata/swf_assets.py"
          COMMENT "Writing the asset movie of ${_folder}/${_name}")
        set(_asset_args -swf-lib "${_asset}")
        set(_asset_depends "${_asset}")
      endif()
      add_custom_command(
        OUTPUT "${_swf}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}/${_folder}"
        COMMAND ${VISTREL_HAXE} -cp "${_dir}/${_folder}" -main ${_name} -swf "${_swf}" -swf-version 10.3
                -D dontWaitStage -D native_trace ${_asset_args}
        DEPENDS "${_source}" ${_asset_depends}
        COMMENT "Compiling the program ${_folder}/${_name}")
      list(APPEND _outputs "${_swf}")
    endforeach()
  endforeach()
  add_custom_target(${test_target}_programs DEPENDS ${_outputs})
  add_dependencies(${test_target} ${test_target}_programs)
  string(REPLACE ";" "," _list "${_names}")
  target_compile_definitions(${test_target} PRIVATE VISTREL_CONFORMANCE_DIR="${_out}"
                                                    VISTREL_CONFORMANCE_PROGRAMS="${_list}")
endfunction()
