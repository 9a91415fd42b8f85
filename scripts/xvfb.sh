# A private Xvfb for commands that open windows, so that their windows and
# synthetic key presses never reach a person's desktop: a display number of its
# own, no TCP listener, an xauth cookie, and stopped again on every way out of
# the script. Sourced after common.sh, not run.

xvfb_dir=
xvfb_pid=
# A key repeat's delay and interval (ms) longer than any test holds a key.
XVFB_NO_REPEAT_MS=3600000

stop_private_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_dir" ]; then rm -rf "$xvfb_dir"; fi
}

# Starts the server and exports DISPLAY and XAUTHORITY for it. Sets the traps
# that stop it (they replace the script's own EXIT, INT and TERM traps).
start_private_xvfb() {
    xvfb_dir=$(mktemp -d)
    trap stop_private_xvfb EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    # The server reads its cookie from this file at start; clients find it through
    # XAUTHORITY once the display number is known.
    local cookie
    cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
    export XAUTHORITY="$xvfb_dir/xauthority"
    touch "$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
    # No key repeat: a test holds a key until a program has answered it, and a
    # repeat of it would reach whichever window has the focus next (the game,
    # once a second program quits on Escape, quit too).
    Xvfb -displayfd 3 -nolisten tcp -auth "$XAUTHORITY" -screen 0 1920x1080x24 \
        -ardelay "$XVFB_NO_REPEAT_MS" -arinterval "$XVFB_NO_REPEAT_MS" 3>"$xvfb_dir/display" \
        >"$xvfb_dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do
        [ -s "$xvfb_dir/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || { cat "$xvfb_dir/xvfb.log" >&2; die "Xvfb did not start"; }
        sleep 0.1
    done
    [ -s "$xvfb_dir/display" ] || die "Xvfb did not report a display within 10 s"
    export DISPLAY=":$(head -n 1 "$xvfb_dir/display")"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
    # Tells the scripts that this one runs that the display is a private one.
    export VASK_PRIVATE_DISPLAY=$DISPLAY
}

# Starts a private Xvfb unless DISPLAY is one already (one that a calling
# script started), never using a person's own display.
ensure_private_xvfb() {
    [ -n "${DISPLAY:-}" ] && [ "${VASK_PRIVATE_DISPLAY:-}" = "$DISPLAY" ] && return 0
    start_private_xvfb
}
