# Style and static analysis as tests: the format check covers every C++ file
# that a target of the build lists; clang-tidy and cppcheck look at the game's
# own code; the documents' check finds paths in README.md and docs/ that do not
# exist.

# Appends to `out` the .cpp and .h files of every target defined in `dir` and
# the folders below it.
function(vask_collect_sources dir out)
  set(files ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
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
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vask_collect_sources(${subdir} files)
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

set(vask_all_sources)
vask_collect_sources(${PROJECT_SOURCE_DIR} vask_all_sources)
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
