// The game's per-frame work beside a bare raylib loop that issues the same
// texture draws from a flat list, in one window opened once; and the time to
// format one status line; and the game's frame with its capture step while
// a GIF recording runs, and while screenshots are taken, beside the same frame
// while none is.
//
// Frames are whole frames, BeginDrawing to EndDrawing, with no frame-rate
// target, so raylib's batch is drawn and presented as in play and nothing
// waits. The game's frame is update() with no key held, the world, the player
// and the status line; the bare frame is the same clear, camera and texture
// draws. The two alternate within one benchmark, so that they share whatever
// else the machine is doing.
//
// Besides Google Benchmark's own flags it takes --results=FILE, to which it
// writes "key value" lines: the medians over the repetitions of each
// benchmark's time (ns) and counters, the worlds' tree counts, the recording
// and screenshot frames' medians and 99th percentiles (µs) and the renderer
// that raylib reported.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <raylib.h>

#include "game/capture.h"
#include "game/game.h"
#include "game/player.h"
#include "game/tiles.h"
#include "game/world.h"

namespace game::bench {

constexpr unsigned WORLD_SEED = 2024; // one typical world (605 trees) for both loops and every run
constexpr int RECORDING_TURNS = 8;    // turns of frames recording and not, one after the other
constexpr int SCREENSHOT_TURNS = 8;   // turns of frames taking screenshots and not, one after the other
constexpr int FRAMES_PER_TURN = 300;  // frames; one in ten of a recording's are recorded
constexpr int SCREENSHOT_EVERY = 30;  // frames of a screenshot turn per screenshot

struct TextureDraw {
    Rectangle source;
    Vector2 position;
    Color tint;
};

struct Scene {
    const char* name;
    World world;
    int trees;
    std::vector<TextureDraw> draws; // what the game draws for it, in the game's order
};

static Scene typical = {"typical", {}, 0, {}};
static Scene full = {"full", {}, 0, {}};

// raylib's description of the OpenGL device, caught from its log.
static std::string gl_renderer;
static std::string gl_version;

static void keep_device_lines(int level, const char* text, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof line, text, args);
    const std::string_view view(line);
    auto after = [&](std::string_view key) {
        const std::size_t at = view.find(key);
        return at == std::string_view::npos ? std::string() : std::string(view.substr(at + key.size()));
    };
    if (gl_renderer.empty()) gl_renderer = after("> Renderer: ");
    if (gl_version.empty()) gl_version = after("> Version: ");
    if (level >= LOG_WARNING) std::fprintf(stderr, "raylib: %s\n", line);
}

static Rectangle sheet_rect(Vector2 sheet_cell)
{
    constexpr float size = TILE_SIZE;
    return {sheet_cell.x * size, sheet_cell.y * size, size, size};
}

static std::vector<TextureDraw> draws_of(const World& world, const Player& figure)
{
    std::vector<TextureDraw> draws;
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) {
            const Tile& tile = world[x][y];
            if (tile.type == NOTHING) continue;
            const Vector2 position = {static_cast<float>(x * TILE_SIZE), static_cast<float>(y * TILE_SIZE)};
            draws.push_back({sheet_rect(tile.sheet_cell), position, tile.color});
        }
    }
    draws.push_back({sheet_rect(PLAYER_SHEET_CELL), figure.position, PLAYER_TINT});
    return draws;
}

static int tree_count(const World& world)
{
    int count = 0;
    for (int x = 0; x < GRID_WIDTH; x++) {
        for (int y = 0; y < GRID_HEIGHT; y++) count += world[x][y].type == WALL;
    }
    return count;
}

// The game's state right after start-up, in `scene`'s world.
static void start_game_in(const Scene& scene)
{
    world = scene.world;
    player = Player{PLAYER_START, 0.0f, INTERACT};
    camera = Camera2D{};
    camera.target = {PLAYER_START.x + CAMERA_TARGET_SHIFT.x, PLAYER_START.y + CAMERA_TARGET_SHIFT.y};
    camera.zoom = CAMERA_ZOOM;
    camera.offset = camera_offset_for_window(GetScreenWidth(), GetScreenHeight());
}

