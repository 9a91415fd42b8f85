# Shared by every script: system packages, the raylib dependency, the CMake
# build, and (at the end) each script's usage. Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DEPS_DIR="$ROOT/.deps"
DEPS_PREFIX="$DEPS_DIR/prefix"
DOWNLOADS_DIR="$DEPS_DIR/downloads"

# Source tarballs from Debian's archive, pinned by checksum.
GLFW_ORIG=glfw3_3.4.orig.tar.gz
GLFW_SHA256=c038d34200234d071fae9345bc455e4a8f2f544ab60150765d7704e08f3dac01
GLFW_SOURCE=glfw3/trixie
RAYLIB_ORIG=raylib_6.0+ds.orig.tar.gz
RAYLIB_SHA256=48063be6305afd417a7f44fc588b2f266354cb30c0073ba8fb503d5a0429688e
RAYLIB_SOURCE=raylib/sid
# giflib for the Windows build's recordings (Linux uses the system's libgif).
GIFLIB_ORIG=giflib_5.2.1.orig.tar.gz
GIFLIB_SHA256=31da5562f44c5f15d63340a09a4fd62b48c45620cd302f77a6d9acf0077879bd
GIFLIB_SOURCE=giflib/bookworm
# raylib's own F12 capture is off: the game handles the capture keys itself.
# Its audio module is off too: the game plays no sound, so miniaudio and the
# audio decoders are left out of every download.
# The options are stamped into the prefix, so a prefix built otherwise is rebuilt.
RAYLIB_AUDIO_FLAGS="-DSUPPORT_MODULE_RAUDIO=0"
RAYLIB_C_FLAGS="-DSUPPORT_SCREEN_CAPTURE=0 $RAYLIB_AUDIO_FLAGS"
# GLFW carries both of Linux's window systems in one binary and picks Wayland
# where WAYLAND_DISPLAY is set, X11 otherwise (its Wayland libraries are opened
# at run time, so an X11-only desktop needs none of them). The Windows build
# passes the same flags, which GLFW ignores there.
GLFW_PLATFORM_FLAGS=(-DGLFW_BUILD_WAYLAND=ON -DGLFW_BUILD_X11=ON)
RAYLIB_STAMP="$DEPS_PREFIX/vask-build-options"
RAYLIB_OPTIONS="raylib 6.0 C flags: $RAYLIB_C_FLAGS; GLFW: ${GLFW_PLATFORM_FLAGS[*]}"

BUILD_PACKAGES=(g++ cmake make pkg-config libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev
    libxext-dev libgl-dev libgif-dev libwayland-dev libxkbcommon-dev)
# weston (with libweston about 5.3 MB installed) is the Wayland compositor of the
# Wayland tests, in a window of the private Xvfb; libdecor's plugin draws the
# game's title bar there, as on a Wayland desktop. appstreamcli checks the package.
# openbox is the window manager that minimizes the game in an X server of a test's own;
# git tells the test of scripts/play that playing leaves the checkout as it was.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth libgl1-mesa-dri libxtst-dev dpkg-dev file
    desktop-file-utils clang-format clang-tidy cppcheck python3-pil appstream weston libdecor-0-plugin-1-cairo
    openbox xdg-user-dirs git)
# What scripts/check-release needs beyond those: lintian and appstreamcli judge the
# Debian package, man renders its manual page, unzip lists the ports' zips.
RELEASE_CHECK_PACKAGES=(git lintian man-db unzip appstream)

say() { printf '%s: %s\n' "$(basename "$0")" "$*" >&2; }
die() { say "$*"; exit 1; }

jobs_count() { nproc 2>/dev/null || echo 2; }

# Runs a command as root: directly, or through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        die "needs root to install packages ($*); run as root or install sudo"
    fi
}

