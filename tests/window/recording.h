// Checks of the game's GIF recordings, shared by the Linux capture tests and
// the Windows game's tests under Wine: the recording read back by Pillow's own
// GIF reader (its code shares nothing with giflib, which the game encodes
// with), frame by frame.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/window/game_fixture.h"

namespace game::testing {

// A way to end the game from outside it.
struct Ending {
    const char* name;
    void (*end)(const WindowProcess& game);
    bool system_ends_it; // the system may end the process once the game has had its say
};

// Escape, and a window manager's close button (which is what a close from
// the taskbar sends a Windows program, too).
inline constexpr Ending ESCAPE = {"Escape", [](const WindowProcess& game) { game.press("Escape"); }, false};
inline constexpr Ending CLOSE_BUTTON = {"CloseButton", [](const WindowProcess& game) { game.request_close(); }, false};

// An ending's name in a test's parameters.
inline void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.name;
}

// The recording indicator's red somewhere near the bottom-left corner.
bool shows_indicator(const Screenshot& shot);

// A PNG read back with raylib's loader; empty when it cannot be read.
Screenshot read_image(const std::filesystem::path& path);

std::string read_file(const std::filesystem::path& path);

// A GIF as Pillow decodes it.
struct DecodedGif {
    bool decoded = false;
    std::string output; // the decoder's messages
    int width = 0, height = 0;
    std::vector<int> delays_ms;
    std::vector<Screenshot> frames;
};

DecodedGif decode_gif(const std::filesystem::path& gif);

// The GIF of a recording that was saved whole, read into `gif`: it ends in
// its trailer, and Pillow reads every frame of the game's to the end.
void expect_whole_recording(const std::filesystem::path& path, DecodedGif& gif);

// The game once its display (an X server, a Wayland compositor) went away
// under a recording: it ends within EXIT_TIMEOUT with status 1, says
// `display_line` once and saves `gif` whole. `display` names the display in
// the failure's sentence.
void expect_saved_after_display_end(WindowProcess& game, const std::string& display, const std::string& display_line,
                                    const std::filesystem::path& gif);

// How many times `part` is found in `text` (a log's lines, say).
int count_of(const std::string& text, const std::string& part);

class CaptureWindowTest : public GameWindowTest {
protected:
    // The whole path by which the game's log names the capture `file`, as the
    // game's system spells it.
    virtual std::string logged_path(const std::filesystem::path& file) const
    {
        return (std::filesystem::canonical(file.parent_path()) / file.filename()).string();
    }

    // Records about 2 s with one step right at 0.7 s (the cell right of the
    // player must be free), stops, and checks the file the game names in its
    // log as `name` in `folder`: its size, a frame count of one frame in ten,
    // delays that add up to the time recorded, the world shifted by the step,
    // the player in the middle of every frame and no indicator in any.
    void record_two_seconds_with_a_step(WindowProcess& game, const std::filesystem::path& folder,
                                        const std::string& name);

    // Starts a recording, ends the game half a second later with `ending` and
    // checks that the game exits (with 0, unless the system ends it) and
    // `gif` is a whole GIF of the game's frames.
    void end_while_recording(WindowProcess& game, const std::filesystem::path& gif, const Ending& ending);
};

} // namespace game::testing
