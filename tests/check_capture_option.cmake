# The capture option, checked against stand-ins for raylib: the whole project
# is configured with each, with the game's own capture keys (full) or
# without (off). A raylib built with its own capture keys on is refused, with
# the sentence that says why, when the game has its own; any other goes on.
# Run with cmake -DSOURCE_DIR=... -DSCRATCH=... -DGENERATOR=... -DC_COMPILER=...
# -DCXX_COMPILER=... -Dno_capture=... -Dscreenshot=... -Drecording=... -P, the
# last three the stand-in libraries: without raylib's capture code, with its
# F12 screenshot, with raylib 5's GIF recording.

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# Each case: name, stand-in, VASK_CAPTURE, what the configure says.
set(refusal "handles F12 itself: it was built with SUPPORT_SCREEN_CAPTURE")
set(cases
  "a raylib without its capture code|${no_capture}|full|The game's capture keys: full"
  "a raylib with its F12 screenshot|${screenshot}|full|${refusal}"
  "a raylib with its GIF recording|${recording}|full|${refusal}"
  "a raylib with its F12 screenshot, and the game's keys off|${screenshot}|off|The game's capture keys: off")

file(REMOVE_RECURSE ${SCRATCH})
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 library)
  list(GET case 2 mode)
  list(GET case 3 expected)
  math(EXPR index "${index} + 1")
  set(dir ${SCRATCH}/${index})

  # The stand-in's package, as raylib's own installs it: a static library
  # target, which links GLFW itself.
  file(WRITE ${dir}/prefix/raylib-config-version.cmake
    "set(PACKAGE_VERSION 6.0)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  file(WRITE ${dir}/prefix/raylib-config.cmake
    "add_library(raylib STATIC IMPORTED)\n"
    "set_target_properties(raylib PROPERTIES IMPORTED_CONFIGURATIONS RELEASE\n"
    "  IMPORTED_LOCATION_RELEASE \"${library}\" INTERFACE_LINK_LIBRARIES glfw)\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir}/build -G ${GENERATOR}
      -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release
      -Draylib_DIR=${dir}/prefix -DVASK_CAPTURE=${mode}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps its messages' lines.
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  if(NOT flat MATCHES "${expected}")
    fail("${name}, VASK_CAPTURE=${mode}: the configure does not say \"${expected}\":\n${out}")
  endif()
  if(expected STREQUAL refusal AND status EQUAL 0)
    fail("${name}, VASK_CAPTURE=${mode}: the configure went on after refusing:\n${out}")
  endif()
  if(NOT expected STREQUAL refusal AND flat MATCHES "${refusal}")
    fail("${name}, VASK_CAPTURE=${mode}: refused:\n${out}")
  endif()
  message(STATUS "${name}, VASK_CAPTURE=${mode}: ${expected}")
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