# Installs whichever of the named Debian packages are missing.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        # The whole answer is read before grep -q, which may stop early and
        # leave dpkg-query writing into a closed pipe.
        grep -q 'install ok installed' <<<"$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    # Another apt run holding the package lock is waited for, not failed on.
    as_root apt-get -o DPkg::Lock::Timeout=600 update -qq || die "apt-get update failed"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}" \
        >/dev/null || die "could not install ${missing[*]}"
}

# The Debian mirror that this machine's own apt configuration uses.
debian_mirror() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        # deb [options] URI SUITE COMPONENTS: the URI of the first line whose suite is not a security one.
        awk '$1 == "deb" {
                 i = 2
                 if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
                 if ($(i + 1) !~ /-security/) { print $i; exit }
             }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # A deb822 stanza: take URIs of stanzas whose suites are not security ones.
        awk 'BEGIN { RS = ""; FS = "\n" }
             /Suites:/ && !/Suites:[^\n]*-security/ {
                 for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, f, /[ \t]+/); print f[2] }
             }' "$file"
    done
}

# Fetches the pinned source tarballs into $DOWNLOADS_DIR, unless they are there.
download_sources() {
    local wanted=() sources=() entry
    for entry in "$GLFW_ORIG $GLFW_SOURCE" "$RAYLIB_ORIG $RAYLIB_SOURCE" "$GIFLIB_ORIG $GIFLIB_SOURCE"; do
        [ -f "$DOWNLOADS_DIR/${entry%% *}" ] && continue
        wanted+=("${entry%% *}")
        sources+=("${entry#* }")
    done
    [ ${#wanted[@]} -eq 0 ] && return 0

    local mirror
    # sed reads all of it: head would leave the later writes to a closed pipe,
    # which pipefail turns into a failure.
    mirror=$(debian_mirror | sed -n 1p)
    [ -n "$mirror" ] || die "no Debian mirror found in /etc/apt/sources.list or /etc/apt/sources.list.d/"

    local work suite
    # scripts/release comes here first on a fresh clone, before anything made .deps/.
    mkdir -p "$DEPS_DIR"
    work=$(mktemp -d "$DEPS_DIR/apt.XXXXXX")
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/files"
    for suite in bookworm trixie sid; do
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
    done >"$work/sources.list"
    local apt_options=(-o "Dir::Etc::sourcelist=$work/sources.list" -o Dir::Etc::sourceparts=-
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)

    say "downloading ${wanted[*]} from Debian's archive"
    apt-get "${apt_options[@]}" -qq update >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; rm -rf "$work"; die "could not read Debian's source package lists"; }
    (cd "$work/files" && apt-get "${apt_options[@]}" -qq source --download-only "${sources[@]}") \
        >>"$work/log" 2>&1
    local orig
    for orig in "${wanted[@]}"; do
        if [ ! -f "$work/files/$orig" ]; then
            rm -rf "$work"
            die "Debian's archive no longer offers $orig. Install raylib 5.0 or newer (and name its prefix" \
                "in CMAKE_PREFIX_PATH), or name local copies of the tarballs in VASK_GLFW_TARBALL," \
                "VASK_RAYLIB_TARBALL and VASK_GIFLIB_TARBALL."
        fi
    done
    mkdir -p "$DOWNLOADS_DIR"
    for orig in "${wanted[@]}"; do mv "$work/files/$orig" "$DOWNLOADS_DIR/"; done
    rm -rf "$work"
}

# Refuses a tarball whose checksum is not the pinned one.
check_sha256() {
    local file=$1 expected=$2 actual
    actual=$(sha256sum "$file" | cut -d ' ' -f 1)
    [ "$actual" = "$expected" ] ||
        die "checksum mismatch for $file: expected $expected, got $actual; delete it to download it again"
}

# Unpacks the pinned source tarball of NAME (glfw, raylib or giflib) into DIR,
# after checking its sum, and sets `source_dir` to the folder it holds. The
# tarball comes from Debian's archive, or is the local copy that
# VASK_GLFW_TARBALL, VASK_RAYLIB_TARBALL or VASK_GIFLIB_TARBALL names.
unpack_source() {
    local name=$1 dir=$2 tarball sum
    case $name in
        glfw) tarball=${VASK_GLFW_TARBALL:-$DOWNLOADS_DIR/$GLFW_ORIG} sum=$GLFW_SHA256 ;;
        raylib) tarball=${VASK_RAYLIB_TARBALL:-$DOWNLOADS_DIR/$RAYLIB_ORIG} sum=$RAYLIB_SHA256 ;;
        giflib) tarball=${VASK_GIFLIB_TARBALL:-$DOWNLOADS_DIR/$GIFLIB_ORIG} sum=$GIFLIB_SHA256 ;;
        *) die "no source tarball is pinned for $name" ;;
    esac
    [ -f "$tarball" ] || download_sources
    [ -f "$tarball" ] || die "$name source tarball not found: $tarball"
    check_sha256 "$tarball" "$sum"
    mkdir -p "$dir"
    tar -xzf "$tarball" -C "$dir"
    source_dir=$(find "$dir" -maxdepth 1 -type d -name "$name*" -print -quit)
}

