// A Wayland compositor for the tests: weston with its X11 backend, in a window
// of the test X server (headless weston has no seat for the game's keys). The
// keys that XTest sends to that window reach weston's focused client; weston
// names its clients' windows (weston-debug scene-graph) and takes screenshots
// of its output (weston-screenshooter).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/harness.h"
#include "tests/window/screen.h"

namespace game::testing {

// A top-level window as weston's scene graph shows it.
struct ToplevelView {
    long pid = -1;
    std::string title;
    std::string app_id;
    Box position;        // output pixels of the scale-1 layout, half-open
    int subsurfaces = 0; // its sub-surfaces that lie on an output: the client's own decorations
    Box title_bar;       // the sub-surface as wide as the window just above it, if there is one
};

class Weston {
public:
    // Starts weston with one output of `width` x `height` pixels at `scale`.
    Weston(int width, int height, int scale);
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // Why weston cannot serve the tests (not installed, or no socket came
    // up); empty when it runs.
    const std::string& failure() const { return failure_; }

    // What a client needs in its environment to reach this weston.
    std::vector<std::string> client_environment() const;

    // The top-level windows of the scene graph, as weston lists them now.
    std::vector<ToplevelView> toplevels() const;
    // The output as weston draws it, in output pixels (scale times the layout's).
    Screenshot screenshot() const;

    // A key (X keysym name) down or up, sent by XTest into weston's window.
    void send_key(const char* key_name, bool down) const;
    // The pointer to output pixel (`x`, `y`) of the scale-1 layout, and
    // the left button pressed and let go there (at scale 1 only: at scale 2
    // weston's window covers the X screen, and the pointer cannot enter it).
    void click(int x, int y) const;

    // Kills weston (SIGKILL), as a crash or a session's end ends a compositor
    // without a word to its clients.
    void end();

    int scale() const { return scale_; }
    std::string log() const;

private:
    std::string client_variables() const; // the client environment, quoted for a shell
    // Why the keys cannot be sent, or empty: the connection, made before
    // weston starts, and weston's window, found once it has.
    std::string open_keyboard();
    std::string find_keyboard_window();
    void point_at(int x, int y) const; // the pointer to output pixel (`x`, `y`) of the scale-1 layout
    void close_keyboard();

    TempDir runtime_dir_;
    TempDir shots_dir_;
    std::string socket_;
    int scale_;
    std::string failure_;
    std::unique_ptr<WindowProcess> process_;
    void* display_ = nullptr;  // Display*, the test X server
    unsigned long window_ = 0; // weston's X window
    std::vector<unsigned long> earlier_windows_;
};

// The toplevel of process `pid`, if the scene graph has one.
std::optional<ToplevelView> toplevel_of(const std::vector<ToplevelView>& views, long pid);
// The part `box` of `shot`; empty when it does not lie wholly inside.
Screenshot crop(const Screenshot& shot, Box box);
// The top-level windows of the test X server that process `pid` owns.
std::vector<unsigned long> x_windows_of(long pid);

} // namespace game::testing
