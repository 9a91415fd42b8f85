# Reads the one list of the game's run-time packages,
# packaging/runtime-packages.txt: the names of FIELD's packages (Depends or
# Recommends) that the list gets in one of the ways HOW (a regular expression:
# found, named, or found|named), into OUT. Included by CMakeLists.txt and by
# tests/check_deb.cmake.
function(vask_runtime_packages list_file field how out)
  file(STRINGS ${list_file} lines REGEX "^[^#]")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ${field} (${how})$")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
