# Haxe twins: a haxe program compiled twice, once to a SWF movie that a test plays through the
# kit's player, once to JavaScript that node runs; the two must trace the same lines (with the
# numbers of the JavaScript lines rewritten to the VM's spelling, see compare_traces.py).
#
# A case is a folder testdata/haxe/<case>/ anywhere below uikit/ holding Main.hx (class Main with
# a static main). Adding the folder adds the case; no list to edit. Case names must be unique.
# Its twin is, first found:
#   expected.txt  written lines (for a program node cannot run: one that uses the flash package);
#   expected.py   a model in Python, whose output is the expected text; its path is the define
#                 twin_expected, so that a macro can embed the text in the movie and the program
#                 read the model's inputs from it instead of holding a second copy of a table;
#   otherwise     the same Main.hx compiled to JavaScript and run by node.
# A case may also hold assets.py, a Python program (standard library only) that writes a library
# movie to the path it is given; the movie is compiled with it as its -swf-lib, so that classes
# bind to its exported symbols.
#
# vistrel_haxe_twins(<test target>) adds the build steps and tells the test where the movies and
# the twins' texts are (VISTREL_TWIN_DIR), which cases there are with the twin's kind
# (VISTREL_TWIN_CASES, "name=js" or "name=written", separated by ','), and the comparing script
# (VISTREL_TWIN_COMPARE) with the Python that runs it (VISTREL_TWIN_PYTHON).
function(vistrel_haxe_twins test_target)
  find_program(VISTREL_HAXE haxe)
  find_program(VISTREL_PYTHON3 python3)
  find_program(VISTREL_NODE_PROGRAM node)
  if(NOT VISTREL_HAXE OR NOT VISTREL_PYTHON3 OR NOT VISTREL_NODE_PROGRAM)
    return()
  endif()
  # The test runs the comparing script once per case: Debian's interpreter starts in a tenth of
  # the time of a version manager's shim found earlier on PATH.
  find_program(VISTREL_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  set(_python "${VISTREL_PYTHON3}")
  if(VISTREL_DEBIAN_PYTHON3)
    set(_python "${VISTREL_DEBIAN_PYTHON3}")
  endif()
  set(_harness "${CMAKE_SOURCE_DIR}/uikit/orl/as3/conformance")
  set(_out "${CMAKE_BINARY_DIR}/haxe_twins")
  file(GLOB_RECURSE _mains CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/uikit/*/Main.hx")
  list(FILTER _mains INCLUDE REGEX "/testdata/haxe/[^/]+/Main\\.hx$")
  set(_cases "")
  set(_outputs "")
  set(_seen "")
  foreach(_main IN LISTS _mains)
    get_filename_component(_case_dir "${_main}" DIRECTORY)
    get_filename_component(_case "${_case_dir}" NAME)
    if(NOT _case MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "haxe twin case ${_case_dir}: a case's name holds only letters, digits and '_'")
    endif()
    if(_case IN_LIST _seen)
      message(FATAL_ERROR "haxe twin case ${_case_dir}: another folder already holds a case named ${_case}")
    endif()
    list(APPEND _seen "${_case}")
    # The case's own files, and the models beside the testdata folder that a case's model imports.
    file(GLOB _case_files CONFIGURE_DEPENDS "${_case_dir}/*" "${_case_dir}/../../*.py")
    set(_case_out "${_out}/${_case}")
    set(_swf "${_case_out}/t.swf")
    set(_expected "${_case_out}/expected.txt")
    set(_model_define "")
    if(EXISTS "${_case_dir}/expected.txt")
      set(_kind written)
      add_custom_command(
        OUTPUT "${_expected}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_case_out}"
        COMMAND ${CMAKE_COMMAND} -E copy "${_case_dir}/expected.txt" "${_expected}"
        DEPENDS "${_case_dir}/expected.txt"
        COMMENT "Taking the written twin of the haxe case ${_case}")
    elseif(EXISTS "${_case_dir}/expected.py")
      set(_kind written)
      set(_model_define -D "twin_expected=${_expected}")
      add_custom_command(
        OUTPUT "${_expected}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_case_out}"
        COMMAND sh "${_harness}/twin_text.sh" "${_python}" "${_case_dir}/expected.py" "${_expected}"
        DEPENDS ${_case_files} "${_harness}/twin_text.sh"
        COMMENT "Running the model of the haxe case ${_case}")
    else()
      set(_kind js)
      add_custom_command(
        OUTPUT "${_expected}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_case_out}"
        COMMAND ${VISTREL_HAXE} -cp "${_case_dir}" -main Main -js "${_case_out}/t.js"
        COMMAND sh "${_harness}/twin_text.sh" "${VISTREL_NODE_PROGRAM}" "${_case_out}/t.js" "${_expected}"
        DEPENDS ${_case_files} "${_harness}/twin_text.sh"
        COMMENT "Running the JavaScript twin of the haxe case ${_case}")
    endif()
    set(_lib_args "")
    set(_lib_depends "")
    if(EXISTS "${_case_dir}/assets.py")
      set(_lib "${_case_out}/assets.swf")
      add_custom_command(
        OUTPUT "${_lib}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_case_out}"
        COMMAND ${_python} "${_case_dir}/assets.py" "${_lib}"
        DEPENDS "${_case_dir}/assets.py"
        COMMENT "Writing the library movie of the haxe case ${_case}")
      set(_lib_args -swf-lib "${_lib}")
      set(_lib_depends "${_lib}")
    endif()
    add_custom_command(
      OUTPUT "${_swf}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_case_out}"
      COMMAND ${VISTREL_HAXE} -cp "${_case_dir}" -main Main -swf "${_swf}" -swf-version 10.3
              -D dontWaitStage -D native_trace -D swf-use-doabc ${_model_define} ${_lib_args}
      DEPENDS ${_case_files} "${_expected}" ${_lib_depends}
      COMMENT "Compiling the haxe case ${_case} to a movie")
    list(APPEND _cases "${_case}=${_kind}")
    list(APPEND _outputs "${_swf}" "${_expected}")
  endforeach()
  add_custom_target(${test_target}_twins DEPENDS ${_outputs})
  add_dependencies(${test_target} ${test_target}_twins)
  string(REPLACE ";" "," _list "${_cases}")
  target_compile_definitions(${test_target} PRIVATE VISTREL_TWIN_DIR="${_out}" VISTREL_TWIN_CASES="${_list}"
                                                    VISTREL_TWIN_COMPARE="${_harness}/testdata/compare_traces.py"
                                                    VISTREL_TWIN_PYTHON="${_python}")
endfunction()
