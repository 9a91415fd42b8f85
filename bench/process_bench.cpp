// Runs the game and the bare raylib program (vask-bare-game) as whole processes
// in the X server named by DISPLAY, turn about, and measures from outside:
//  - start-up: from just before the process is started until its window shows
//    the player figure, read back from the window's pixels;
//  - steady play: user + system CPU time of the whole process (all its threads,
//    start-up included) over a stretch at the game's frame-rate target, ended
//    with Escape, the two programs running side by side;
//  - peak resident memory of the same runs;
//  - peak resident memory of two games side by side that record a GIF, one
//    for 5 s and one for 60 s, walking at random all the while (not under
//    Wine).
// Neither program is told it is being measured.
//
// Arguments: RESULTS_FILE [--wine GAME.exe BARE.exe]. Appends "key value" lines
// (medians; the ratio and the extra memory are medians over the pairs of runs)
// to it; a run that fails has its program's output written to standard error.
// With --wine, the two are the Windows builds, run under Wine (the wine command
// in WINE, or /usr/bin/wine) in the Wine prefix of the environment, and every
// key starts with "wine_".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/game_figures.h"
#include "tests/window/harness.h"

namespace game::bench {

using testing::Clock;
using testing::Launch;
using testing::milliseconds;
using testing::Screenshot;
using testing::WindowProcess;

constexpr int STARTUP_RUNS = 7;            // per program, after one untimed run each
constexpr int STEADY_RUNS = 7;             // pairs
constexpr milliseconds STEADY_TIME{10000}; // from start to Escape
constexpr milliseconds START_TIMEOUT{30000};
constexpr milliseconds SHORT_RECORDING{5000};
constexpr milliseconds LONG_RECORDING{60000};
constexpr milliseconds WALK_STEP{150}; // how long each random key is held
constexpr milliseconds LOG_TIMEOUT{10000};
constexpr const char* WINDOW_TITLE = "Vask game"; // both programs open the game's window

static const GameFigures figures = game_figures();

struct Program {
    const char* label;
    Launch launch;
};

constexpr double NO_SAMPLE = std::numeric_limits<double>::quiet_NaN(); // a run that failed

struct Outcome {
    double cpu_seconds = NO_SAMPLE;
    double max_rss_kib = NO_SAMPLE;
};

static double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// True once the window shows the player figure, which the camera keeps in the
// window's middle. Only that square is read back, to keep polling cheap.
static bool shows_figure(const WindowProcess& program)
{
    const int size = figures.figure_size;
    const Screenshot square =
        program.capture(figures.window_width / 2 - size / 2, figures.window_height / 2 - size / 2, size, size);
    return std::any_of(square.pixels.begin(), square.pixels.end(), testing::is_player_shade);
}

// Milliseconds from start to the first frame shown, or NO_SAMPLE.
static double startup_ms(const Program& program)
{
    const Clock::time_point start = Clock::now();
    WindowProcess process(program.launch);
    if (!process.find_window(WINDOW_TITLE, START_TIMEOUT)) {
        std::fprintf(stderr, "%s opened no window:\n%s\n", program.label, process.output().c_str());
        return NO_SAMPLE;
    }
    const bool shown = testing::wait_until([&] { return shows_figure(process) || !process.running(); },
                                           START_TIMEOUT - milliseconds(1));
    const double elapsed = ms_since(start);
    if (shown && process.running()) return elapsed;
    std::fprintf(stderr, "%s showed no first frame:\n%s\n", program.label, process.output().c_str());
    return NO_SAMPLE;
}

// Runs both programs side by side, so that whatever else the machine does falls
// on both alike: started together, given Escape together STEADY_TIME later
// (`first` starts and quits first). Fills each one's outcome.
static void steady_pair(const Program (&programs)[2], int first, Outcome (&outcomes)[2])
{
    const int order[2] = {first, 1 - first};
    std::unique_ptr<WindowProcess> processes[2];
    const Clock::time_point start = Clock::now();
    for (int i : order) processes[i] = std::make_unique<WindowProcess>(programs[i].launch);

    bool found = true;
    for (int i : order) found = processes[i]->find_window(WINDOW_TITLE, START_TIMEOUT) && found;
    if (!found) return;
    std::this_thread::sleep_until(start + STEADY_TIME);
    // One after the other, each key going up only once its program has ended:
    // under Wine a press and release that arrive together can fall between two
    // frames' key reads, and a key goes to the window that Wine last saw take
    // the focus. The second program runs a frame or two longer; which one that
    // is alternates.
    for (int i : order) {
        processes[i]->press("Escape");
        const auto status = processes[i]->wait_for_exit();
        processes[i]->release("Escape");
        if (!status || *status != 0) {
            std::fprintf(stderr, "%s did not quit on Escape:\n%s\n", programs[i].label, processes[i]->output().c_str());
            continue;
        }
        outcomes[i].cpu_seconds = processes[i]->cpu_seconds();
        outcomes[i].max_rss_kib = static_cast<double>(processes[i]->peak_resident_kib());
    }
}

// Left Control + F12 in `game`'s window.
static void toggle_recording(const WindowProcess& game)
{
    game.press("Control_L");
    game.press("F12");
    std::this_thread::sleep_for(milliseconds(100));
    game.release("F12");
    game.release("Control_L");
}

static bool wait_for_log(const WindowProcess& game, const std::string& text)
{
    return testing::wait_until([&] { return game.output().find(text) != std::string::npos; }, LOG_TIMEOUT);
}

// Two games side by side, each in a folder of its own, record a GIF from the
// same moment on, one for SHORT_RECORDING and one for LONG_RECORDING, and
// walk at random all the while, so that every recorded frame differs. Fills
// their peak resident memory (KiB), or leaves NO_SAMPLE for a run that failed.
static void recording_pair(double (&peaks_kib)[2])
{
    testing::TempDir folders[2];
    std::unique_ptr<WindowProcess> games[2];
    for (int i = 0; i < 2; i++) {
        std::filesystem::create_directory_symlink(std::filesystem::path(VASK_SOURCE_DIR) / "assets",
                                                  std::filesystem::path(folders[i].path) / "assets");
        games[i] = std::make_unique<WindowProcess>(Launch{VASK_GAME_BINARY, {}, folders[i].path});
    }
    for (auto& game : games) {
        if (!game->find_window(WINDOW_TITLE, START_TIMEOUT)) {
            std::fprintf(stderr, "a recording game opened no window:\n%s\n", game->output().c_str());
            return;
        }
    }
    for (auto& game : games) toggle_recording(*game);
    const Clock::time_point start = Clock::now();
    for (auto& game : games) {
        if (!wait_for_log(*game, "GIF recording started")) {
            std::fprintf(stderr, "a recording did not start:\n%s\n", game->output().c_str());
            return;
        }
    }
    const milliseconds lengths[2] = {SHORT_RECORDING, LONG_RECORDING};
    bool recording[2] = {true, true};
    std::mt19937 random(2024);
    const char* keys[] = {"w", "a", "s", "d"};
    std::uniform_int_distribution<int> pick_key(0, 3);
    while (recording[1]) {
        for (int i = 0; i < 2; i++) {
            if (recording[i] && Clock::now() >= start + lengths[i]) {
                toggle_recording(*games[i]);
                recording[i] = false;
            }
            // The walk is the input itself, not a wait for the game.
            const char* key = keys[pick_key(random)];
            games[i]->press(key);
            std::this_thread::sleep_for(WALK_STEP / 2);
            games[i]->release(key);
        }
    }
    for (int i = 0; i < 2; i++) {
        if (!wait_for_log(*games[i], "GIF recording saved successfully")) {
            std::fprintf(stderr, "a recording was not saved:\n%s\n", games[i]->output().c_str());
            return;
        }
        const std::string& output = games[i]->output();
        const std::size_t at = output.find("GIF recording saved successfully");
        std::printf("recording of %.0f s: %s", std::chrono::duration<double>(lengths[i]).count(),
                    output.substr(at, output.find('\n', at) - at + 1).c_str());
        std::printf("  file: %ju bytes\n",
                    std::filesystem::file_size(std::filesystem::path(folders[i].path) / "screenrec000.gif"));
    }
    for (int i = 0; i < 2; i++) {
        games[i]->press("Escape");
        const auto status = games[i]->wait_for_exit();
        games[i]->release("Escape");
        if (!status || *status != 0) {
            std::fprintf(stderr, "a recording game did not quit on Escape:\n%s\n", games[i]->output().c_str());
            continue;
        }
        peaks_kib[i] = static_cast<double>(games[i]->peak_resident_kib());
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
    const bool wine = argc == 5 && std::string(argv[2]) == "--wine";
    if (argc != 2 && !wine) {
        std::fputs("usage: vask-process-bench RESULTS_FILE [--wine GAME.exe BARE.exe]\n", stderr);
        return EXIT_FAILURE;
    }
    const std::string results_path = argv[1];
    const std::string key_prefix = wine ? "wine_" : "";

    if (std::getenv("DISPLAY") == nullptr) {
        std::fputs("vask-process-bench: no X display (is DISPLAY set?)\n", stderr);
        return EXIT_FAILURE;
    }

    Program programs[2] = {
        {"game", {VASK_GAME_BINARY, {}, VASK_SOURCE_DIR}},
        {"bare", {VASK_BARE_BINARY, {std::to_string(figures.expected_trees)}, VASK_SOURCE_DIR}},
    };
    if (wine) {
        const char* wine_command = std::getenv("WINE") != nullptr ? std::getenv("WINE") : "/usr/bin/wine";
        for (int i = 0; i < 2; i++) {
            Launch& launch = programs[i].launch;
            launch.arguments.insert(launch.arguments.begin(), argv[3 + i]);
            launch.binary = wine_command;
        }
    }

    // One untimed start each fills the shader cache and the page cache.
    for (const Program& program : programs) startup_ms(program);

    std::vector<double> startup[2];
    for (int round = 0; round < STARTUP_RUNS; round++) {
        for (int k = 0; k < 2; k++) {
            const int i = (round + k) % 2; // alternate which goes first
            startup[i].push_back(startup_ms(programs[i]));
        }
    }
    for (int i = 0; i < 2; i++) print_samples("start-up ms", programs[i].label, startup[i]);

    std::vector<double> cpu[2], rss[2], cpu_ratio, rss_extra;
    for (int round = 0; round < STEADY_RUNS; round++) {
        Outcome outcomes[2];
        steady_pair(programs, round % 2, outcomes);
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

    double recording_peaks[2] = {NO_SAMPLE, NO_SAMPLE};
    if (!wine) {
        recording_pair(recording_peaks);
        std::printf("max rss KiB recording 5 s: %.0f, 60 s: %.0f\n", recording_peaks[0], recording_peaks[1]);
    }

    // A figure that no run gave is left out of the results.
    std::ofstream out(results_path, std::ios::app);
    auto put = [&](const std::string& key, double value) {
        if (!std::isnan(value)) out << key << ' ' << value << '\n';
    };
    for (int i = 0; i < 2; i++) {
        const std::string label = programs[i].label;
        put(key_prefix + "startup_" + label + "_ms", median(startup[i]));
        put(key_prefix + "cpu_" + label + "_s", median(cpu[i]));
        put(key_prefix + "rss_" + label + "_kib", median(rss[i]));
    }
    put(key_prefix + "cpu_ratio", median(cpu_ratio));
    put(key_prefix + "rss_extra_kib", median(rss_extra));
    put("rss_record_short_kib", recording_peaks[0]);
    put("rss_record_long_kib", recording_peaks[1]);
    put("rss_record_extra_kib", recording_peaks[1] - recording_peaks[0]);
    out << key_prefix << "bare_trees " << figures.expected_trees << '\n';
    out << key_prefix << "steady_seconds " << std::chrono::duration<double>(STEADY_TIME).count() << '\n';
    out << key_prefix << "startup_runs " << STARTUP_RUNS << '\n';
    out << key_prefix << "steady_runs " << STEADY_RUNS << '\n';
    return out ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace game::bench

int main(int argc, char** argv)
{
    return game::bench::run_benchmarks(argc, argv);
}
