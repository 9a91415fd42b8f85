/*
 * Checks, with plain records of keys and no window, which key combinations switch full screen on
 * or off.
 */
#include <gtest/gtest.h>

#include "game/full_screen.h"

namespace game {
namespace {

TEST(TogglesFullScreen, F11OrEnterWithEitherAlt)
{
    // The four flags are F11, Enter, left Alt and right Alt, in that order. F11 works with or
    // without Alt, while Enter needs at least one Alt.
    const struct {
        FullScreenKeys keys;
        bool toggles;
        const char* what;
    } cases[] = {
        {{false, false, false, false}, false, "nothing"},
        {{true, false, false, false}, true, "F11"},
        {{true, false, true, false}, true, "F11 with Alt"},
        {{false, true, true, false}, true, "Enter with the left Alt"},
        {{false, true, false, true}, true, "Enter with the right Alt"},
        {{false, true, true, true}, true, "Enter with both Alts"},
        {{false, true, false, false}, false, "Enter alone"},
        {{false, false, true, true}, false, "the Alts alone"},
    };
    for (const auto& c : cases) EXPECT_EQ(toggles_full_screen(c.keys), c.toggles) << c.what;
}

} // namespace
} // namespace game