static void make_scenes()
{
    const Player figure = {PLAYER_START, 0.0f, INTERACT};

    fill_world_grid_with_nothing(typical.world);
    std::mt19937 engine(WORLD_SEED);
    std::uniform_int_distribution<int> draw_0_to_99(0, 99);
    place_trees(typical.world, [&] { return draw_0_to_99(engine); });

    fill_world_grid_with_nothing(full.world);
    place_trees(full.world, [] { return 0; });

    for (Scene* scene : {&typical, &full}) {
        scene->trees = tree_count(scene->world);
        scene->draws = draws_of(scene->world, figure);
    }
}

// The game's frame less raylib's frame counter, which is raylib's work rather
// than the game's own; the bare frame draws no counter either. With `keys`,
// the capture step as the frame loop runs it, those being the frame's keys.
static void game_frame_with(const CaptureKeys* keys)
{
    update();
    if (keys != nullptr) handle_capture_keys(*keys);
    BeginDrawing();
    ClearBackground(BACKGROUND_COLOR);
    BeginMode2D(camera);
    draw();
    EndMode2D();
    draw_status_line();
    if (keys != nullptr) capture_drawn_frame();
    EndDrawing();
}

static void game_frame()
{
    game_frame_with(nullptr);
}

static void bare_frame(const Camera2D& view, const Texture2D& sheet, const std::vector<TextureDraw>& draws)
{
    BeginDrawing();
    ClearBackground(BACKGROUND_COLOR);
    BeginMode2D(view);
    for (const TextureDraw& cell : draws) DrawTextureRec(sheet, cell.source, cell.position, cell.tint);
    EndMode2D();
    EndDrawing();
}

static Camera2D bare_camera()
{
    Camera2D view = {};
    view.offset = {GetScreenWidth() / 2.0f, GetScreenHeight() / 2.0f};
    view.target = {PLAYER_START.x + CAMERA_TARGET_SHIFT.x, PLAYER_START.y + CAMERA_TARGET_SHIFT.y};
    view.zoom = CAMERA_ZOOM;
    return view;
}

// One game frame and one bare frame per iteration, taking turns at going first,
// each timed on its own: drift and other load on the machine fall on both alike.
// Reports each side's time per frame and the ratio of the two sums.
static void paired_frames(benchmark::State& state, const Scene* scene)
{
    start_game_in(*scene);
    const Camera2D view = bare_camera();
    const Texture2D sheet = tilemap_image;
    auto seconds_of = [](auto&& frame) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto bare = [&] { bare_frame(view, sheet, scene->draws); };
    double game_seconds = 0;
    double bare_seconds = 0;
    bool game_first = true;
    for (auto _ : state) {
        if (game_first) {
            game_seconds += seconds_of(game_frame);
            bare_seconds += seconds_of(bare);
        } else {
            bare_seconds += seconds_of(bare);
            game_seconds += seconds_of(game_frame);
        }
        game_first = !game_first;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["game_us"] = game_seconds / frames * 1e6;
    state.counters["bare_us"] = bare_seconds / frames * 1e6;
    state.counters["ratio"] = bare_seconds > 0 ? game_seconds / bare_seconds : 0;
    state.counters["draws"] = static_cast<double>(scene->draws.size());
}

// The software renderer compiles its code for each new kind of draw on first
// use; a few untimed frames of each kind keep that out of the figures.
static void warm_up()
{
    constexpr int frames = 3;
    for (const Scene* scene : {&typical, &full}) {
        start_game_in(*scene);
        for (int i = 0; i < frames; i++) game_frame();
        for (int i = 0; i < frames; i++) bare_frame(bare_camera(), tilemap_image, scene->draws);
    }
}

static void status_line_formatting(benchmark::State& state)
{
    Vector2 cell = get_player_grid_position(Player{PLAYER_START, 0.0f, INTERACT});
    for (auto _ : state) {
        benchmark::DoNotOptimize(cell);
        benchmark::DoNotOptimize(format_status_line(cell, NOTHING, INTERACT));
    }
}

// The game's frame as the frame loop runs it, with the capture step, less the
// counter; `keys` are the capture keys of the frame. Returns its time (µs).
static double timed_capture_frame(CaptureKeys keys)
{
    const auto start = std::chrono::steady_clock::now();
    game_frame_with(&keys);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The value that `share` of the samples are at most (nearest rank).
static double percentile(std::vector<double> samples, double share)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(samples.size())));
    return samples[rank > 0 ? rank - 1 : 0];
}

