// Takes the pictures for the README: starts the real game, saves its first
// frame, walks a few steps and saves the frame again.
// Usage: vask-screenshot OUTPUT_FOLDER
#include <cstdio>
#include <string>

#include "tests/window/game_fixture.h"

using namespace game::testing;

namespace {

struct Step {
    const char* key;
    int x, y;
};

// Right and down first, so the picture shows the grid rather than the open space beyond its edge.
constexpr Step STEPS[] = {{"d", 1, 0}, {"s", 0, 1}, {"w", 0, -1}, {"a", -1, 0}};
constexpr int WALK = 6; // steps

int fail(const std::string& message)
{
    std::fprintf(stderr, "vask-screenshot: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    WindowProcess game(Launch{VASK_GAME_BINARY, {}, VASK_SOURCE_DIR, true});
    Screenshot shot;
    if (!game.find_window(GAME_TITLE))
        return fail("no game window appeared; the game " + game.state() + ":\n" + game.output());
    if (!game.wait_for_frame(shows_first_frame, shot, START_TIMEOUT)) return fail("the game drew no first frame");
    if (!save_png(shot, folder + "/screenshot-start.png")) return fail("cannot write into " + folder);

    for (int walked = 0; walked < WALK; walked++) {
        const CellMap map = tree_map(shot);
        const Step* free = nullptr;
        for (const Step& step : STEPS) {
            if (map.at(step.x, step.y) == 0) {
                free = &step;
                break;
            }
        }
        if (free == nullptr || !tap_and_step(game, free->key, free->x, free->y, shot).stepped) break;
    }
    if (!save_png(shot, folder + "/screenshot.png")) return fail("cannot write into " + folder);

    game.press("Escape");
    const auto status = game.wait_for_exit();
    game.release("Escape");
    if (!status || *status != 0) return fail("the game did not exit cleanly");
    std::printf("wrote %s/screenshot-start.png and %s/screenshot.png\n", folder.c_str(), folder.c_str());
    return 0;
}
