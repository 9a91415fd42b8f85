# The Windows game, cross-compiled with mingw-w64-x86_64.cmake beside this file: one .exe
# that needs no DLLs beside it, starts without a console and carries the game's
# icon, manifest and version. scripts/windows builds it and packs the zip.

# The icon is made from the tile sheet by make-icon, built for the build
# machine, since the cross build cannot run its own programs.
set(VASK_HOST_MAKE_ICON "" CACHE FILEPATH "make-icon built for the build machine (scripts/windows sets it)")
if(NOT EXISTS "${VASK_HOST_MAKE_ICON}")
  message(FATAL_ERROR "VASK_HOST_MAKE_ICON must name make-icon of a build for this machine; scripts/windows sets it")
endif()

# raylib's exported interface names none of the Windows libraries it needs.
set_property(TARGET raylib APPEND PROPERTY INTERFACE_LINK_LIBRARIES gdi32 winmm)

set(vask_windows_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
add_custom_command(
  OUTPUT ${vask_windows_dir}/vask-game.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${vask_windows_dir}
  COMMAND ${VASK_HOST_MAKE_ICON} ${PROJECT_SOURCE_DIR}/assets/tiles.png ${vask_windows_dir}/vask-game.ico
    ${VASK_WINDOWS_ICON_SIZES}
  DEPENDS ${VASK_HOST_MAKE_ICON} assets/tiles.png
  COMMENT "Making the Windows icon from the tile sheet"
  VERBATIM
)
# The .exe's resources: the icon, the application manifest and the version
# (platform/windows/vask-game.rc.in says what each is for).
configure_file(platform/windows/vask-game.rc.in ${vask_windows_dir}/vask-game.rc @ONLY)
set_source_files_properties(${vask_windows_dir}/vask-game.rc PROPERTIES OBJECT_DEPENDS
  "${vask_windows_dir}/vask-game.ico;${PROJECT_SOURCE_DIR}/platform/windows/vask-game.manifest")

# A program for Windows as players start it: GUI subsystem (no console window),
# the C++ and GCC run-time libraries linked in, and no link time stamp, so two
# builds of the same sources are the same bytes.
function(vask_windows_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_link_options(${target} PRIVATE -static -Wl,--no-insert-timestamp $<$<CONFIG:Release>:-s>)
endfunction()

enable_language(RC)
target_sources(vask-game PRIVATE ${vask_windows_dir}/vask-game.rc)
vask_windows_program(vask-game)

# The bare raylib program the benchmark compares the game with, built the same way.
add_executable(vask-bare-game bench/bare_game.cpp)
target_include_directories(vask-bare-game PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vask-bare-game PRIVATE raylib vask_warnings)
vask_windows_program(vask-bare-game)

# For the Wine tests: prints what a window of the game, such as its message box, says.
add_executable(vask-window-text tests/wine/window_text.cpp)
target_link_libraries(vask-window-text PRIVATE vask_warnings)
target_link_options(vask-window-text PRIVATE -static)

# For the Wine tests: creates capture files with the game's own code.
add_executable(vask-new-file tests/wine/new_file_check.cpp)
target_link_libraries(vask-new-file PRIVATE vask_core vask_warnings)
target_link_options(vask-new-file PRIVATE -static)
