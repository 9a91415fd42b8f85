# The capture keys (F12 screenshot, Left Control + F12 GIF recording). Every
# build says whose they are (CMakePresets.json); nothing is guessed from the
# raylib that is found:
#   full   the game's own screenshots and GIF recording (needs giflib): the
#          desktop and Windows builds
#   off    the game leaves the keys alone: the web build, whose page never
#          sees F12 (browsers keep it for their developer tools)
# With full, a raylib that handles the keys itself is refused: both would act
# on F12, and raylib's screenshot overwrites screenshot000.png on every run.
include(${CMAKE_CURRENT_LIST_DIR}/raylib_capture.cmake)

set(VASK_CAPTURE full CACHE STRING "The game's own capture keys: full or off")
set_property(CACHE VASK_CAPTURE PROPERTY STRINGS full off)
if(NOT VASK_CAPTURE MATCHES "^(full|off)$")
  message(FATAL_ERROR "VASK_CAPTURE is '${VASK_CAPTURE}'; it takes full or off")
endif()
set(VASK_CAPTURE_MODE ${VASK_CAPTURE})

if(VASK_CAPTURE_MODE STREQUAL "full")
  if(EMSCRIPTEN)
    message(FATAL_ERROR "the web build leaves the capture keys alone: configure it with -DVASK_CAPTURE=off "
                        "(the preset web does)")
  endif()
  vask_raylib_capture_files(vask_raylib_capturing)
  if(vask_raylib_capturing)
    message(FATAL_ERROR "this raylib (${vask_raylib_capturing}) handles F12 itself: it was built with "
                        "SUPPORT_SCREEN_CAPTURE (or raylib 5's SUPPORT_GIF_RECORDING) on, and its capture "
                        "keys would fight the game's. Use a raylib built with -DSUPPORT_SCREEN_CAPTURE=0 "
                        "-DSUPPORT_GIF_RECORDING=0 (the scripts build one into .deps/), or configure with "
                        "-DVASK_CAPTURE=off to leave the keys to raylib.")
  endif()
endif()

# Each mode links one variant of the capture keys and one of the GIF encoder,
# from the folders of options/. Builds without the game's keys never start a
# recording, and link the encoder that only refuses.
set(VASK_CAPTURE_LIBRARIES)
if(VASK_CAPTURE_MODE STREQUAL "full")
  find_package(GIF 5)
  if(NOT GIF_FOUND)
    message(FATAL_ERROR "GIF recording needs giflib 5 (Debian package libgif-dev; for Windows, "
                        "scripts/windows cross-builds it); or configure with -DVASK_CAPTURE=off")
  endif()
  # The recording's encoder and the screenshots' PNG writer run on threads of
  # their own, which each platform starts in its way (game/worker_thread.h).
  find_package(Threads REQUIRED)
  set(VASK_CAPTURE_SOURCES options/own_capture/capture_keys.cpp options/own_capture/recording_worker.cpp
    options/own_capture/recording_worker.h options/own_capture/screenshot_queue.cpp
    options/own_capture/screenshot_queue.h options/own_capture/screenshot_worker.cpp
    options/own_capture/screenshot_worker.h options/giflib/gif_encoder.cpp)
  # (Linux links its own with the close signals, in every build.)
  if(WIN32)
    list(APPEND VASK_CAPTURE_SOURCES platform/windows/worker_thread.cpp)
  endif()
  set(VASK_CAPTURE_LIBRARIES GIF::GIF Threads::Threads)
else()
  set(VASK_CAPTURE_SOURCES options/no_capture/capture_keys.cpp options/no_gif/gif_encoder.cpp)
endif()
message(STATUS "The game's capture keys: ${VASK_CAPTURE_MODE}")
