// F11 and Alt + Enter: the window covers the screen with the view re-centred,
// the next press gives back the game's own window, and Escape still quits.
#include <string>

#include "tests/window/game_fixture.h"

namespace game::testing {
namespace {

struct Toggle {
    const char* name;
    std::initializer_list<const char*> keys; // X keysym names, pressed in order
};

const Toggle TOGGLES[] = {
    {"F11", {"F11"}},
    {"LeftAltEnter", {"Alt_L", "Return"}},
    {"RightAltEnter", {"Alt_R", "Return"}},
};

void PrintTo(const Toggle& toggle, std::ostream* out)
{
    *out << toggle.name;
}

class FullScreenTest : public GameWindowTest, public ::testing::WithParamInterface<Toggle> {};

TEST_P(FullScreenTest, CoversTheScreenComesBackAndEscapeQuitsFromIt)
{
    auto game = start_game();
    ASSERT_TRUE(game);
    const std::string status = status_line_at_start(shot);
    // raylib's own drawing of the status line is made now, in the window: a
    // second program's window opened over the full-screen game takes the
    // screen and, at the wrong moment, the Escape meant for it.
    reference_text(status);
    const auto keys = GetParam().keys;
    ASSERT_NO_FATAL_FAILURE(expect_full_screen_after(*game, keys, status));
    ASSERT_NO_FATAL_FAILURE(expect_window_after(*game, keys, status));
    // Once more: raylib gives back the first window's size every time.
    ASSERT_NO_FATAL_FAILURE(expect_full_screen_after(*game, keys, status));
    ASSERT_NO_FATAL_FAILURE(expect_window_after(*game, keys, status));
    ASSERT_NO_FATAL_FAILURE(expect_full_screen_after(*game, keys, status));
    quit(*game);
}

INSTANTIATE_TEST_SUITE_P(Keys, FullScreenTest, ::testing::ValuesIn(TOGGLES),
                         [](const ::testing::TestParamInfo<Toggle>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game::testing
