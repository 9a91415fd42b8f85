/*
 * Runs a private weston for the tests and turns the output of its command-line tools into window
 * lists and pictures. The constructor opens the key connection, starts the process, waits for its
 * shell and then finds its X window; the first step that fails leaves its reason in failure_ and
 * skips the rest. Later queries start weston-debug or weston-screenshooter through a shell,
 * reaching the same instance by the runtime folder and socket name fixed at construction.
 */
#include "tests/wayland/weston.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/window/recording.h"

namespace game::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* WESTON = "/usr/bin/weston";

// Standard output of a shell command.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // The exit status is dropped, so a failed command shows only as empty or partial output.
    pclose(pipe);
    return out;
}

// Keeps spaces and dollar signs literal for the shell; the text itself must hold no single quote.
std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

} // namespace

// The process id in the socket name keeps test programs that run at the same time apart.
Weston::Weston(int width, int height, int scale) : socket_("vask-test-" + std::to_string(getpid())), scale_(scale)
{
    if (access(WESTON, X_OK) != 0) {
        failure_ = "weston is not installed (Debian package weston)";
        return;
    }
    failure_ = open_keyboard();
    if (!failure_.empty()) return;
    // A private runtime folder: weston's socket, and nothing of a person's session.
    chmod(runtime_dir_.path.c_str(), 0700);
    // The scene graph queries need --debug, --no-config keeps a user's settings out, and an idle
    // time of 0 stops the screen from blanking during a slow test.
    process_ = std::make_unique<WindowProcess>(Launch{
        WESTON,
        {"--backend=x11-backend.so", "--use-pixman", "--debug", "--no-config", "--idle-time=0", "--socket=" + socket_,
         "--width=" + std::to_string(width), "--height=" + std::to_string(height), "--scale=" + std::to_string(scale)},
        runtime_dir_.path,
        true,
        {"XDG_RUNTIME_DIR=" + runtime_dir_.path}});
    const std::string socket_path = runtime_dir_.path + "/" + socket_;
    // The socket comes first; the shell's panel a moment later, after which
    // new windows are placed and focused.
    const bool up = wait_until(
        [&] {
            // A weston that has died also ends the wait, so the check below must ask again whether
            // it runs. The socket test comes first so that weston-debug is not started before
            // there is something to connect to.
            return !process_->running() ||
                   (fs::exists(socket_path) &&
                    run(std::string("env ") + client_variables() + " timeout 10 weston-debug scene-graph 2>/dev/null")
                            .find("panel for output") != std::string::npos);
        },
        START_TIMEOUT);
    if (!up || !process_->running()) {
        failure_ = "weston did not start (" + process_->state() + "):\n" + process_->output();
        return;
    }
    failure_ = find_keyboard_window();
}

Weston::~Weston()
{
    close_keyboard();
}

void Weston::end()
{
    // Does nothing where weston never started or has already ended.
    if (!process_ || !process_->running()) return;
    kill(process_->pid(), SIGKILL);
    process_->wait_for_exit();
}

std::string Weston::client_variables() const
{
    // Quoted because it is pasted into shell commands; client_environment gives the same two
    // values bare, as no shell reads them.
    return "XDG_RUNTIME_DIR=" + quoted(runtime_dir_.path) + " WAYLAND_DISPLAY=" + quoted(socket_);
}

std::vector<std::string> Weston::client_environment() const
{
    return {"XDG_RUNTIME_DIR=" + runtime_dir_.path, "WAYLAND_DISPLAY=" + socket_};
}

std::string Weston::log() const
{
    return process_ ? process_->output() : "";
}

