// The keyboard's and the gamepads' ways of holding the movement keys.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/player.h"
#include "game/world.h"
#include "tests/unit/held_keys_name.h"

namespace game {
namespace {

constexpr float FRAME = 1.0f / 60.0f; // seconds

// The keys down in the keyboard that `key_down_now` answers for.
std::vector<int> keys_down;

// A plain function of the key has no room for a test's own data, so the set it searches has to
// live in `keys_down`, outside it.
bool key_down_now(int key)
{
    return std::find(keys_down.begin(), keys_down.end(), key) != keys_down.end();
}

// Sets the whole keyboard for one question: the assignment replaces the previous set, so no key
// stays down from an earlier case. It has to come before the call, which reads `keys_down` through
// `key_down_now`.
HeldKeys held_with(const std::vector<int>& down)
{
    keys_down = down;
    return keyboard_held_keys(key_down_now);
}

TEST(KeyboardHeldKeys, ArrowsHoldTheirLettersAndBothTogetherAreHeldKeys)
{
    // An arrow and its letter merge into one held key, while opposite directions are both kept:
    // right with KEY_A gives "DA", not "none". `named` writes D, A, W, S in that fixed order, so
    // the expected text must follow it whatever the order of the keys in `down`.
    const struct {
        std::vector<int> down;
        const char* keys;
    } cases[] = {
        {{}, "none"},
        {{KEY_D}, "D"},
        {{KEY_A}, "A"},
        {{KEY_W}, "W"},
        {{KEY_S}, "S"},
        {{KEY_RIGHT}, "D"},
        {{KEY_LEFT}, "A"},
        {{KEY_UP}, "W"},
        {{KEY_DOWN}, "S"},
        {{KEY_RIGHT, KEY_D}, "D"},
        {{KEY_RIGHT, KEY_UP}, "DW"},
        {{KEY_D, KEY_UP}, "DW"},
        {{KEY_LEFT, KEY_S}, "AS"},
        {{KEY_RIGHT, KEY_A}, "DA"},
        {{KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_DOWN}, "DAWS"},
        {{KEY_SPACE, KEY_E, KEY_KP_6, KEY_ENTER}, "none"},
    };
    for (const auto& c : cases) {
        std::string down;
        for (int key : c.down) down += std::to_string(key) + " ";
        // `named` returns a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(named(held_with(c.down)), c.keys) << "raylib keys down: " << down;
    }
}

// One available pad with its d-pad and its stick as given.
GamepadRead pad(bool right, bool left, bool up, bool down, float x, float y)
{
    // The leading true marks the pad as available; without it the record would count as nothing
    // held.
    return {true, right, left, up, down, x, y};
}

GamepadRead stick(float x, float y)
{
    return pad(false, false, false, false, x, y);
}

// One pad and the keys it should hold, spelled as `named` spells them; `what` is used only in the
// failure message.
struct PadCase {
    GamepadRead pad;
    const char* keys;
    const char* what;
};

void expect_pads(std::initializer_list<PadCase> cases)
{
    for (const PadCase& c : cases) {
        // The braces pass a pointer to the case's own record and a count of one, so each case is
        // read as if a single pad were connected.
        EXPECT_EQ(named(gamepad_held_keys({&c.pad, 1})), c.keys)
            << c.what << " (stick " << c.pad.stick_x << ", " << c.pad.stick_y << ")";
    }
}

TEST(GamepadHeldKeys, EachDpadButtonAndEachStickDirection)
{
    // The stick gives one direction at a time, that of its larger axis: (0.9, -0.6) is D alone,
    // although 0.6 is past the dead zone too. The d-pad has no such limit, so right and up
    // together give "DW".
    expect_pads({
        {pad(false, false, false, false, 0, 0), "none", "nothing held, the stick at rest"},
        {pad(true, false, false, false, 0, 0), "D", "d-pad right"},
        {pad(false, true, false, false, 0, 0), "A", "d-pad left"},
        {pad(false, false, true, false, 0, 0), "W", "d-pad up"},
        {pad(false, false, false, true, 0, 0), "S", "d-pad down"},
        {pad(true, false, true, false, 0, 0), "DW", "d-pad right and up"},
        {stick(1, 0), "D", "stick right"},
        {stick(-1, 0), "A", "stick left"},
        {stick(0, -1), "W", "stick up: y grows downwards"},
        {stick(0, 1), "S", "stick down"},
        {stick(0.9f, -0.6f), "D", "up and right, more right"},
        {stick(0.6f, -0.9f), "W", "up and right, more up"},
        {stick(-0.7f, 0.3f), "A", "down and left, more left"},
        {stick(-0.3f, 0.7f), "S", "down and left, more down"},
        {stick(0.2f, -0.8f), "W", "the larger axis past the dead zone, the smaller inside it"},
    });
}

TEST(GamepadHeldKeys, TheStickCountsOnlyPastItsDeadZone)
{
    // Has to stay just above STICK_DEAD_ZONE. The edge itself still reads as nothing, so the
    // comparison is strict, and each axis is measured by itself: (0.45, 0.45) is a push of about
    // 0.64, yet neither axis gets past the edge.
    const float past = 0.51f;
    expect_pads({
        {stick(STICK_DEAD_ZONE, 0), "none", "right, on the dead zone's edge"},
        {stick(past, 0), "D", "right, just past the edge"},
        {stick(-STICK_DEAD_ZONE, 0), "none", "left, on the edge"},
        {stick(-past, 0), "A", "left, just past the edge"},
        {stick(0, -STICK_DEAD_ZONE), "none", "up, on the edge"},
        {stick(0, -past), "W", "up, just past the edge"},
        {stick(0, STICK_DEAD_ZONE), "none", "down, on the edge"},
        {stick(0, past), "S", "down, just past the edge"},
        {stick(0.45f, 0.45f), "none", "both axes inside, though the push is longer than the dead zone"},
        {stick(0.1f, -0.2f), "none", "a resting stick's drift"},
    });
}

TEST(GamepadHeldKeys, ATieOfTheStickAxesGoesToTheHorizontal)
{
    // With equal sizes the sign of x alone picks the key, so (0.6, -0.6) is D and the upward half
    // of the push is lost.
    expect_pads({
        {stick(0.8f, 0.8f), "D", "down and right"},
        {stick(-0.8f, -0.8f), "A", "up and left"},
        {stick(0.6f, -0.6f), "D", "up and right"},
        {stick(-1, 1), "A", "down and left, all the way"},
    });
}

TEST(GamepadHeldKeys, TheStickAndTheDpadTogetherAreHeldKeys)
{
    // The two sources are joined, not ranked. That lets a d-pad and a stick make a diagonal
    // together, and it keeps both sides of a contradiction: d-pad right with stick left is "DA",
    // which the movement rule then has to settle.
    expect_pads({
        {pad(false, false, true, false, 0.9f, 0), "DW", "d-pad up, stick right"},
        {pad(true, false, false, false, 0.9f, 0), "D", "both right"},
        {pad(true, false, false, false, -0.9f, 0), "DA", "d-pad right, stick left"},
        {pad(false, false, false, true, 0.3f, 0), "S", "d-pad down, stick inside the dead zone"},
    });
}

TEST(GamepadHeldKeys, EveryAvailablePadCountsAndNoOtherDoes)
{
    // A pad that is not available reads as nothing held, whatever its record says.
    const GamepadRead gone = {false, true, true, true, true, 1, 1};
    // The pads that count sit between ones that do not, so stopping at the first missing pad would
    // lose both keys. W comes from index 1 and D from index 3; a view of the first three therefore
    // gives W alone.
    const GamepadRead pads[GAMEPAD_COUNT] = {gone, stick(0, -0.9f), gone, pad(true, false, false, false, 0, 0)};
    EXPECT_EQ(named(gamepad_held_keys({&gone, 1})), "none");
    EXPECT_EQ(named(gamepad_held_keys(pads)), "DW") << "the second and the fourth pad";
    EXPECT_EQ(named(gamepad_held_keys({pads, 3})), "W") << "the first three";
    EXPECT_EQ(named(gamepad_held_keys({pads + 3, 1})), "D") << "the last one alone";
    EXPECT_EQ(named(gamepad_held_keys({})), "none") << "no pads";
}

// A held d-pad or stick goes through the movement rule as a held key does.
TEST(GamepadHeldKeys, AHeldStickStepsAtTheHeldKeyPaceAndATreeStopsIt)
{
    // Static storage keeps the whole grid off the stack. It starts out filled with nothing so that
    // the wall below is the one obstacle.
    static World grid;
    fill_world_grid_with_nothing(grid);
    grid[5][9] = {WALL, {}, {}};
    Player hero = {{80.0f, 80.0f}, 0.0f, INTERACT};
    // The x of 0.05 is inside the dead zone, so the stick reads as S alone and the player stays in
    // column 5.
    const GamepadRead down = stick(0.05f, 0.7f);
    std::vector<int> step_frames;
    // Goes on far beyond the third step, so that a step through the wall on a later frame would
    // add an entry to `step_frames`.
    for (int frame = 1; frame <= 100; frame++) {
        const float before = hero.position.y;
        move_player(hero, grid, FRAME, gamepad_held_keys({&down, 1}));
        // Exact comparison is enough here: a frame that waits or is refused leaves the position
        // untouched, and a step moves it by a whole tile. From row 5 the three steps reach rows 6,
        // 7 and 8.
        if (hero.position.y != before) step_frames.push_back(frame);
    }
    // Frames 1, 11 and 21 (a key's pace at exactly 1/60 s), then the tree at cell (5, 9).
    EXPECT_EQ(step_frames, (std::vector<int>{1, 11, 21}));
    EXPECT_EQ(get_player_grid_position(hero).x, 5);
    EXPECT_EQ(get_player_grid_position(hero).y, 8);
}

} // namespace
} // namespace game
