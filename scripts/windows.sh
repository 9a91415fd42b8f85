# The Windows build: raylib, GLFW and giflib cross-built into .deps/windows-prefix, the
# game cross-built into build/windows, the zip, and a Wine prefix to run it in.
# Shared by scripts/windows and scripts/bench. Sourced after common.sh, not run.

WINDOWS_PREFIX="$DEPS_DIR/windows-prefix"
WINDOWS_BUILD="$ROOT/build/windows"
WINDOWS_ZIP="$WINDOWS_BUILD/vask-game-windows-x64.zip"
WINDOWS_TOOLCHAIN="$ROOT/platform/windows/mingw-w64-x86_64.cmake"
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 zip)
WINE_PACKAGES=(wine wine64 unzip)
WINDOWS_CC=x86_64-w64-mingw32-gcc-posix
WINDOWS_AR=x86_64-w64-mingw32-ar
GIFLIB_STAMP="$WINDOWS_PREFIX/vask-giflib"
GIFLIB_OPTIONS="giflib 5.2.1: libgif.a, CC=$WINDOWS_CC"
# The licences of the code linked into the .exe (see packaging/licence-texts),
# the game's own first: what scripts/check-release finds in the linker's map.
WINDOWS_LICENCES=(vask-game raylib GLFW stb sdefl-sinfl qoi glad giflib winpthreads mingw-w64-runtime gcc-runtime)
# Member times of the zip when SOURCE_DATE_EPOCH is not set: 2000-01-01 00:00 UTC.
ZIP_DEFAULT_EPOCH=946684800

# Cross-builds GLFW and raylib for Windows from the same pinned tarballs and
# with the same options as the desktop build (raylib's own capture off: the
# game takes the screenshots), unless they are there.
ensure_windows_raylib() {
    [ -f "$WINDOWS_PREFIX/lib/cmake/raylib/raylib-config.cmake" ] &&
        [ "$(cat "$WINDOWS_PREFIX/vask-build-options" 2>/dev/null)" = "$RAYLIB_OPTIONS" ] && return 0
    build_raylib_into "$WINDOWS_PREFIX" windows-build.log "$RAYLIB_C_FLAGS" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN"
}

# Cross-builds giflib's static library for the recordings from its pinned
# tarball into the same prefix (after raylib, whose rebuild replaces the
# prefix), unless it is there. Only the library is built: its tools and
# documents are of no use to the game.
ensure_windows_giflib() {
    [ -f "$WINDOWS_PREFIX/lib/libgif.a" ] && [ -f "$WINDOWS_PREFIX/include/gif_lib.h" ] &&
        [ "$(cat "$GIFLIB_STAMP" 2>/dev/null)" = "$GIFLIB_OPTIONS" ] && return 0
    rm -rf "$DEPS_DIR"/giflib-build.*
    local work
    work=$(mktemp -d "$DEPS_DIR/giflib-build.XXXXXX")
    unpack_source giflib "$work/src"
    say "building giflib 5.2.1 into .deps/windows-prefix (log: .deps/giflib-build.log on failure)"
    if ! make -C "$source_dir" libgif.a CC="$WINDOWS_CC" AR="$WINDOWS_AR" >"$work/build.log" 2>&1; then
        cp "$work/build.log" "$DEPS_DIR/giflib-build.log"
        rm -rf "$work"
        die "building giflib for Windows failed; see .deps/giflib-build.log"
    fi
    mkdir -p "$WINDOWS_PREFIX/lib" "$WINDOWS_PREFIX/include"
    cp "$source_dir/libgif.a" "$WINDOWS_PREFIX/lib/"
    cp "$source_dir/gif_lib.h" "$WINDOWS_PREFIX/include/"
    echo "$GIFLIB_OPTIONS" >"$GIFLIB_STAMP"
    rm -rf "$work"
}

# The game and the bare raylib program as .exe files in build/windows. The icon
# is made by make-icon of the desktop release build.
build_windows() {
    ensure_raylib
    build_project release
    ensure_windows_raylib
    ensure_windows_giflib
    build_project windows
}

# Writes $WINDOWS_ZIP: the game, its sheet, README.txt and the licences of the
# code linked in. The same inputs give the same bytes: fixed member order,
# times and permissions, and no extra attributes.
make_windows_zip() {
    local stage epoch
    stage=$(mktemp -d "$WINDOWS_BUILD/zip.XXXXXX")
    mkdir -p "$stage/assets" "$stage/licenses"
    cp "$WINDOWS_BUILD/vask-game.exe" "$stage/"
    cp "$ROOT/assets/tiles.png" "$stage/assets/"
    # Windows line ends, for any text editor there.
    sed 's/$/\r/' "$ROOT/packaging/windows/README.txt" >"$stage/README.txt"
    "$ROOT/packaging/licence-texts" folder "$stage/licenses" "${WINDOWS_LICENCES[@]}" ||
        { rm -rf "$stage"; die "could not gather the licence texts"; }
    local piece members=()
    for piece in "${WINDOWS_LICENCES[@]}"; do
        sed -i 's/$/\r/' "$stage/licenses/$piece.txt"
        members+=("licenses/$piece.txt")
    done
    epoch=${SOURCE_DATE_EPOCH:-$ZIP_DEFAULT_EPOCH}
    # A zip stores times from 1980 on.
    [ "$epoch" -ge 315532800 ] || epoch=315532800
    chmod 755 "$stage/vask-game.exe"
    chmod 644 "$stage/assets/tiles.png" "$stage/README.txt" "$stage/licenses/"*
    find "$stage" -exec touch -h -d "@$epoch" {} +
    rm -f "$WINDOWS_ZIP.tmp"
    (cd "$stage" && TZ=UTC zip -X -D -q "$WINDOWS_ZIP.tmp" vask-game.exe assets/tiles.png README.txt "${members[@]}") ||
        { rm -rf "$stage"; die "could not write the zip"; }
    mv "$WINDOWS_ZIP.tmp" "$WINDOWS_ZIP"
    rm -rf "$stage"
}

# A fresh Wine prefix in the folder DIR (under build/), exported as WINEPREFIX,
# so that nothing touches a person's ~/.wine. Needs the X server already. Its
# wineserver stays up until stop_wine_prefix.
start_wine_prefix() {
    export WINEPREFIX=$1
    # Debian's wine notes that wine32 is missing, which 64-bit programs do not need.
    export WINEDEBUG=-all
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    say "making a Wine prefix in ${WINEPREFIX#"$ROOT/"}"
    # One wineserver for the whole run, rather than one started for every program.
    wineserver -p
    # No .NET or HTML engine: their installers would ask for a download.
    WINEDLLOVERRIDES="mscoree,mshtml=" timeout 120 wine wineboot --init >"$WINEPREFIX.log" 2>&1 ||
        { cat "$WINEPREFIX.log" >&2; die "could not make the Wine prefix"; }
    # A crash ends the program at once instead of opening the debugger's dialog.
    timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >>"$WINEPREFIX.log" 2>&1 ||
        { cat "$WINEPREFIX.log" >&2; die "could not set up the Wine prefix"; }
    # Wine takes the focus only when a window manager offers it (WM_TAKE_FOCUS);
    # there is none here, so it follows the X input focus that the tests set.
    timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /t REG_SZ /d N /f \
        >>"$WINEPREFIX.log" 2>&1 ||
        { cat "$WINEPREFIX.log" >&2; die "could not set up the Wine prefix"; }
}

stop_wine_prefix() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
}