std::vector<ToplevelView> Weston::toplevels() const
{
    const std::string graph =
        run(std::string("env ") + client_variables() + " timeout 10 weston-debug scene-graph 2>&1");
    // View 0 (role xdg_toplevel, PID 123, surface ID 19, top-level window 'Vask game' of vask-game, 0x...):
    //     position: (0, 39) -> (1280, 759)
    //     outputs: 0 (screen0) (primary)
    // (" of APP_ID" only where the window has an app_id.)
    static const std::regex toplevel(
        R"(role xdg_toplevel, PID (\d+), surface ID \d+, top-level window '([^']*)'(?: of ([^,]*))?, 0x)");
    static const std::regex subsurface(R"(role wl_subsurface, PID (\d+),)");
    static const std::regex position(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
    std::vector<ToplevelView> views;
    std::istringstream in(graph);
    std::smatch match;
    // The process whose sub-surface block is being read, or -1 outside such a block. It decides
    // whether a position line belongs to a window or to a sub-surface.
    long subsurface_pid = -1;
    Box subsurface_box;
    const auto box_of = [](const std::smatch& found) {
        return Box{std::stoi(found[1]), std::stoi(found[2]), std::stoi(found[3]), std::stoi(found[4])};
    };
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, match, toplevel)) {
            // The position stays empty until the window's first position line fills it. Without an
            // app_id the third group is unmatched and gives an empty string.
            views.push_back({std::stol(match[1]), match[2], match[3], {}, 0, {}});
            subsurface_pid = -1;
        } else if (std::regex_search(line, match, subsurface)) {
            subsurface_pid = std::stol(match[1]);
            // Cleared so that a block without a position line cannot inherit the previous
            // sub-surface's box.
            subsurface_box = {};
        } else if (!views.empty() && views.back().position.empty() && subsurface_pid == -1 &&
                   std::regex_search(line, match, position)) {
            views.back().position = box_of(match);
        } else if (subsurface_pid != -1 && std::regex_search(line, match, position)) {
            subsurface_box = box_of(match);
        } else if (subsurface_pid != -1 && line.find("outputs: ") != std::string::npos) {
            // A sub-surface on no output lists "[no outputs]" instead.
            for (ToplevelView& view : views) {
                // Sub-surfaces are tied to windows by process id alone: each window of that
                // process listed so far counts this one, and a window listed later does not.
                if (view.pid != subsurface_pid) continue;
                view.subsurfaces++;
                // Boxes are half-open, so a bar directly above the window ends where the window
                // starts: (0, 7) -> (1280, 39) fits a window at (0, 39) -> (1280, 759).
                if (subsurface_box.bottom == view.position.top && subsurface_box.left == view.position.left &&
                    subsurface_box.right == view.position.right) {
                    view.title_bar = subsurface_box;
                }
            }
            // Closes the block, so the sub-surface is counted once even if another outputs line
            // follows.
            subsurface_pid = -1;
        }
    }
    return views;
}

Screenshot Weston::screenshot() const
{
    // The loop below takes whatever picture it finds, so an old one left here could pass for the
    // new frame.
    for (const auto& entry : fs::directory_iterator(shots_dir_.path)) fs::remove(entry.path());
    run("cd " + quoted(shots_dir_.path) + " && env " + client_variables() +
        " timeout 20 weston-screenshooter >/dev/null 2>&1");
    // Stays a default Screenshot if the tool wrote no file.
    Screenshot shot;
    for (const auto& entry : fs::directory_iterator(shots_dir_.path)) shot = read_image(entry.path());
    return shot;
}

std::optional<ToplevelView> toplevel_of(const std::vector<ToplevelView>& views, long pid)
{
    // The first match wins where a process has several windows.
    for (const ToplevelView& view : views) {
        if (view.pid == pid) return view;
    }
    return std::nullopt;
}

Screenshot crop(const Screenshot& shot, Box box)
{
    Screenshot part;
    // A right or bottom edge equal to the picture's size still lies inside, since the box is
    // half-open.
    if (box.left < 0 || box.top < 0 || box.right > shot.width || box.bottom > shot.height || box.empty()) return part;
    part.width = box.right - box.left;
    part.height = box.bottom - box.top;
    for (int y = box.top; y < box.bottom; y++) {
        // Pixels are appended row by row from the top, left to right.
        for (int x = box.left; x < box.right; x++) part.pixels.push_back(shot.at(x, y));
    }
    return part;
}

} // namespace game::testing