// Medians and 99th percentiles (µs) of frames with no capture beside frames
// of a run of captures, and the median of the frames in that run that take one.
struct CaptureFigures {
    double plain_median_us, plain_p99_us;
    double capturing_median_us, capturing_p99_us;
    double taking_median_us;
};

static CaptureFigures figures_of(const std::vector<double>& plain, const std::vector<double>& capturing,
                                 const std::vector<double>& taking)
{
    return {percentile(plain, 0.5), percentile(plain, 0.99), percentile(capturing, 0.5), percentile(capturing, 0.99),
            percentile(taking, 0.5)};
}

// Runs `frames` in a folder of its own, where the captures go, removed afterwards.
template <typename Frames>
static void in_capture_folder(Frames&& frames)
{
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vask-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    frames();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(folder);
}

constexpr CaptureKeys NO_KEYS = {0, 0};

// Turns of frames with no recording and frames of a recording, in the typical
// world, each frame timed on its own. The frames that start and stop a
// recording are not counted.
static CaptureFigures recording_frames()
{
    constexpr CaptureKeys TOGGLE = {0, 1};
    std::vector<double> plain, recording, recorded;
    in_capture_folder([&] {
        start_game_in(typical);
        for (int i = 0; i < FRAMES_PER_TURN / 10; i++) timed_capture_frame(NO_KEYS);
        for (int turn = 0; turn < RECORDING_TURNS; turn++) {
            for (int i = 0; i < FRAMES_PER_TURN; i++) plain.push_back(timed_capture_frame(NO_KEYS));
            timed_capture_frame(TOGGLE);
            for (int i = 1; i <= FRAMES_PER_TURN; i++) {
                recording.push_back(timed_capture_frame(NO_KEYS));
                if (i % RECORDING_FRAME_INTERVAL == 0) recorded.push_back(recording.back());
            }
            timed_capture_frame(TOGGLE);
        }
    });
    return figures_of(plain, recording, recorded);
}

// Turns of frames with no screenshot and frames of which every
// SCREENSHOT_EVERY-th takes one (one press of F12), in the typical world,
// each frame timed on its own. Before each screenshot the one before it is
// written, untimed, so that every screenshot finds the thread idle, as a
// player's F12 does; the frames after it run while the thread encodes.
static CaptureFigures screenshot_frames()
{
    constexpr CaptureKeys F12 = {1, 0};
    std::vector<double> plain, shooting, taking;
    in_capture_folder([&] {
        start_game_in(typical);
        // The first screenshot starts the thread and allocates its slot.
        timed_capture_frame(F12);
        wait_for_screenshots();
        for (int turn = 0; turn < SCREENSHOT_TURNS; turn++) {
            for (int i = 0; i < FRAMES_PER_TURN; i++) plain.push_back(timed_capture_frame(NO_KEYS));
            for (int i = 0; i < FRAMES_PER_TURN; i++) {
                const bool shoot = i % SCREENSHOT_EVERY == 0;
                if (shoot) wait_for_screenshots();
                shooting.push_back(timed_capture_frame(shoot ? F12 : NO_KEYS));
                if (shoot) taking.push_back(shooting.back());
            }
        }
        wait_for_screenshots();
    });
    return figures_of(plain, shooting, taking);
}

// The console report as usual, and the median over the repetitions of each
// benchmark's time (in ns) and counters, kept by name (the single run's figures
// when there are no repetitions).
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            const std::string& name = run.run_name.function_name;
            medians[name + "_ns"] = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [counter, value] : run.counters) medians[name + "_" + counter] = value.value;
        }
    }

    std::map<std::string, double> medians;
};

