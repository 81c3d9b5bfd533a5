# The viewer's six interface movies (viewer/movies): haxe compiles each from its .hxml into a
# compressed version-12 SWF, the HUD with the ShadingModeBtn clip that tools/shading_frames.py
# writes; cmake/EmbedMovies.cmake then writes their bytes into a source file of the program.
# haxe, python3 and DejaVu Sans (fonts-dejavu-core) are build requirements of vistrel.
#
# vistrel_viewer_movies(<library>) adds the build steps and the generated source to the library,
# the target vistrel_movies (the SWF files alone), and sets VISTREL_MOVIES_DIR (where the SWF
# files are) in the caller's scope.
# vistrel_viewer_movie_tests(<test target>) adds the checks that need no UI kit to ctest (the
# structure check, its self-test, the controls' arithmetic under node and the README's layout
# table) and builds the logic check as a movie for the kit's contract test.

set(_movies_src "${CMAKE_SOURCE_DIR}/viewer/movies")
set(_movie_names about hud loading menu message settings)
set(_movie_mains AboutMovie HudMovie LoadingMovie MenuMovie MessageMovie SettingsMovie)
set(VISTREL_DEJAVU_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

function(vistrel_viewer_movies library)
  find_program(VISTREL_HAXE haxe REQUIRED)
  find_program(VISTREL_PYTHON3 python3 REQUIRED)
  if(NOT EXISTS "${VISTREL_DEJAVU_FONT}")
    message(FATAL_ERROR "The interface movies embed ${VISTREL_DEJAVU_FONT} (Debian's fonts-dejavu-core)")
  endif()
  set(_out "${CMAKE_BINARY_DIR}/movies")
  file(GLOB_RECURSE _common CONFIGURE_DEPENDS "${_movies_src}/common/*.hx")
  set(_clip "${_out}/shading_mode_btn.swf")
  add_custom_command(
    OUTPUT "${_clip}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
    COMMAND ${VISTREL_PYTHON3} "${_movies_src}/tools/shading_frames.py" "${_clip}"
    DEPENDS "${_movies_src}/tools/shading_frames.py"
    COMMENT "Writing the HUD's shading-mode clip")
  set(_swfs "")
  foreach(_name _main IN ZIP_LISTS _movie_names _movie_mains)
    set(_swf "${_out}/${_name}.swf")
    set(_extra "")
    set(_deps "${_movies_src}/${_name}.hxml" "${_movies_src}/${_main}.hx" ${_common} "${VISTREL_DEJAVU_FONT}")
    if(_name STREQUAL "hud")
      list(APPEND _extra -swf-lib "${_clip}")
      list(APPEND _deps "${_clip}" "${_movies_src}/ShadingModeBtn.hx")
    endif()
    add_custom_command(
      OUTPUT "${_swf}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
      COMMAND ${VISTREL_HAXE} ${_name}.hxml -swf "${_swf}" -D vistrel_version=${PROJECT_VERSION} ${_extra}
      WORKING_DIRECTORY "${_movies_src}"
      DEPENDS ${_deps}
      COMMENT "Compiling the interface movie ${_name}.swf")
    list(APPEND _swfs "${_swf}")
  endforeach()
  set(_cpp "${CMAKE_BINARY_DIR}/generated/built_in_movie_bytes.cpp")
  string(REPLACE ";" "," _swf_list "${_swfs}")
  add_custom_command(
    OUTPUT "${_cpp}"
    COMMAND ${CMAKE_COMMAND} "-DMOVIES=${_swf_list}" -DOUTPUT=${_cpp} -P "${CMAKE_SOURCE_DIR}/cmake/EmbedMovies.cmake"
    DEPENDS ${_swfs} "${CMAKE_SOURCE_DIR}/cmake/EmbedMovies.cmake"
    COMMENT "Embedding the interface movies")
  target_sources(${library} PRIVATE "${_cpp}")
  add_custom_target(vistrel_movies DEPENDS ${_swfs})
  set(VISTREL_MOVIES_DIR "${_out}" PARENT_SCOPE)
endfunction()

function(vistrel_viewer_movie_tests test_target)
  find_program(VISTREL_NODE_PROGRAM node)
  set(_out "${CMAKE_BINARY_DIR}/movies")
  set(_tools "${_movies_src}/tools")
  set(_args "")
  foreach(_name IN LISTS _movie_names)
    list(APPEND _args "${_name}=${_out}/${_name}.swf")
  endforeach()
  add_test(NAME viewer_movies_swfcheck COMMAND ${VISTREL_PYTHON3} "${_tools}/swfcheck.py" ${_args})
  add_test(NAME viewer_movies_swfcheck_self_test
           COMMAND ${VISTREL_PYTHON3} "${_tools}/swfcheck.py" --self-test "${_out}/hud.swf")

  # The controls' arithmetic and the layouts: the same program for node and, as a movie, for the kit.
  set(_logic "${_movies_src}/logic")
  file(GLOB _logic_sources CONFIGURE_DEPENDS "${_movies_src}/common/vistrel/ui/logic/*.hx")
  add_custom_command(
    OUTPUT "${_out}/logic_check.js" "${_out}/layout_table.js" "${_out}/logic_check.swf"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_out}"
    COMMAND ${VISTREL_HAXE} -cp common -cp logic -main LogicCheck -js "${_out}/logic_check.js"
    COMMAND ${VISTREL_HAXE} -cp common -cp logic -main LayoutTable -js "${_out}/layout_table.js"
    COMMAND ${VISTREL_HAXE} -cp common -cp logic -main LogicCheck -swf "${_out}/logic_check.swf"
            -swf-version 10.3 -D dontWaitStage -D native_trace -D swf-use-doabc
    WORKING_DIRECTORY "${_movies_src}"
    DEPENDS ${_logic_sources} "${_logic}/LogicCheck.hx" "${_logic}/LayoutTable.hx"
    COMMENT "Compiling the interface movies' logic check")
  add_custom_target(${test_target}_movie_checks DEPENDS "${_out}/logic_check.js" "${_out}/layout_table.js"
                                                       "${_out}/logic_check.swf")
  add_dependencies(${test_target} ${test_target}_movie_checks)
  if(VISTREL_NODE_PROGRAM)
    add_test(NAME viewer_movies_logic
             COMMAND ${VISTREL_PYTHON3} "${_tools}/same_text.py" "${_logic}/expected.txt" --
                     ${VISTREL_NODE_PROGRAM} "${_out}/logic_check.js")
    add_test(NAME viewer_movies_layout_table
             COMMAND ${VISTREL_PYTHON3} "${_tools}/same_text.py" "${_movies_src}/README.md" --block layout --
                     ${VISTREL_NODE_PROGRAM} "${_out}/layout_table.js")
  endif()
  target_compile_definitions(${test_target} PRIVATE
    VISTREL_MOVIES_DIR="${_out}" VISTREL_MOVIE_LOGIC_EXPECTED="${_logic}/expected.txt")
endfunction()
