# The web build, shared by scripts/web, scripts/web-test, scripts/web-bench and
# scripts/check-release: emscripten, raylib for the web, the game's page and its
# zip. Sourced after common.sh, not run.

WEB_PREFIX="$DEPS_DIR/web-prefix"
# Everything of the web build is in build/web: emcc's build (the CMake preset
# "web": the game's page at its top, the test pages in tests/web/, the
# benchmark's in bench/), the page as it is shipped in page/ (only its own
# files, which scripts/web --serve serves) and the zip of that page.
WEB_BUILD_DIR="$ROOT/build/web"
WEB_DIR="$WEB_BUILD_DIR/page"
WEB_ZIP="$WEB_BUILD_DIR/vask-game-web.zip"
WEB_NODE_DIR="$ROOT/build/web-node" # the browser tests' npm packages
WEB_SERVER_NODE_DIR="$ROOT/build/web-server-node" # the npm packages of scripts/web --serve

# The files of the shipped page, in the zip's member order, from
# platform/web/files.txt of the checkout ROOT (this one by default); a name
# with {hash} stands for a file named by its content.
web_files() {
    sed -e '/^#/d' -e '/^$/d' "${1:-$ROOT}/platform/web/files.txt"
}
# The browser engines that the tests and the benchmark drive, one a line: the
# ENGINES of tests/web/drivers.js, which knows how to start each.
web_engines() {
    sed -n 's/^const ENGINES = \[\(.*\)\];$/\1/p' "$ROOT/tests/web/drivers.js" | tr -d '" ' | tr , '\n'
}
# The shipped names of the page in FOLDER, in the same order.
web_page_files() {
    node -e 'require(process.argv[1]).pageFiles(process.argv[2]).forEach((name) => console.log(name))' \
        "$ROOT/platform/web/make_page.js" "$1"
}
# The licences of the code in the page (see packaging/licence-texts), the
# game's own first: what scripts/check-release finds in the module. They go
# into the zip's licenses/ folder.
WEB_LICENCES=(vask-game raylib stb emscripten)
WEB_PACKAGES=(emscripten nodejs chromium cmake make zip)
# The browser engines that the browser tests and the benchmark drive (chromium
# is above), the X server that Firefox and WebKit need to draw WebGL, and the
# ip command with which the server test makes a network of its own.
WEB_TEST_PACKAGES=(firefox-esr webkit2gtk-driver xvfb xauth iproute2)

# Optimised links of Debian's emcc run JavaScript tools that need its acorn module.
export NODE_PATH=/usr/share/nodejs

# emscripten, node (and npm for the tests), chromium and zip.
ensure_web_packages() {
    ensure_packages "${WEB_PACKAGES[@]}"
    # NodeSource's nodejs carries its own npm, and Debian's npm package conflicts
    # with it; Debian's own nodejs needs that package.
    command -v npm >/dev/null 2>&1 || ensure_packages npm
}

# raylib's audio module is off, as on the desktop; its own capture stays as it
# is, since the page leaves the capture keys to raylib (the preset web says
# VASK_CAPTURE=off). The flags are stamped
# into the prefix, so a prefix built otherwise is rebuilt.
WEB_RAYLIB_C_FLAGS="-include $ROOT/platform/web/glfw_compat.h $RAYLIB_AUDIO_FLAGS"
WEB_RAYLIB_OPTIONS="raylib 6.0 C flags: $RAYLIB_AUDIO_FLAGS"

# Builds raylib 6.0 for the web from the same pinned tarball as the desktop build,
# into $WEB_PREFIX, in a temporary folder that is moved into place on success.
ensure_web_raylib() {
    [ -f "$WEB_PREFIX/lib/cmake/raylib/raylib-config.cmake" ] &&
        [ "$(cat "$WEB_PREFIX/vask-build-options" 2>/dev/null)" = "$WEB_RAYLIB_OPTIONS" ] && return 0
    mkdir -p "$DEPS_DIR"
    # Work folders of a run that was interrupted.
    rm -rf "$DEPS_DIR"/web-build.*
    local work log raylib_src
    work=$(mktemp -d "$DEPS_DIR/web-build.XXXXXX")
    log="$work/build.log"
    unpack_source raylib "$work/src"
    raylib_src=$source_dir
    say "building raylib 6.0 for the web into .deps/web-prefix (log: .deps/web-build.log on failure)"
    # raylib's web platform calls two GLFW functions that emscripten's GLFW
    # lacks; platform/web/glfw_compat.h declares them (see there).
    if ! {
        emcmake cmake -S "$raylib_src" -B "$work/raylib-build" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$work/prefix" -DPLATFORM=Web -DBUILD_EXAMPLES=OFF \
            -DCMAKE_C_FLAGS="$WEB_RAYLIB_C_FLAGS" &&
            cmake --build "$work/raylib-build" -j "$(jobs_count)" &&
            cmake --install "$work/raylib-build"
    } >"$log" 2>&1; then
        cp "$log" "$DEPS_DIR/web-build.log"
        rm -rf "$work"
        die "building raylib for the web failed; see .deps/web-build.log"
    fi
    echo "$WEB_RAYLIB_OPTIONS" >"$work/prefix/vask-build-options"
    rm -rf "$WEB_PREFIX"
    mv "$work/prefix" "$WEB_PREFIX"
    rm -rf "$work"
}

