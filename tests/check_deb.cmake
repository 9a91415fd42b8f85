# Builds the Debian package into a scratch folder and checks what it holds: the
# launcher, the binary, the tile sheet, the desktop entry, the icon, the
# AppStream metainfo, the dependencies, and that the unpacked launcher runs the
# game.
# Run with cmake -DCPACK=... -DCPACK_CONFIG=... -DSCRATCH=... -DSOURCE_DIR=... -DVERSION=... -DEXACT=ON|OFF -P.

foreach(tool IN ITEMS dpkg dpkg-deb dpkg-shlibdeps file)
  find_program(vask_${tool} ${tool})
  if(NOT vask_${tool})
    # Matched by the test's SKIP_REGULAR_EXPRESSION.
    message("package check skipped: ${tool} is missing (Debian packages dpkg-dev and file)")
    return()
  endif()
endforeach()

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(run output_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    fail("${command} failed (${status}):\n${out}")
  endif()
  set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
run(ignored ${CPACK} -G DEB --config ${CPACK_CONFIG} -B ${SCRATCH})

run(arch ${vask_dpkg} --print-architecture)
string(STRIP "${arch}" arch)
set(deb ${SCRATCH}/vask-game_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
  fail("cpack made no ${deb}")
endif()

# Each line: mode, owner, size, date, time, path.
run(contents ${vask_dpkg-deb} --contents ${deb})
foreach(entry IN ITEMS
    "-rwxr-xr-x [^\n]* \\./usr/bin/vask-game\n"
    "-rwxr-xr-x [^\n]* \\./usr/libexec/vask-game/vask-game\n"
    "-rw-r--r-- [^\n]* \\./usr/share/vask-game/assets/tiles\\.png\n"
    "-rw-r--r-- [^\n]* \\./usr/share/applications/vask-game\\.desktop\n"
    "-rw-r--r-- [^\n]* \\./usr/share/icons/hicolor/64x64/apps/vask-game\\.png\n"
    "-rw-r--r-- [^\n]* \\./usr/share/metainfo/vask-game\\.metainfo\\.xml\n")
  if(NOT contents MATCHES "${entry}")
    fail("the package lacks ${entry}; it holds:\n${contents}")
  endif()
endforeach()

run(package ${vask_dpkg-deb} --field ${deb} Package)
string(STRIP "${package}" package)
if(NOT package STREQUAL "vask-game")
  fail("package name is '${package}'")
endif()
run(maintainer ${vask_dpkg-deb} --field ${deb} Maintainer)
if(NOT maintainer MATCHES "Vask game developers")
  fail("maintainer is '${maintainer}'")
endif()
# Each package of packaging/runtime-packages.txt in its field, whether
# dpkg-shlibdeps found it or the package names it. With EXACT on, nothing
# else is there either; off in the sanitizer build, whose binary also links
# the sanitizers' run-time libraries.
include(${SOURCE_DIR}/packaging/runtime_packages.cmake)
foreach(field IN ITEMS Depends Recommends)
  run(${field} ${vask_dpkg-deb} --field ${deb} ${field})
  string(STRIP "${${field}}" listed)
  string(REGEX REPLACE " *\\([^)]*\\)" "" listed "${listed}")
  string(REPLACE ", " ";" listed "${listed}")
  vask_runtime_packages(${SOURCE_DIR}/packaging/runtime-packages.txt ${field} "found|named" wanted)
  if(NOT wanted)
    fail("packaging/runtime-packages.txt lists no package for ${field}")
  endif()
  foreach(name IN LISTS wanted)
    list(FIND listed ${name} index)
    if(index EQUAL -1)
      fail("${field} lacks ${name} of packaging/runtime-packages.txt: ${${field}}")
    endif()
  endforeach()
  if(EXACT)
    list(REMOVE_ITEM listed ${wanted})
    if(listed)
      list(JOIN listed ", " extra)
      fail("${field} also names ${extra}, which packaging/runtime-packages.txt lacks: ${${field}}")
    endif()
  endif()
endforeach()

set(root ${SCRATCH}/root)
run(ignored ${vask_dpkg-deb} -x ${deb} ${root})
file(SHA256 ${root}/usr/share/vask-game/assets/tiles.png packaged_sheet)
file(SHA256 ${SOURCE_DIR}/assets/tiles.png source_sheet)
if(NOT packaged_sheet STREQUAL source_sheet)
  fail("the packaged tile sheet differs from assets/tiles.png")
endif()
# The desktop's icon at each size the build makes (ICON_SIZES, comma-separated).
string(REPLACE "," ";" icon_sizes "${ICON_SIZES}")
if(NOT icon_sizes)
  fail("no ICON_SIZES given")
endif()
foreach(size IN LISTS icon_sizes)
  set(icon ${root}/usr/share/icons/hicolor/${size}x${size}/apps/vask-game.png)
  if(NOT EXISTS ${icon})
    fail("the package lacks the ${size} pixel icon ${icon}")
  endif()
  run(icon_type ${vask_file} -b ${icon})
  if(NOT icon_type MATCHES "^PNG image data, ${size} x ${size}")
    fail("the ${size} pixel icon is not a ${size} x ${size} PNG: ${icon_type}")
  endif()
endforeach()
# The desktop entry's format, where the validator (desktop-file-utils) is installed.
find_program(vask_desktop_file_validate desktop-file-validate)
if(vask_desktop_file_validate)
  run(ignored ${vask_desktop_file_validate} ${root}/usr/share/applications/vask-game.desktop)
endif()

# One id names the game to the desktop: the desktop entry's file name, its
# icon and the window class it names (which the game's window has), the icon's
# file name, and the metainfo's id and the desktop entry it launches.
set(vask_id vask-game)
file(STRINGS ${root}/usr/share/applications/${vask_id}.desktop entry_lines REGEX "^(Icon|StartupWMClass)=")
foreach(key IN ITEMS Icon StartupWMClass)
  list(FIND entry_lines "${key}=${vask_id}" at)
  if(at EQUAL -1)
    fail("the desktop entry does not say ${key}=${vask_id}: ${entry_lines}")
  endif()
endforeach()
if(NOT EXISTS ${root}/usr/share/icons/hicolor/64x64/apps/${vask_id}.png)
  fail("no icon named ${vask_id}.png")
endif()
file(READ ${root}/usr/share/metainfo/${vask_id}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<id>${vask_id}</id>")
  fail("the metainfo's id is not ${vask_id}")
endif()
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">${vask_id}\\.desktop</launchable>")
  fail("the metainfo does not launch ${vask_id}.desktop")
endif()
# Its releases are the changelog's sections, newest first, this version's at the top.
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md headings REGEX "^## ")
set(wanted_releases "")
foreach(heading IN LISTS headings)
  if(heading MATCHES "^## ([^ ]+) - ([0-9-]+)$")
    string(APPEND wanted_releases "<release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\"/>")
  endif()
endforeach()
string(REGEX MATCH "<releases>.*</releases>" releases "${metainfo}")
string(REGEX REPLACE "[ \n]*<" "<" releases "${releases}")
string(REGEX REPLACE ">[ \n]*" ">" releases "${releases}")
if(NOT releases STREQUAL "<releases>${wanted_releases}</releases>")
  fail("the metainfo's releases are not the changelog's sections:\n${releases}\nrather than\n${wanted_releases}")
endif()
if(NOT wanted_releases MATCHES "^<release version=\"${VERSION}\"")
  fail("CHANGELOG.md's newest section is not ${VERSION}'s")
endif()
# appstreamcli, where installed (Debian package appstream), reads the
# metainfo with the desktop entry and icon beside it as a software centre
# does, and finds no error (the warnings it gives are explained in
# docs/releasing.md and judged by scripts/check-release).
find_program(vask_appstreamcli appstreamcli)
if(vask_appstreamcli)
  execute_process(COMMAND ${vask_appstreamcli} validate-tree --no-net ${root} OUTPUT_VARIABLE report
    ERROR_VARIABLE report)
  if(report MATCHES "(^|\n) *E: ")
    fail("appstreamcli finds errors in the package:\n${report}")
  endif()
endif()

# Unpacked anywhere, the launcher runs the packaged binary and passes its
# failure through: without a display the game says why and exits with 1. Its
# folders go into the scratch folder, never into a pictures folder of the
# person running the check.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY XDG_DATA_HOME=${SCRATCH}/data HOME=${SCRATCH}/home
  XDG_CONFIG_HOME=${SCRATCH}/home/.config ${root}/usr/bin/vask-game
  WORKING_DIRECTORY ${SCRATCH} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 1 OR NOT out MATCHES "Vask game: could not open a window")
  fail("the unpacked launcher without a display gave status ${status}:\n${out}")
endif()
# And says the package's version, on one line.
execute_process(COMMAND ${root}/usr/bin/vask-game --version WORKING_DIRECTORY ${SCRATCH} RESULT_VARIABLE status
  OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "vask-game (Vask game) ${VERSION}\n")
  fail("the unpacked launcher's --version gave status ${status}:\n${out}")
endif()
