// Runs the game and the bare raylib program (vask-bare-game) as whole processes
// in the X server named by DISPLAY, turn about, and measures from outside:
//  - start-up: from just before the process is started until its window shows
//    the player figure, read back from the window's pixels;
//  - steady play: user + system CPU time of the whole process (all its threads,
//    start-up included) over a stretch at the game's frame-rate target, ended
//    with Escape, the two programs running side by side;
//  - peak resident memory of the same runs.
// Neither program is told it is being measured.
//
// Arguments: RESULTS_FILE LOG_DIR. Appends "key value" lines (medians; the
// ratio and the extra memory are medians over the pairs of runs) to the results
// file; each program's output of its last run goes to LOG_DIR.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits>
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

constexpr int STARTUP_RUNS = 7;            // per program, after one untimed run each
constexpr int STEADY_RUNS = 7;             // pairs
constexpr milliseconds STEADY_TIME{10000}; // from start to Escape
constexpr milliseconds START_TIMEOUT{30000};
constexpr milliseconds EXIT_TIMEOUT{10000};
constexpr milliseconds POLL_INTERVAL{1};

static const GameFigures figures = game_figures();

struct Program {
    const char* label;
    std::vector<std::string> argv;
    std::string log_path;
};

constexpr double NO_SAMPLE = std::numeric_limits<double>::quiet_NaN(); // a run that failed

struct Outcome {
    double cpu_seconds = NO_SAMPLE;
    double max_rss_kib = NO_SAMPLE;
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

// Milliseconds from start to the first frame shown, or NO_SAMPLE.
static double startup_ms(Display* display, const Program& program)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = launch(program);
    if (pid < 0) return NO_SAMPLE;
    const Window window = wait_for_first_frame(display, pid);
    const double elapsed = ms_since(start);
    kill_and_reap(pid);
    return window != 0 ? elapsed : NO_SAMPLE;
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

// Runs both programs side by side, so that whatever else the machine does falls
// on both alike: started together, given Escape together STEADY_TIME later
// (`first` starts and quits first). Fills each one's outcome.
static void steady_pair(Display* display, const Program (&programs)[2], int first, Outcome (&outcomes)[2])
{
    const int order[2] = {first, 1 - first};
    pid_t pids[2] = {-1, -1};
    const Clock::time_point start = Clock::now();
    for (int i : order) pids[i] = launch(programs[i]);

    Window windows[2] = {0, 0};
    rusage usage[2] = {};
    bool ended[2] = {false, false};
    while (Clock::now() < start + START_TIMEOUT && (windows[0] == 0 || windows[1] == 0)) {
        for (int i : order) {
            if (windows[i] == 0 && !ended[i]) windows[i] = window_of(display, pids[i]);
            if (!ended[i]) ended[i] = reaped(pids[i], usage[i]);
        }
        if (ended[0] || ended[1]) break;
        std::this_thread::sleep_for(milliseconds(10));
    }
    if (windows[0] != 0 && windows[1] != 0 && !ended[0] && !ended[1]) {
        std::this_thread::sleep_until(start + STEADY_TIME);
        for (int i : order) press_escape(display, windows[i]);
    }

    const auto deadline = Clock::now() + EXIT_TIMEOUT;
    for (int i : order) {
        while (!ended[i] && !(ended[i] = reaped(pids[i], usage[i]))) {
            if (Clock::now() >= deadline) {
                std::fprintf(stderr, "%s did not quit on Escape\n", programs[i].label);
                kill_and_reap(pids[i]);
                break;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        if (!ended[i] || windows[i] == 0) continue;
        auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
        outcomes[i].cpu_seconds = seconds(usage[i].ru_utime) + seconds(usage[i].ru_stime);
        outcomes[i].max_rss_kib = static_cast<double>(usage[i].ru_maxrss);
    }
}

// The median of the samples of runs that worked, or NO_SAMPLE when none did.
static double median(std::vector<double> samples)
{
    std::erase_if(samples, [](double v) { return std::isnan(v); });
    if (samples.empty()) return NO_SAMPLE;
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

static int run_benchmarks(int argc, char** argv)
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

    std::vector<double> cpu[2], rss[2], cpu_ratio, rss_extra;
    for (int round = 0; round < STEADY_RUNS; round++) {
        Outcome outcomes[2];
        steady_pair(display, programs, round % 2, outcomes);
        for (int i = 0; i < 2; i++) {
            cpu[i].push_back(outcomes[i].cpu_seconds);
            rss[i].push_back(outcomes[i].max_rss_kib);
        }
        // NaN carries through: a pair with a failed run gives no sample.
        cpu_ratio.push_back(outcomes[0].cpu_seconds / outcomes[1].cpu_seconds);
        rss_extra.push_back(outcomes[0].max_rss_kib - outcomes[1].max_rss_kib);
    }
    for (int i = 0; i < 2; i++) {
        print_samples("cpu s", programs[i].label, cpu[i]);
        print_samples("max rss KiB", programs[i].label, rss[i]);
    }
    print_samples("cpu ratio", "game / bare", cpu_ratio);
    print_samples("max rss KiB", "game - bare", rss_extra);
    XCloseDisplay(display);

    // A figure that no run gave is left out of the results.
    std::ofstream out(results_path, std::ios::app);
    auto put = [&](const std::string& key, double value) {
        if (!std::isnan(value)) out << key << ' ' << value << '\n';
    };
    for (int i = 0; i < 2; i++) {
        const std::string label = programs[i].label;
        put("startup_" + label + "_ms", median(startup[i]));
        put("cpu_" + label + "_s", median(cpu[i]));
        put("rss_" + label + "_kib", median(rss[i]));
    }
    put("cpu_ratio", median(cpu_ratio));
    put("rss_extra_kib", median(rss_extra));
    out << "bare_trees " << figures.expected_trees << '\n';
    out << "steady_seconds " << std::chrono::duration<double>(STEADY_TIME).count() << '\n';
    out << "startup_runs " << STARTUP_RUNS << '\n';
    out << "steady_runs " << STEADY_RUNS << '\n';
    return out ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace game::bench

int main(int argc, char** argv)
{
    return game::bench::run_benchmarks(argc, argv);
}
