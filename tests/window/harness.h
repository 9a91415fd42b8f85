// Drives a real game process in a real X server: starts it, finds its window by
// title, reads back the window's pixels and sends key events through XTest.
// Every wait polls against a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace game::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr milliseconds START_TIMEOUT{20000}; // a cold start of the software renderer can be slow
inline constexpr milliseconds FRAME_TIMEOUT{5000};
inline constexpr milliseconds EXIT_TIMEOUT{10000};

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb BACKGROUND = {0, 0, 0};
inline constexpr Rgb PLAYER_BLUE = {0, 82, 172};
inline constexpr Rgb TREE_GREEN = {0, 117, 44};
inline constexpr Rgb STATUS_RED = {230, 41, 55};

// The player's and the trees' tints over the sheet's white and greys.
bool is_player_shade(Rgb c);
bool is_tree_shade(Rgb c);

struct Screenshot {
    int width = 0;  // pixels
    int height = 0; // pixels
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads part of `window` (pixels) on `display`, an open Display*.
Screenshot capture_window(void* display, unsigned long window, int left, int top, int width, int height);
// Reads all of this process's own top-level window titled `title`, such as one
// a test opened through raylib; empty when there is none, or when no
// connection to the X server could be made within FRAME_TIMEOUT.
Screenshot capture_own_window(const std::string& title);

// Writes the screenshot as a PNG, for looking at a failure.
bool save_png(const Screenshot& shot, const std::string& path);
// Writes a PNG of the given size (pixels), all white.
bool write_white_png(const std::string& path, int width, int height);

// Polls `condition` every few milliseconds until it holds or `timeout` passes.
bool wait_until(const std::function<bool()>& condition, milliseconds timeout);

// Waits until a window manager manages X display `display` (":5", say): one
// holds its screen's WM_S0 selection.
bool wait_for_window_manager(const std::string& display, milliseconds timeout);

// Sets the resource database of X display `display` (":5", say) to
// `resources`, as xrdb does (the root window's RESOURCE_MANAGER): a desktop's
// scale, "Xft.dpi:\t192\n" at 200 %, as GNOME and KDE on Xorg give it. Whether
// a connection to the display was made.
bool set_resource_database(const std::string& display, const std::string& resources);

// A fresh empty folder, removed with its contents on destruction.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

// Where a program's standard output and error go.
enum class Output {
    LOGGED,      // both into the log that output() reads
    FULL_DEVICE, // standard output to /dev/full, whose every write fails; standard error logged
    CLOSED,      // both closed, as a shell's >&- 2>&- leaves them
    READER_GONE, // both into a pipe whose reading end was closed before the program started
};

struct Launch {
    std::string binary;
    std::vector<std::string> arguments;
    std::string working_dir;
    bool with_display = true;                  // false: DISPLAY and WAYLAND_DISPLAY removed from its environment
    std::vector<std::string> environment = {}; // "NAME=value" entries added to its environment
    Output output = Output::LOGGED;
};

// One run of a program with a window. The process is killed on destruction if
// it is still running.
class WindowProcess {
public:
    explicit WindowProcess(const Launch& launch);
    ~WindowProcess();
    WindowProcess(const WindowProcess&) = delete;
    WindowProcess& operator=(const WindowProcess&) = delete;

    // Waits for a viewable top-level window of this process with this title;
    // the connection to the X server is tried again within the same limit.
    bool find_window(const std::string& title, milliseconds timeout = START_TIMEOUT);
    int window_width() const;
    int window_height() const;
    // The window's top-left corner on the screen (pixels).
    std::pair<int, int> window_position() const;
    // The size of the screen the window is on (pixels).
    std::pair<int, int> screen_size() const;

    Screenshot capture() const;
    // Only the given part of the window (pixels), which is quicker to read.
    Screenshot capture(int left, int top, int width, int height) const;
    // Captures until `condition` holds for a frame, or the timeout passes; the
    // last capture is left in `last`.
    bool wait_for_frame(const std::function<bool(const Screenshot&)>& condition, Screenshot& last,
                        milliseconds timeout = FRAME_TIMEOUT) const;

    void press(const char* key_name) const; // an X keysym name such as "d" or "Escape"
    void release(const char* key_name) const;
    // The pointer to window pixel (`x`, `y`), and the left mouse button down or up there.
    void press_mouse(int x, int y) const;
    void release_mouse(int x, int y) const;
    void resize(int width, int height) const;
    // Asks the window to close, as a window manager's close button does.
    void request_close() const;
    // Asks the window manager to minimize the window, as a taskbar does.
    void minimize() const;
    // The window manager has minimized the window (its WM_STATE is iconic).
    bool minimized() const;
    // Waits until the window has kept its place on the screen for `still`.
    bool wait_until_settled(milliseconds still, milliseconds timeout = START_TIMEOUT) const;

    bool running();
    // The exit status, or -signal for a killed process; nothing if it still runs.
    std::optional<int> wait_for_exit(milliseconds timeout = EXIT_TIMEOUT);
    std::string output() const; // standard output and error so far
    // "still running", "exited with status N" or "killed by signal N (name)",
    // for a failure's message.
    std::string state();
    // False when find_window could not connect to the X display within its limit.
    bool has_display() const { return display_ != nullptr; }
    // Closes this side's connection to the X server, before a test ends that
    // server: Xlib ends a program whose server goes away, and this one is the
    // test. Nothing of the window can be used afterwards.
    void close_display();
    // The connection (a Display*) and the window that find_window found, for
    // reading the window's properties.
    void* display() const { return display_; }
    unsigned long window() const { return window_; }
    // Once the process has ended: its CPU time, user and system (seconds), and
    // its peak resident memory (KiB).
    double cpu_seconds() const;
    long peak_resident_kib() const { return usage_.ru_maxrss; }
    pid_t pid() const { return pid_; }

private:
    void send_key(const char* key_name, bool down) const;
    void send_button(int x, int y, bool down) const;

    TempDir log_dir_;
    std::string log_path_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    rusage usage_ = {};
    void* display_ = nullptr; // Display*, opened lazily by find_window
    unsigned long window_ = 0;
};

} // namespace game::testing
