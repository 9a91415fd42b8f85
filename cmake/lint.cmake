# Style and static analysis as tests: the format check covers every C++ file
# that a target of the build lists; clang-tidy and cppcheck look at the game's
# own code; the documents' check finds paths in README.md and docs/ that do not
# exist.

include(cmake/targets.cmake)

# Appends to `out` the .cpp and .h files of every target defined in `dir` and
# the folders below it.
function(vask_collect_sources dir out)
  set(files ${${out}})
  set(targets)
  vask_collect_targets(${dir} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(cpp|h)$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
        list(APPEND files ${source})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(vask_all_sources)
vask_collect_sources(${PROJECT_SOURCE_DIR} vask_all_sources)
# The sanitizer build's own files, which this build does not compile.
list(APPEND vask_all_sources ${PROJECT_SOURCE_DIR}/options/sanitize/sanitizer_options.cpp
  ${PROJECT_SOURCE_DIR}/tests/sanitize/leak_check_at_exit.cpp ${PROJECT_SOURCE_DIR}/tests/sanitize/thread_storage.cpp)
get_target_property(vask_game_sources vask_core SOURCES)
list(APPEND vask_game_sources game/main.cpp)
list(FILTER vask_game_sources INCLUDE REGEX "\\.cpp$")
list(TRANSFORM vask_game_sources PREPEND ${PROJECT_SOURCE_DIR}/)

find_program(VASK_CLANG_FORMAT clang-format REQUIRED)
find_program(VASK_CLANG_TIDY clang-tidy REQUIRED)
find_program(VASK_CPPCHECK cppcheck REQUIRED)

add_test(NAME format COMMAND ${VASK_CLANG_FORMAT} --dry-run --Werror ${vask_all_sources})
add_test(NAME clang-tidy COMMAND ${VASK_CLANG_TIDY} -p ${PROJECT_BINARY_DIR} --quiet ${vask_game_sources})
add_test(NAME cppcheck COMMAND ${VASK_CPPCHECK} --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++
  --enable=warning,style,performance,portability --suppress=missingIncludeSystem -I ${PROJECT_SOURCE_DIR}
  ${vask_game_sources})

find_program(VASK_PYTHON python3 REQUIRED)
add_test(NAME doc-paths COMMAND ${VASK_PYTHON} ${PROJECT_SOURCE_DIR}/tests/doc_paths.py ${PROJECT_SOURCE_DIR})
