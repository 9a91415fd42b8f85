# Whether the raylib found (the imported target raylib) handles the capture
# keys itself. raylib compiles its F12 screenshot in only when it is built
# with SUPPORT_SCREEN_CAPTURE, and raylib 5's Left Control + F12 recording
# only with SUPPORT_GIF_RECORDING; that code names the files it writes,
# "screenshot%03i.png" and "screenrec%03i.gif". The options are set in
# raylib's config.h or by -D flags of its build, and neither is installed, so
# the library itself is read for those names: it shows what was compiled,
# whoever built it, where a stamp beside it could only repeat what a script
# asked for.

# Sets RESULT to the library files of the target raylib that carry raylib's
# own capture code (empty when none does). Stops the configure when the
# target names no library file that could be read.
function(vask_raylib_capture_files result)
  set(files)
  get_target_property(type raylib TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(configurations raylib IMPORTED_CONFIGURATIONS)
    set(properties IMPORTED_LOCATION)
    foreach(configuration IN LISTS configurations)
      list(APPEND properties IMPORTED_LOCATION_${configuration})
    endforeach()
    foreach(property IN LISTS properties)
      get_target_property(file raylib ${property})
      if(file AND EXISTS "${file}")
        list(APPEND files "${file}")
      endif()
    endforeach()
  endif()
  if(NOT files)
    message(FATAL_ERROR "cannot tell whether this raylib (${raylib_DIR}) handles F12 itself: its target "
                        "names no library file to read. Configure with -DVASK_CAPTURE=off to leave the "
                        "capture keys to raylib.")
  endif()
  list(REMOVE_DUPLICATES files)
  set(capturing)
  foreach(file IN LISTS files)
    # A rebuilt raylib is read again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    file(STRINGS "${file}" names REGEX "screenshot%03i\\.png|screenrec%03i\\.gif" LIMIT_COUNT 1)
    if(names)
      list(APPEND capturing "${file}")
    endif()
  endforeach()
  set(${result} "${capturing}" PARENT_SCOPE)
endfunction()
