// Runs the game and the bare raylib program (vask-bare-game) as whole processes
// in the X server named by DISPLAY, turn about, and measures from outside:
//  - start-up: from just before the process is started until its window shows
//    the player figure, read back from the window's pixels;
//  - steady play: user + system CPU time of the whole process (all its threads)
//    over a stretch at the game's frame-rate target, ended with Escape;
//  - peak resident memory of the same runs.
// Neither program is told it is being measured.
//
// Arguments: RESULTS_FILE LOG_DIR. Appends "key value" lines (medians) to the
// results file; each program's output of its last run goes to LOG_DIR.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "bench/game_figures.h"

namespace game::bench {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int STARTUP_RUNS = 7;             // per program, after one untimed run each
constexpr int STEADY_RUNS = 5;              // per program
constexpr milliseconds STEADY_TIME{10000};  // of play after the first frame
constexpr milliseconds START_TIMEOUT{30000};
constexpr milliseconds EXIT_TIMEOUT{10000};
constexpr milliseconds POLL_INTERVAL{1};

static const GameFigures figures = game_figures();

struct Program {
    const char* label;
    std::vector<std::string> argv;
    std::string log_path;
};

struct Outcome {
    double cpu_seconds = -1;
    double max_rss_kib = -1;
};

// A window that went away under us is no reason to stop.
static int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

static double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static pid_t launch(const Program& program)
{
    std::vector<std::string> text = program.argv;
    std::vector<char*> argv;
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int log_fd = open(program.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_fd = open("/dev/null", O_RDONLY);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(VASK_SOURCE_DIR) != 0) _exit(126);
        if (log_fd >= 0) {
            dup2(log_fd, STDOUT_FILENO);
            dup2(log_fd, STDERR_FILENO);
        }
        if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (log_fd >= 0) close(log_fd);
    if (null_fd >= 0) close(null_fd);
    return pid;
}

// Reaps the child if it has ended, with its resource use; false while it runs.
static bool reaped(pid_t pid, rusage& usage)
{
    int status = 0;
    return wait4(pid, &status, WNOHANG, &usage) == pid;
}

static void kill_and_reap(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

static long window_pid(Display* display, Window window)
{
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
        if (format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The viewable top-level window of process `pid`, or 0.
static Window window_of(Display* display, pid_t pid)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; i++) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable) continue;
        if (window_pid(display, children[i]) == pid) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

// True once the window shows the player figure, which the camera keeps in the
// window's middle: a pixel of its blue tint over the sheet's greys (no red, more
// blue than green). Only that square is read back, to keep polling cheap.
static bool shows_figure(Display* display, Window window)
{
    const int size = figures.figure_size;
    const int left = figures.window_width / 2 - size / 2;
    const int top = figures.window_height / 2 - size / 2;
    XImage* image = XGetImage(display, window, left, top, static_cast<unsigned>(size), static_cast<unsigned>(size),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool found = false;
    for (int y = 0; y < size && !found; y++) {
        for (int x = 0; x < size && !found; x++) {
            const unsigned long p = XGetPixel(image, x, y);
            const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            found = r == 0 && b > 0 && b > g;
        }
    }
    XDestroyImage(image);
    return found;
}

// Waits for the first frame of `pid`; its window, or 0 when it did not come.
static Window wait_for_first_frame(Display* display, pid_t pid)
{
    const auto deadline = Clock::now() + START_TIMEOUT;
    Window window = 0;
    rusage ignored;
    while (Clock::now() < deadline) {
        if (window == 0) window = window_of(display, pid);
        if (window != 0 && shows_figure(display, window)) return window;
        if (reaped(pid, ignored)) return 0;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return 0;
}

// Milliseconds from start to the first frame shown, or a negative number.
static double startup_ms(Display* display, const Program& program)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = launch(program);
    if (pid < 0) return -1;
    const Window window = wait_for_first_frame(display, pid);
    const double elapsed = ms_since(start);
    kill_and_reap(pid);
    return window != 0 ? elapsed : -1;
}

static void press_escape(Display* display, Window window)
{
    // With no window manager, keys go to the window that holds the input focus.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym("Escape"));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// Plays for STEADY_TIME after the first frame, then quits with Escape.
static Outcome steady_run(Display* display, const Program& program)
{
    Outcome outcome;
    const pid_t pid = launch(program);
    if (pid < 0) return outcome;
    const Window window = wait_for_first_frame(display, pid);
    if (window == 0) {
        kill_and_reap(pid);
        return outcome;
    }
    std::this_thread::sleep_for(STEADY_TIME);
    press_escape(display, window);

    const auto deadline = Clock::now() + EXIT_TIMEOUT;
    rusage usage = {};
    while (!reaped(pid, usage)) {
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "%s did not quit on Escape\n", program.label);
            kill_and_reap(pid);
            return outcome;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    outcome.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    outcome.max_rss_kib = static_cast<double>(usage.ru_maxrss);
    return outcome;
}

// The median of the valid (non-negative) samples, or -1 when there are none.
static double median(std::vector<double> samples)
{
    std::erase_if(samples, [](double v) { return v < 0; });
    if (samples.empty()) return -1;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

static void print_samples(const char* what, const char* label, const std::vector<double>& samples)
{
    std::printf("%s %s:", what, label);
    for (double v : samples) std::printf(" %.3f", v);
    std::printf("\n");
    std::fflush(stdout);
}

static int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: vask-process-bench RESULTS_FILE LOG_DIR\n", stderr);
        return EXIT_FAILURE;
    }
    const std::string results_path = argv[1];
    const std::string log_dir = argv[2];

    XSetErrorHandler(ignore_x_error);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("vask-process-bench: cannot open the X display (is DISPLAY set?)\n", stderr);
        return EXIT_FAILURE;
    }

    const Program programs[2] = {
        {"game", {VASK_GAME_BINARY}, log_dir + "/game.log"},
        {"bare", {VASK_BARE_BINARY, std::to_string(figures.expected_trees)}, log_dir + "/bare.log"},
    };

    // One untimed start each fills the shader cache and the page cache.
    for (const Program& program : programs) startup_ms(display, program);

    std::vector<double> startup[2];
    for (int round = 0; round < STARTUP_RUNS; round++) {
        for (int k = 0; k < 2; k++) {
            const int i = (round + k) % 2; // alternate which goes first
            startup[i].push_back(startup_ms(display, programs[i]));
        }
    }
    for (int i = 0; i < 2; i++) print_samples("start-up ms", programs[i].label, startup[i]);

    std::vector<double> cpu[2], rss[2];
    for (int round = 0; round < STEADY_RUNS; round++) {
        for (int k = 0; k < 2; k++) {
            const int i = (round + k) % 2;
            const Outcome outcome = steady_run(display, programs[i]);
            cpu[i].push_back(outcome.cpu_seconds);
            rss[i].push_back(outcome.max_rss_kib);
        }
    }
    for (int i = 0; i < 2; i++) {
        print_samples("cpu s", programs[i].label, cpu[i]);
        print_samples("max rss KiB", programs[i].label, rss[i]);
    }
    XCloseDisplay(display);

    std::ofstream out(results_path, std::ios::app);
    for (int i = 0; i < 2; i++) {
        const std::string label = programs[i].label;
        out << "startup_" << label << "_ms " << median(startup[i]) << '\n';
        out << "cpu_" << label << "_s " << median(cpu[i]) << '\n';
        out << "rss_" << label << "_kib " << median(rss[i]) << '\n';
    }
    out << "bare_trees " << figures.expected_trees << '\n';
    out << "steady_seconds " << std::chrono::duration<double>(STEADY_TIME).count() << '\n';
    out << "startup_runs " << STARTUP_RUNS << '\n';
    out << "steady_runs " << STEADY_RUNS << '\n';
    return out ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace game::bench

int main(int argc, char** argv)
{
    return game::bench::run(argc, argv);
}