static std::string take_flag(int& argc, char** argv, std::string_view prefix)
{
    std::string value;
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        const std::string_view argument(argv[i]);
        if (argument.substr(0, prefix.size()) == prefix) {
            value = std::string(argument.substr(prefix.size()));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return value;
}

static int run_benchmarks(int argc, char** argv)
{
    const std::string results_path = take_flag(argc, argv, "--results=");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return EXIT_FAILURE;

    // The tile sheet's path is relative to the project root, as for the game.
    if (chdir(VASK_SOURCE_DIR) != 0) {
        std::perror("vask-frame-bench: " VASK_SOURCE_DIR);
        return EXIT_FAILURE;
    }
    SetTraceLogCallback(keep_device_lines);
    InitWindow(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE);
    if (!IsWindowReady()) {
        std::fputs("vask-frame-bench: could not open a window (is DISPLAY set?)\n", stderr);
        return EXIT_FAILURE;
    }
    SetTargetFPS(0);
    Image sheet = read_tile_sheet();
    load_tilemap(sheet);
    UnloadImage(sheet);
    if (tilemap_image.id == 0) {
        std::fputs("vask-frame-bench: could not load " VASK_SOURCE_DIR "/assets/tiles.png\n", stderr);
        return EXIT_FAILURE;
    }
    make_scenes();
    warm_up();

    for (const Scene* scene : {&typical, &full}) {
        benchmark::RegisterBenchmark((std::string("frames_") + scene->name).c_str(), paired_frames, scene)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("status_line", status_line_formatting)->UseRealTime()->Unit(benchmark::kNanosecond);

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const CaptureFigures recorded = recording_frames();
    std::printf("frames not recording: median %.0f us, 99th percentile %.0f us\n", recorded.plain_median_us,
                recorded.plain_p99_us);
    std::printf("frames recording: median %.0f us, 99th percentile %.0f us; the recorded ones: median %.0f us\n",
                recorded.capturing_median_us, recorded.capturing_p99_us, recorded.taking_median_us);
    const CaptureFigures shots = screenshot_frames();
    std::printf("frames with no screenshot: median %.0f us, 99th percentile %.0f us\n", shots.plain_median_us,
                shots.plain_p99_us);
    std::printf(
        "frames taking screenshots: median %.0f us, 99th percentile %.0f us; those taking one: median %.0f us\n",
        shots.capturing_median_us, shots.capturing_p99_us, shots.taking_median_us);
    finish_capture();
    unload_tilemap();
    CloseWindow();

    if (results_path.empty()) return EXIT_SUCCESS;
    std::ofstream out(results_path, std::ios::app);
    for (const auto& [name, value] : reporter.medians) out << name << ' ' << value << '\n';
    out << "record_plain_median_us " << recorded.plain_median_us << '\n';
    out << "record_plain_p99_us " << recorded.plain_p99_us << '\n';
    out << "record_on_median_us " << recorded.capturing_median_us << '\n';
    out << "record_on_p99_us " << recorded.capturing_p99_us << '\n';
    out << "record_frames " << RECORDING_TURNS * FRAMES_PER_TURN << '\n';
    out << "shot_plain_median_us " << shots.plain_median_us << '\n';
    out << "shot_plain_p99_us " << shots.plain_p99_us << '\n';
    out << "shot_on_median_us " << shots.capturing_median_us << '\n';
    out << "shot_on_p99_us " << shots.capturing_p99_us << '\n';
    out << "shot_taking_median_us " << shots.taking_median_us << '\n';
    out << "shot_frames " << SCREENSHOT_TURNS * FRAMES_PER_TURN << '\n';
    out << "shot_every " << SCREENSHOT_EVERY << '\n';
    out << "trees_typical " << typical.trees << '\n';
    out << "trees_full " << full.trees << '\n';
    out << "draws_typical " << typical.draws.size() << '\n';
    out << "draws_full " << full.draws.size() << '\n';
    out << "gl_renderer " << gl_renderer << '\n';
    out << "gl_version " << gl_version << '\n';
    out << "raylib_version " << RAYLIB_VERSION << '\n';
    return out ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace game::bench

int main(int argc, char** argv)
{
    return game::bench::run_benchmarks(argc, argv);
}