# Builds GLFW and raylib from source into $DEPS_PREFIX, in a temporary folder
# that is moved into place only when everything succeeded.
build_raylib() {
    build_raylib_into "$DEPS_PREFIX" build.log "$RAYLIB_C_FLAGS"
}

# The same into PREFIX, logging to .deps/LOG_NAME on failure, with raylib
# compiled with C_FLAGS; further arguments go to both CMake configurations (a
# toolchain file for a cross build). The flags are written to a stamp in the
# prefix, from which the scripts learn whether the prefix was built with the
# options they want (the game's build reads the library itself for raylib's
# capture code: cmake/raylib_capture.cmake).
build_raylib_into() {
    local prefix=$1 log_name=$2 c_flags=$3
    shift 3
    mkdir -p "$DEPS_DIR"
    # Work folders of a run that was interrupted.
    rm -rf "$DEPS_DIR"/build.* "$DEPS_DIR"/apt.*
    local work log glfw_src raylib_src
    work=$(mktemp -d "$DEPS_DIR/build.XXXXXX")
    log="$work/build.log"
    unpack_source glfw "$work/src"
    glfw_src=$source_dir
    unpack_source raylib "$work/src"
    raylib_src=$source_dir
    say "building GLFW 3.4 and raylib 6.0 into .deps/$(basename "$prefix") (log: .deps/$log_name on failure)"
    if ! {
        cmake -S "$glfw_src" -B "$work/glfw-build" "$@" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$work/prefix" -DBUILD_SHARED_LIBS=OFF \
            -DCMAKE_POSITION_INDEPENDENT_CODE=ON "${GLFW_PLATFORM_FLAGS[@]}" \
            -DGLFW_BUILD_DOCS=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_EXAMPLES=OFF &&
            cmake --build "$work/glfw-build" -j "$(jobs_count)" &&
            cmake --install "$work/glfw-build" &&
            cmake -S "$raylib_src" -B "$work/raylib-build" "$@" -DCMAKE_BUILD_TYPE=Release \
                -DCMAKE_INSTALL_PREFIX="$work/prefix" -DCMAKE_PREFIX_PATH="$work/prefix" \
                -DBUILD_SHARED_LIBS=OFF -DWITH_PIC=ON -DUSE_EXTERNAL_GLFW=ON -DPLATFORM=Desktop \
                -DOPENGL_VERSION=3.3 -DBUILD_EXAMPLES=OFF -DCMAKE_C_FLAGS="$c_flags" &&
            cmake --build "$work/raylib-build" -j "$(jobs_count)" &&
            cmake --install "$work/raylib-build"
    } >"$log" 2>&1; then
        cp "$log" "$DEPS_DIR/$log_name"
        rm -rf "$work"
        die "building GLFW and raylib failed; see .deps/$log_name"
    fi
    echo "raylib 6.0 C flags: $c_flags; GLFW: ${GLFW_PLATFORM_FLAGS[*]}" >"$work/prefix/vask-build-options"
    rm -rf "$prefix"
    mv "$work/prefix" "$prefix"
    rm -rf "$work"
}

