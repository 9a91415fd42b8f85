/*
 * Checks the key rule for switching full screen by passing a table of held-key combinations to
 * toggles_full_screen and comparing each answer with the expected one.
 */
#include <gtest/gtest.h>

#include "game/full_screen.h"

namespace game {
namespace {

TEST(TogglesFullScreen, F11OrEitherEnterWithEitherAlt)
{
    // The flags are filled in by position, so reordering the members of FullScreenKeys would
    // change what the rows mean, possibly without a compile error.
    const struct {
        FullScreenKeys keys;
        bool toggles;
        const char* what;
    } cases[] = {
        // F11, Enter, the keypad's Enter, the left Alt, the right Alt
        {{false, false, false, false, false}, false, "nothing"},
        {{true, false, false, false, false}, true, "F11"},
        {{true, false, false, true, false}, true, "F11 with Alt"},
        {{false, true, false, true, false}, true, "Enter with the left Alt"},
        {{false, true, false, false, true}, true, "Enter with the right Alt"},
        {{false, true, false, true, true}, true, "Enter with both Alts"},
        {{false, false, true, true, false}, true, "the keypad's Enter with the left Alt"},
        {{false, false, true, false, true}, true, "the keypad's Enter with the right Alt"},
        {{false, true, false, false, false}, false, "Enter alone"},
        {{false, false, true, false, false}, false, "the keypad's Enter alone"},
        {{false, false, false, true, true}, false, "the Alts alone"},
    };
    // EXPECT_EQ does not stop at a mismatch, so the later rows still run, and the label tells
    // which one failed.
    for (const auto& c : cases) EXPECT_EQ(toggles_full_screen(c.keys), c.toggles) << c.what;
}

} // namespace
} // namespace game
