# The capture keys (F12 screenshot, Left Control + F12 GIF recording).
# The raylib that the scripts build has its own capture off and says so in a
# stamp in its prefix; the game then handles the keys. Any other raylib keeps
# its own keys, and the game's are left out, so that no key is handled twice.
#   full   screenshots and GIF recording (needs giflib)
#   off    the game leaves the keys alone
#   auto   full with the scripts' raylib, off with any other
set(VASK_CAPTURE auto CACHE STRING "The game's own capture keys: auto, full or off")
set_property(CACHE VASK_CAPTURE PROPERTY STRINGS auto full off)

cmake_path(GET raylib_DIR PARENT_PATH vask_raylib_prefix) # lib/cmake
cmake_path(GET vask_raylib_prefix PARENT_PATH vask_raylib_prefix) # lib
cmake_path(GET vask_raylib_prefix PARENT_PATH vask_raylib_prefix)
set(vask_raylib_stamp ${vask_raylib_prefix}/vask-build-options)
set(vask_raylib_capture_off FALSE)
if(EXISTS ${vask_raylib_stamp})
  # A rebuilt raylib configures the game anew.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vask_raylib_stamp})
  file(READ ${vask_raylib_stamp} vask_raylib_options)
  if(vask_raylib_options MATCHES "SUPPORT_SCREEN_CAPTURE=0")
    set(vask_raylib_capture_off TRUE)
  endif()
endif()

if(VASK_CAPTURE STREQUAL "auto")
  if(vask_raylib_capture_off)
    set(VASK_CAPTURE_MODE full)
  else()
    set(VASK_CAPTURE_MODE off)
  endif()
elseif(VASK_CAPTURE MATCHES "^(full|off)$")
  set(VASK_CAPTURE_MODE ${VASK_CAPTURE})
else()
  message(FATAL_ERROR "VASK_CAPTURE is '${VASK_CAPTURE}'; it takes auto, full or off")
endif()
if(NOT VASK_CAPTURE_MODE STREQUAL "off" AND NOT vask_raylib_capture_off)
  message(WARNING "this raylib (${raylib_DIR}) may handle F12 itself; with VASK_CAPTURE=${VASK_CAPTURE_MODE} "
                  "the key can be handled twice")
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
  # The recording's encoder runs on a thread of its own.
  find_package(Threads REQUIRED)
  set(VASK_CAPTURE_SOURCES options/own_capture/capture_keys.cpp options/own_capture/recording_worker.cpp
    options/own_capture/recording_worker.h options/giflib/gif_encoder.cpp)
  set(VASK_CAPTURE_LIBRARIES GIF::GIF Threads::Threads)
else()
  set(VASK_CAPTURE_SOURCES options/no_capture/capture_keys.cpp options/no_gif/gif_encoder.cpp)
endif()
message(STATUS "The game's capture keys: ${VASK_CAPTURE_MODE}")
