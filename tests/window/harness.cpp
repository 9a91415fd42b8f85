/*
 * Starts a program as a child process and drives its X11 window from the test: output is
 * redirected around fork and exec, the window is found by title and process id, pixels are read
 * with XGetImage and input goes through XTest. A WindowProcess launches its program in the
 * constructor; find_window must then succeed before the capture, geometry and input methods are
 * called, as they hand display_ and window_ to Xlib as they stand. running() reaps the child and
 * fills status_ and usage_, so the exit status, state text and CPU time depend on it having seen
 * the end. The waits poll against a deadline instead of blocking on X events.
 */
#include "tests/window/harness.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace game::testing {

namespace {

constexpr milliseconds POLL_INTERVAL{5};
constexpr milliseconds DISPLAY_RETRY_INTERVAL{50};

// The header keeps the connection as void* so that its users need not include Xlib, whose macros
// take names such as None and Success.
Display* as_display(void* display)
{
    return static_cast<Display*>(display);
}

// The window's _NET_WM_PID, or -1.
long window_pid(Display* display, Window window)
{
    // True asks for the atom only if it already exists: when no client has ever named it, no
    // window can carry the property.
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    if (pid_atom == None) return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr) {
        // Xlib returns format 32 items as C longs, eight bytes each on 64-bit Linux, so the value
        // is read as unsigned long and not as a 32-bit integer.
        if (format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

std::string window_title(Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// The viewable window titled `title` of process `pid` among the children of
// `parent`, or, `depth` levels further down, among theirs: a window manager
// puts each top-level window into a frame window of its own.
Window find_titled_child(Display* display, Window parent, const std::string& title, pid_t pid, int depth)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // A parent that vanished since it was listed counts as having no match, and the caller goes on
    // with its next sibling.
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; i++) {
        XWindowAttributes attributes;
        // A child may be destroyed between the query and this call; it is skipped and the search
        // continues.
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable) continue;
        // Both must match, so a window of the same title from another test's process on this
        // server is passed over. A window without a process id gives -1, which equals no started
        // process.
        if (window_title(display, children[i]) == title && window_pid(display, children[i]) == pid) {
            found = children[i];
        } else if (depth > 0) {
            // With depth 1 the root's children are examined first, then their children with depth
            // 0, and the search goes no deeper.
            found = find_titled_child(display, children[i], title, pid, depth - 1);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The game's top-level window: a child of the root window, or of a window
// manager's frame there.
Window find_top_level(Display* display, const std::string& title, pid_t pid)
{
    return find_titled_child(display, DefaultRootWindow(display), title, pid, 1);
}

// A connection to the X server of DISPLAY, tried again until `timeout` passes:
// a server busy with other tests' clients may turn a new one away for a moment
// while it goes on serving the rest. Null when none was made in that time.
Display* open_display(milliseconds timeout)
{
    Display* display = nullptr;
    const auto opened = [&] { return (display = XOpenDisplay(nullptr)) != nullptr; };
    // The loop tries to connect before it looks at the clock, so even a zero timeout gets one
    // attempt.
    const auto deadline = Clock::now() + timeout;
    while (!opened() && Clock::now() < deadline) std::this_thread::sleep_for(DISPLAY_RETRY_INTERVAL);
    return display;
}

// X errors (a window that went away under us) are not fatal to the tests.
int ignore_x_error(Display*, XErrorEvent*)
{
    // Xlib's default handler would end the test process. With this one the failing call returns
    // and its caller sees the failure in the result.
    return 0;
}

} // namespace

// Tinting white or grey with a colour whose red is 0 keeps red at 0, so the shade is told by blue
// against green: (0, 82, 172) and a half-bright (0, 41, 86) pass, (0, 117, 44) and black do not.
bool is_player_shade(Rgb c)
{
    return c.r == 0 && c.b > 0 && c.b > c.g;
}

// The mirror of is_player_shade: green must be strictly above blue, so no colour satisfies both.
bool is_tree_shade(Rgb c)
{
    return c.r == 0 && c.g > 0 && c.g > c.b;
}

// The condition is checked before the deadline, so it runs at least once and a result that arrives
// during the last sleep still counts. A slow condition can overrun the timeout, as it is not
// interrupted.
bool wait_until(const std::function<bool()>& condition, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string, and
    // path is copied from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vask-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder: %s\n", std::strerror(errno));
        std::abort();
    }
    path = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code does not throw for a file system error, which would end the
    // program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// log_dir_ is declared before log_path_, so the folder exists when the path is built from it. The
// log is deleted with this object, so read output() before that.
WindowProcess::WindowProcess(const Launch& launch) : log_path_(log_dir_.path + "/output.log")
{
    XSetErrorHandler(ignore_x_error);
    std::vector<std::string> argv_text = {launch.binary};
    argv_text.insert(argv_text.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    // These pointers refer into argv_text, which must not change or go away before execv; the null
    // entry after them ends the list.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // In LOGGED mode both streams are copies of this one descriptor and share its file offset, so
    // they follow one another instead of overwriting.
    const int log_fd = open(log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int full_fd = launch.output == Output::FULL_DEVICE ? open("/dev/full", O_WRONLY) : -1;
    // The pipe's only reader is gone before the program writes its first line.
    int unread[2] = {-1, -1};
    if (launch.output == Output::READER_GONE && pipe(unread) == 0) close(unread[0]);
    // A failed fork leaves -1 here, which running() takes as not running and state() reports as
    // never started.
    pid_ = fork();
    if (pid_ == 0) {
        // Child: only async-signal-safe calls from here on.
        if (chdir(launch.working_dir.c_str()) != 0) _exit(126);
        const int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
        const int out = launch.output == Output::FULL_DEVICE   ? full_fd
                        : launch.output == Output::READER_GONE ? unread[1]
                                                               : log_fd;
        const int err = launch.output == Output::READER_GONE ? unread[1] : log_fd;
        // A descriptor that could not be opened ends the child with 126, so a test does not run
        // with the wrong output.
        if (out < 0 || err < 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (launch.output == Output::CLOSED) {
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        }
        // The program gets its three standard descriptors and nothing else of the test's.
        for (const int fd : {null_fd, log_fd, full_fd, unread[1]}) {
            // The comparison skips both the -1 of a descriptor this mode did not open and the
            // standard descriptors 0 to 2.
            if (fd > STDERR_FILENO) close(fd);
        }
        if (!launch.with_display) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        // putenv keeps the pointer itself, and the entry lives in the child's copy of `launch`
        // until execv. As this follows the removal above, an entry may set DISPLAY again.
        for (const std::string& entry : launch.environment) putenv(const_cast<char*>(entry.c_str()));
        // execv does not search PATH; a relative binary is looked up from working_dir, because
        // chdir came first.
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test, which would otherwise run or be written twice.
        _exit(127);
    }
    // The child has its own copies; left open here, these would pile up with each launch and be
    // inherited by later children.
    for (const int fd : {log_fd, full_fd, unread[1]}) {
        if (fd >= 0) close(fd);
    }
}

WindowProcess::~WindowProcess()
{
    // After the kill, wait_for_exit reaps the child so that no zombie stays behind, before the
    // members and with them the log folder are destroyed.
    if (running()) {
        kill(pid_, SIGKILL);
        wait_for_exit();
    }
    close_display();
}

void WindowProcess::close_display()
{
    // Both fields are reset, so a second call does nothing and has_display() turns false.
    if (display_ != nullptr) XCloseDisplay(as_display(display_));
    display_ = nullptr;
    window_ = 0;
}

bool WindowProcess::find_window(const std::string& title, milliseconds timeout)
{
    // The connection's tries and the search share the one limit.
    const auto deadline = Clock::now() + timeout;
    if (display_ == nullptr) display_ = open_display(timeout);
    Display* display = as_display(display_);
    if (display == nullptr) return false;
    // If connecting took 3000 of 20000 ms, 17000 remain for the search. The lower bound of 0 still
    // leaves one search.
    timeout = std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
    return wait_until(
               [&] {
                   window_ = find_top_level(display, title, pid_);
                   // An ended process stops the wait early, which is why window_ is tested again
                   // after it to tell success from that case.
                   return window_ != 0 || !running();
               },
               timeout) &&
           window_ != 0;
}

int WindowProcess::window_width() const
{
    // Zeroed first, so a window that has gone away reads as width 0 and not as a stray value.
    XWindowAttributes attributes = {};
    XGetWindowAttributes(as_display(display_), window_, &attributes);
    return attributes.width;
}

int WindowProcess::window_height() const
{
    XWindowAttributes attributes = {};
    XGetWindowAttributes(as_display(display_), window_, &attributes);
    return attributes.height;
}

std::pair<int, int> WindowProcess::window_position() const
{
    Display* display = as_display(display_);
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's origin to the root gives its place on the screen even inside a
    // window manager's frame, where its own x and y are relative to the frame.
    XTranslateCoordinates(display, window_, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

std::pair<int, int> WindowProcess::screen_size() const
{
    Display* display = as_display(display_);
    return {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

Screenshot WindowProcess::capture() const
{
    XWindowAttributes attributes = {};
    if (!XGetWindowAttributes(as_display(display_), window_, &attributes)) return {};
    return capture(0, 0, attributes.width, attributes.height);
}

Screenshot WindowProcess::capture(int left, int top, int width, int height) const
{
    return capture_window(display_, window_, left, top, width, height);
}

Screenshot capture_window(void* display, unsigned long window, int left, int top, int width, int height)
{
    Screenshot shot;
    // The server refuses an area outside the window, as when the window shrank after its size was
    // read; the result is then null and the screenshot stays empty.
    XImage* image = XGetImage(as_display(display), window, left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
    // In this common layout a pixel is one 32-bit word and is read straight from memory, sparing a
    // call for each of the 921600 pixels of a 1280 x 720 window.
    const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                      image->blue_mask == 0xff && image->byte_order == LSBFirst;
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            const unsigned long p =
                fast ? reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line)[x]
                     : XGetPixel(image, x, y);
            // The word 0x0052ac, for example, splits into 0, 82 and 172, which is PLAYER_BLUE.
            shot.pixels[static_cast<std::size_t>(y) * shot.width + x] = {static_cast<std::uint8_t>((p >> 16) & 0xff),
                                                                         static_cast<std::uint8_t>((p >> 8) & 0xff),
                                                                         static_cast<std::uint8_t>(p & 0xff)};
        }
    }
    XDestroyImage(image);
    return shot;
}

Screenshot capture_own_window(const std::string& title)
{
    // One connection for the whole process, kept open once made.
    static Display* display = nullptr;
    // A failed attempt leaves the pointer null, so the next call tries to connect again.
    if (display == nullptr) display = open_display(FRAME_TIMEOUT);
    if (display == nullptr) return {};
    XSetErrorHandler(ignore_x_error);
    const Window window = find_top_level(display, title, getpid());
    XWindowAttributes attributes = {};
    if (window == 0 || !XGetWindowAttributes(display, window, &attributes)) return {};
    return capture_window(display, window, 0, 0, attributes.width, attributes.height);
}

bool WindowProcess::wait_for_frame(const std::function<bool(const Screenshot&)>& condition, Screenshot& last,
                                   milliseconds timeout) const
{
    return wait_until(
        [&] {
            // Overwritten at each poll, so after a timeout it holds the latest capture for the
            // failure's message or image. An empty one, from a window that is gone, never reaches
            // `condition`.
            last = capture();
            return last.width > 0 && condition(last);
        },
        timeout);
}

void WindowProcess::send_key(const char* key_name, bool down) const
{
    Display* display = as_display(display_);
    // With no window manager, keys go to the window that holds the input focus;
    // Wine sends them to the window under the pointer, so the pointer goes there too.
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    XWarpPointer(display, None, window_, 0, 0, 0, 0, window_width() / 2, window_height() / 2);
    // XTest presses physical keys, so the name is turned into a keycode of the current layout. No
    // Shift is added: "a" and "A" name the same key.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key_name));
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    // Returns once the server has processed the event, not once the program has read it; a test
    // still has to wait for the effect.
    XSync(display, False);
}

// The key stays down until release() is called with the same name.
void WindowProcess::press(const char* key_name) const
{
    send_key(key_name, true);
}

void WindowProcess::release(const char* key_name) const
{
    send_key(key_name, false);
}

void WindowProcess::send_button(int x, int y, bool down) const
{
    Display* display = as_display(display_);
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    // The pointer moves first because an XTest button event takes place wherever the pointer is.
    XWarpPointer(display, None, window_, 0, 0, 0, 0, x, y);
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
}

void WindowProcess::press_mouse(int x, int y) const
{
    send_button(x, y, true);
}

void WindowProcess::release_mouse(int x, int y) const
{
    send_button(x, y, false);
}

void WindowProcess::resize(int width, int height) const
{
    Display* display = as_display(display_);
    // This is a request that a window manager may alter or delay, so the new size has to be waited
    // for.
    XResizeWindow(display, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

void WindowProcess::request_close() const
{
    Display* display = as_display(display_);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. That client decides whether to close.
    XSendEvent(display, window_, False, NoEventMask, &event);
    XSync(display, False);
}

void WindowProcess::minimize() const
{
    Display* display = as_display(display_);
    // Xlib passes the wish to the window manager as a message to the root window, so without a
    // manager nothing happens; minimized() tells when it was carried out.
    XIconifyWindow(display, window_, DefaultScreen(display));
    XSync(display, False);
}

bool WindowProcess::minimized() const
{
    Display* display = as_display(display_);
    const Atom wm_state = XInternAtom(display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The property's type is WM_STATE as well, and its first item is the state. A window that no
    // manager has taken on lacks it and counts as not minimized.
    if (XGetWindowProperty(display, window_, wm_state, 0, 2, False, wm_state, &type, &format, &count, &left, &data) !=
            Success ||
        data == nullptr) {
        return false;
    }
    const bool iconic = format == 32 && count >= 1 && reinterpret_cast<long*>(data)[0] == IconicState;
    XFree(data);
    return iconic;
}

bool wait_for_window_manager(const std::string& display_name, milliseconds timeout)
{
    // One attempt is made to connect; the timeout covers only the wait for the selection's owner.
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return false;
    const Atom selection = XInternAtom(display, "WM_S0", False);
    const bool managed = wait_until([&] { return XGetSelectionOwner(display, selection) != None; }, timeout);
    XCloseDisplay(display);
    return managed;
}

bool set_resource_database(const std::string& display_name, const std::string& resources)
{
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return false;
    // Replaces the whole earlier database. Xlib reads this property when a client connects, so set
    // it before starting the program that should see it.
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "RESOURCE_MANAGER", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool WindowProcess::wait_until_settled(milliseconds still, milliseconds timeout) const
{
    auto last = window_position();
    // Counting starts at the call, so a window that never moves still takes `still` to pass. With
    // 200 ms, a move seen at 150 ms puts success off to about 350 ms.
    auto since = Clock::now();
    return wait_until(
        [&] {
            const auto now = window_position();
            if (now != last) {
                last = now;
                since = Clock::now();
            }
            return Clock::now() - since >= still;
        },
        timeout);
}

bool WindowProcess::running()
{
    // Once reaped, the child must not be waited for again: its process id may belong to another
    // process by then.
    if (status_ || pid_ <= 0) return false;
    int raw = 0;
    // WNOHANG returns at once with 0 while the child runs. wait4 also reports the resources of
    // this one child, where getrusage would add up all children.
    if (wait4(pid_, &raw, WNOHANG, &usage_) == pid_) {
        // Exit status 3 is kept as 3 and death by SIGKILL as -9, so the sign tells the two apart.
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        return false;
    }
    return true;
}

std::string WindowProcess::state()
{
    // Asked first because running() is what brings status_ up to date.
    if (running()) return "still running";
    if (!status_) return "never started";
    if (*status_ >= 0) return "exited with status " + std::to_string(*status_);
    return "killed by signal " + std::to_string(-*status_) + " (" + strsignal(-*status_) + ")";
}

std::optional<int> WindowProcess::wait_for_exit(milliseconds timeout)
{
    // Empty if the process outlives the timeout or was never started; after the end, later calls
    // return the same status at once.
    wait_until([&] { return !running(); }, timeout);
    return status_;
}

double WindowProcess::cpu_seconds() const
{
    // 1 s and 250000 microseconds make 1.25. usage_ stays zero until running() has seen the
    // process end, so call wait_for_exit first.
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
}

std::string WindowProcess::output() const
{
    // The file is read from its start at each call, so the text holds everything logged so far; it
    // is empty if nothing was written.
    std::ifstream in(log_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace game::testing