# True when CMake finds a raylib of 5.0 or newer without our help, one whose
# own capture keys are off.
raylib_installed() {
    local probe
    probe=$(mktemp -d)
    cmake -S "$ROOT/cmake/find-raylib" -B "$probe" >/dev/null 2>&1
    local found=$?
    rm -rf "$probe"
    return $found
}

# True when .deps/ holds a raylib built with the options above.
deps_raylib_current() {
    [ -f "$DEPS_PREFIX/lib/cmake/raylib/raylib-config.cmake" ] &&
        [ "$(cat "$RAYLIB_STAMP" 2>/dev/null)" = "$RAYLIB_OPTIONS" ]
}

# Makes sure CMake can find raylib: an installed one, or one built into .deps/.
ensure_raylib() {
    deps_raylib_current && return 0
    if [ -f "$DEPS_PREFIX/lib/cmake/raylib/raylib-config.cmake" ]; then
        say "the raylib in .deps/ was built with other options; building it again"
    else
        raylib_installed && return 0
    fi
    build_raylib
}

# Configures (once, and again when the presets change, so that a changed
# preset setting reaches a build folder made before) and builds the project
# with the CMake preset NAME, in build/NAME, with extra CMake options if given.
build_project() {
    local name=$1
    shift
    local dir="$ROOT/build/$name"
    if [ ! -f "$dir/CMakeCache.txt" ] || [ "$ROOT/CMakePresets.json" -nt "$dir/CMakeCache.txt" ]; then
        mkdir -p "$ROOT/build"
        (cd "$ROOT" && cmake --preset "$name" -DCMAKE_RULE_MESSAGES=OFF "$@") >"$ROOT/build/$name.configure.log" 2>&1 ||
            {
                cat "$ROOT/build/$name.configure.log" >&2
                # A failed configure leaves a cache behind; without it the next
                # run configures again instead of building a half-made folder.
                rm -f "$dir/CMakeCache.txt"
                die "configuring the build failed"
            }
    fi
    # Only what was rebuilt, warnings and errors are shown.
    cmake --build "$dir" -j "$(jobs_count)" -- --no-print-directory -s 2>&1 | sed '/Built target/d' ||
        die "the build failed"
    # Editors find the compile commands at the root.
    [ -e "$ROOT/compile_commands.json" ] || ln -s "build/$name/compile_commands.json" "$ROOT/compile_commands.json"
}

# Every script's usage is its header: the comment lines after "#!", the first
# of them "usage: scripts/NAME ...", then what it does, its arguments, what it
# installs, what it writes and about how long it takes. Each script calls
# answer_help (or no_arguments) before anything else, so that asking for help
# never installs, builds or downloads anything.

# Prints the calling script's header without its comment marks.
script_usage() {
    awk 'NR == 1 { next } !/^#/ { exit } { sub(/^# ?/, ""); print }' "$0"
}

# Prints the usage and exits 0 when an argument before any "--" is -h or --help.
answer_help() {
    local argument
    for argument in "$@"; do
        case $argument in
            --) return 0 ;;
            -h | --help)
                script_usage
                exit 0
                ;;
        esac
    done
}

# A command line the script cannot use: the sentence given, the usage, status 2.
usage_error() {
    say "$*"
    script_usage >&2
    exit 2
}

# answer_help for a script that takes no arguments: any other argument is refused.
no_arguments() {
    answer_help "$@"
    [ $# -eq 0 ] || usage_error "takes no arguments, not \"$1\""
}
