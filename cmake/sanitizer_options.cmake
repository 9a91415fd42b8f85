# The sanitizer build's default options (options/sanitize/sanitizer_options.cpp)
# go into every program of the build: the game, the tools and each test. The
# runtime reads them from the program itself, so they hold however it starts.
include(cmake/targets.cmake)

function(vask_add_sanitizer_options)
  set(targets)
  vask_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/options/sanitize/sanitizer_options.cpp)
    endif()
  endforeach()
endfunction()