# Writes the zip of the page: fixed member order, modes and times (from
# SOURCE_DATE_EPOCH when it is set), no extra fields, so that the same files
# always give the same bytes. It is written beside TO and then moved into
# place, so that a run that fails half-way leaves the old zip whole.
write_web_zip() {
    local from=$1 to=$2 stage
    stage=$(mktemp -d)
    local epoch=${SOURCE_DATE_EPOCH:-946684800} file # 2000-01-01 00:00 UTC when unset
    local members
    mapfile -t members < <(web_page_files "$from")
    for file in "${members[@]}"; do
        install -D -m 644 "$from/$file" "$stage/$file"
    done
    "$ROOT/packaging/licence-texts" folder "$stage/licenses" "${WEB_LICENCES[@]}" ||
        { rm -rf "$stage"; die "could not gather the licence texts"; }
    for file in "${WEB_LICENCES[@]}"; do members+=("licenses/$file.txt"); done
    for file in "${members[@]}"; do
        chmod 644 "$stage/$file"
        touch -d "@$epoch" "$stage/$file"
    done
    touch -d "@$epoch" "$stage/licenses"
    # zip adds to an archive that is there: the one of a run that was interrupted goes first.
    rm -f "$to.tmp"
    (cd "$stage" && TZ=UTC zip -X -D -q -9 "$to.tmp" "${members[@]}") ||
        { rm -rf "$stage" "$to.tmp"; die "writing $to failed"; }
    mv "$to.tmp" "$to"
    rm -rf "$stage"
}

# Builds the game's page and the test pages with emcc, then has make_page.js
# write the shipped page into $WEB_DIR (assembled aside, then moved into
# place) and its zip into $WEB_ZIP.
build_web() {
    ensure_web_packages
    ensure_web_raylib
    build_project web
    # Editors want the desktop build's compile commands, which use the host compiler.
    [ "$(readlink "$ROOT/compile_commands.json" 2>/dev/null)" != build/web/compile_commands.json ] ||
        rm -f "$ROOT/compile_commands.json"
    local next="$WEB_DIR.next"
    rm -rf "$next"
    node "$ROOT/platform/web/make_page.js" "$WEB_BUILD_DIR" "$next" || die "writing the shipped page failed"
    write_web_zip "$next" "$WEB_ZIP"
    rm -rf "$WEB_DIR"
    mv "$next" "$WEB_DIR"
}

# Installs the npm packages of SOURCE's lock file (package.json,
# package-lock.json and .npmrc in SOURCE) into DIR, unless the same lock file
# was installed there already.
ensure_node_modules() {
    local source=$1 dir=$2
    if [ -f "$dir/installed.lock.json" ] && cmp -s "$source/package-lock.json" "$dir/installed.lock.json"; then
        return 0
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$source/package.json" "$source/package-lock.json" "$source/.npmrc" "$dir/"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) >"$dir/npm.log" 2>&1 ||
        { cat "$dir/npm.log" >&2; die "npm ci of the packages of ${source#"$ROOT"/} failed"; }
    cp "$source/package-lock.json" "$dir/installed.lock.json"
}

# The browser tests' packages, into $WEB_NODE_DIR.
ensure_web_node_modules() {
    ensure_node_modules "$ROOT/tests/web" "$WEB_NODE_DIR"
}

# The packages of scripts/web --serve, into $WEB_SERVER_NODE_DIR.
ensure_web_server_modules() {
    ensure_node_modules "$ROOT/platform/web" "$WEB_SERVER_NODE_DIR"
}
