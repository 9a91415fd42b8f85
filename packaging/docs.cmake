# Makes the installed game's documents in OUTPUT_DIR:
# - changelog.gz, CHANGELOG.md in Debian's changelog format;
# - vask-game.6.gz, the manual page;
# - vask-game.metainfo.xml, what software centres show, with a release for
#   each section of the changelog;
# - copyright, in Debian's machine-readable format, when RAYLIB_TARBALL and
#   GLFW_TARBALL are given: both libraries are linked into the binary
#   statically, with the single-file libraries raylib bundles, so their
#   licence texts, taken from their source tarballs (the bundled ones through
#   packaging/licence-texts), go with it.
# Compressed with gzip -9n, so that the files hold no time stamps.
# Run with cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DPROJECT_VERSION=...
#   -DPACKAGE_VERSION=... -DMAINTAINER=... -DGZIP=... [-DRAYLIB_TARBALL=...
#   -DGLFW_TARBALL=...] -P docs.cmake.

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(gzip_file input output)
  execute_process(COMMAND ${GZIP} -9n -c ${input} OUTPUT_FILE ${output} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("gzip of ${input} failed")
  endif()
endfunction()

# The day of the week of a date, as in RFC 2822 dates ("Wed").
function(weekday year month day output_var)
  # Sakamoto's method; 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR number "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${number} name)
  set(${output_var} ${name} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${OUTPUT_DIR})

# The changelog. Each "## VERSION - YYYY-MM-DD" section becomes one entry, its
# "- " items become "* " items and their continuation lines follow them.
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md lines ENCODING UTF-8)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(changelog "")
set(VASK_RELEASES "")
set(entry_open FALSE)
set(trailer "")
set(manual_date "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    set(version ${CMAKE_MATCH_1})
    string(APPEND VASK_RELEASES
      "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}\"/>\n")
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    if(version STREQUAL PROJECT_VERSION)
      set(manual_date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
      # A marked build (such as +dirty) says so in its own entry.
      set(version ${PACKAGE_VERSION})
    endif()
    if(entry_open)
      string(APPEND changelog "${trailer}\n")
    endif()
    weekday(${year} ${month} ${day} name)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    string(APPEND changelog "vask-game (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${name}, ${day} ${month_name} ${year} 00:00:00 +0000\n")
    set(entry_open TRUE)
  elseif(line MATCHES "^## ")
    fail("CHANGELOG.md: a section heading that is not \"## VERSION - YYYY-MM-DD\": ${line}")
  elseif(entry_open AND line MATCHES "^- (.*)")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(entry_open AND line MATCHES "^  +(.*)")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  elseif(entry_open AND NOT line STREQUAL "")
    fail("CHANGELOG.md: a line in a section that is neither a \"- \" item nor its continuation: ${line}")
  endif()
endforeach()
if(NOT entry_open)
  fail("CHANGELOG.md has no \"## VERSION - YYYY-MM-DD\" section")
endif()
if(manual_date STREQUAL "")
  fail("CHANGELOG.md has no section for version ${PROJECT_VERSION}")
endif()
string(APPEND changelog "${trailer}")
file(WRITE ${OUTPUT_DIR}/changelog "${changelog}")
gzip_file(${OUTPUT_DIR}/changelog ${OUTPUT_DIR}/changelog.gz)

# The manual page, dated by its version's section of the changelog.
set(VASK_MANUAL_DATE ${manual_date})
configure_file(${SOURCE_DIR}/packaging/vask-game.6.in ${OUTPUT_DIR}/vask-game.6 @ONLY)
gzip_file(${OUTPUT_DIR}/vask-game.6 ${OUTPUT_DIR}/vask-game.6.gz)

# The AppStream metainfo, with the changelog's versions as its releases.
configure_file(${SOURCE_DIR}/packaging/vask-game.metainfo.xml.in ${OUTPUT_DIR}/vask-game.metainfo.xml @ONLY)

if(NOT RAYLIB_TARBALL OR NOT GLFW_TARBALL)
  return()
endif()

# A licence file as a copyright paragraph: its "Copyright (c) " lines become
# the Copyright field, the rest its License text, with blank lines as " .".
function(licence_paragraph file files_pattern comment output_var)
  file(STRINGS ${file} text_lines ENCODING UTF-8)
  set(holders "")
  set(body "")
  foreach(text_line IN LISTS text_lines)
    string(REGEX REPLACE "[ \t]+$" "" text_line "${text_line}")
    if(text_line MATCHES "^Copyright \\(c\\) (.*)")
      list(APPEND holders "${CMAKE_MATCH_1}")
    elseif(text_line STREQUAL "")
      if(NOT body STREQUAL "")
        string(APPEND body " .\n")
      endif()
    else()
      string(APPEND body " ${text_line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "( \\.\n)+$" "" body "${body}")
  if(holders STREQUAL "" OR body STREQUAL "")
    fail("${file}: no copyright line or no licence text")
  endif()
  list(JOIN holders "\n           " holders)
  set(${output_var}
    "Files: ${files_pattern}\nCopyright: ${holders}\nLicense: Zlib\n${body}Comment: ${comment}\n" PARENT_SCOPE)
endfunction()

# The licence file at the top of a source tarball.
function(extract_licence tarball name work output_var)
  file(REMOVE_RECURSE ${work})
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${work} PATTERNS "*/${name}")
  file(GLOB found ${work}/*/${name})
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    fail("${tarball} holds no ${name} at its top")
  endif()
  set(${output_var} ${found} PARENT_SCOPE)
endfunction()

extract_licence(${RAYLIB_TARBALL} LICENSE ${OUTPUT_DIR}/raylib-licence raylib_licence)
extract_licence(${GLFW_TARBALL} LICENSE.md ${OUTPUT_DIR}/glfw-licence glfw_licence)
get_filename_component(raylib_tarball_name ${RAYLIB_TARBALL} NAME)
get_filename_component(glfw_tarball_name ${GLFW_TARBALL} NAME)
licence_paragraph(${SOURCE_DIR}/LICENSE "*" "The game itself." game)
licence_paragraph(${raylib_licence} "raylib/*"
  "raylib, linked into the game's binary; the text is its LICENSE from ${raylib_tarball_name}." raylib)
licence_paragraph(${glfw_licence} "glfw/*"
  "GLFW, linked into the game's binary; the text is its LICENSE.md from ${glfw_tarball_name}." glfw)
# The libraries bundled with raylib whose code the binary carries, as the
# linker's map shows (scripts/check-release checks it).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env VASK_RAYLIB_TARBALL=${RAYLIB_TARBALL}
    ${SOURCE_DIR}/packaging/licence-texts paragraphs stb sdefl-sinfl qoi glad
  OUTPUT_VARIABLE bundled RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("packaging/licence-texts could not read the licences of raylib's bundled libraries")
endif()
file(WRITE ${OUTPUT_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: vask-game\n"
  "Upstream-Contact: ${MAINTAINER}\n"
  "\n${game}\n${raylib}\n${glfw}${bundled}")
file(REMOVE_RECURSE ${OUTPUT_DIR}/raylib-licence ${OUTPUT_DIR}/glfw-licence)
