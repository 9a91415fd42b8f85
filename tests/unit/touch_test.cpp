/*
 * Checks how touches become held keys and how those keys then move the player. Tables of window
 * points go through touch_held_keys, and the answers are compared as short key names such as "D"
 * or "none". Sequences of frames go through next_finger_state, each result fed into the next call,
 * to tell a lifted finger from a cancelled touch. The last tests pass a touch's keys on to
 * move_player, alone and joined with a keyboard key by held_together, on an otherwise empty grid.
 */
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "game/player.h"
#include "game/tiles.h"
#include "game/world.h"
#include "tests/unit/held_keys_name.h"

namespace game {
namespace {

constexpr float FRAME = 1.0f / 60.0f; // seconds

// The game's camera in its 1280 x 720 window: the player's centre at window pixel (640, 360).
constexpr Camera2D VIEW = {{640.0f, 360.0f}, {88.0f, 88.0f}, 0.0f, CAMERA_ZOOM};

// One point and its expected answer; keys is "none" when the point must hold no key.
struct TouchCase {
    float x, y;        // window pixels
    const char* keys;  // as named()
    const char* where; // what the case is about
};

// Takes a begin and end pointer so that tables of any length fit. The size and the camera are
// passed separately and must describe the same window.
void expect_touches(const TouchCase* begin, const TouchCase* end, int width, int height, const Camera2D& view)
{
    for (const TouchCase* c = begin; c != end; c++) {
        EXPECT_EQ(named(touch_held_keys({c->x, c->y}, width, height, view)), c->keys)
            << c->where << " at " << c->x << ", " << c->y;
    }
}

// Offsets are measured from (640, 360). Point (900, 200) is 260 right and 160 up, so D wins; (700,
// 100) is 60 right and 260 up, so W wins. At (740, 260) both are 100, and the tie goes to D.
TEST(TouchHeldKeys, TheLargerAxisOfTheOffsetFromThePlayerPicksTheKey)
{
    const TouchCase cases[] = {
        {900, 360, "D", "right of the player"},
        {100, 360, "A", "left of the player"},
        {640, 100, "W", "above the player"},
        {640, 700, "S", "below the player"},
        {900, 200, "D", "up and right, more right"},
        {700, 100, "W", "up and right, more up"},
        {500, 400, "A", "down and left, more left"},
        {600, 700, "S", "down and left, more down"},
        {1279, 719, "D", "the bottom-right window pixel"},
        {0, 0, "A", "the top-left window pixel"},
        {740, 260, "D", "a tie of the axes goes to the horizontal one"},
        {540, 460, "A", "a tie the other way"},
    };
    expect_touches(std::begin(cases), std::end(cases), WINDOW_WIDTH, WINDOW_HEIGHT, VIEW);
}

// Both areas include their first edge and exclude their last: 624 and 655.9 are inside the cell
// while 656 is not, and x = 1280 is already outside the window. Being outside the cell on one axis
// is enough for a key. At (656, 376) the offsets tie at 16, so D wins again.
TEST(TouchHeldKeys, NothingInsideThePlayersCellOrOutsideTheWindow)
{
    // The player's cell covers window pixels 624 to 655 and 344 to 375.
    const TouchCase cases[] = {
        {640, 360, "none", "the player's centre"},
        {624, 344, "none", "the cell's top-left pixel"},
        {655.9f, 375.9f, "none", "the cell's bottom-right pixel"},
        {623.9f, 360, "A", "just left of the cell"},
        {656, 360, "D", "just right of the cell"},
        {640, 343.9f, "W", "just above the cell"},
        {640, 376, "S", "just below the cell"},
        {656, 376, "D", "just off the cell's bottom-right corner"},
        {-1, 360, "none", "left of the window"},
        {1280, 360, "none", "right of the window"},
        {640, -0.5f, "none", "above the window"},
        {640, 720, "none", "below the window"},
    };
    expect_touches(std::begin(cases), std::end(cases), WINDOW_WIDTH, WINDOW_HEIGHT, VIEW);
}

TEST(TouchHeldKeys, FollowsTheCameraOfAResizedOrZoomedWindow)
{
    // A 400 x 300 window re-centred on the player at (200, 150); at zoom 1 the cell is 16 pixels wide.
    const Camera2D small = {camera_offset_for_window(400, 300), {88.0f, 88.0f}, 0.0f, 1.0f};
    // At zoom 1 the cell covers x 192 to 207 and y 142 to 157. The point (209, 150) would still be
    // in the cell at the normal zoom, and (500, 150) would still be in a 1280-pixel window, so
    // fixed sizes would fail here.
    const TouchCase cases[] = {
        {200, 150, "none", "the player's centre"},
        {207, 157, "none", "inside the 16-pixel cell"},
        {209, 150, "D", "right of the 16-pixel cell, inside a 32-pixel one"},
        {200, 141, "W", "above the 16-pixel cell"},
        {399, 150, "D", "the right edge"},
        {500, 150, "none", "beyond the narrower window"},
        {200, 299, "S", "the bottom edge"},
        {200, 300, "none", "below the lower window"},
    };
    expect_touches(std::begin(cases), std::end(cases), 400, 300, small);
}

// One frame's touch points (ids, in raylib's order), the left button, and
// whether the fingers should count after it.
struct FingerFrame {
    std::vector<int> ids;
    bool button_down;
    bool counted;
};

// The frames run in order, and each result depends on those before it.
struct FingerCase {
    const char* what;
    std::vector<FingerFrame> frames; // from a start with no finger
};

// When the button goes up, a finger missing from the list means a lift, and those left still
// count; an unchanged list means a cancel. Comparing the number of points is not enough: {0}
// followed by {1} stays at one point, yet finger 1 must count. If the button was already up and
// the list stays the same, the earlier answer holds, which is why {0} with the button up counts in
// one case and not in another.
TEST(NextFingerState, CountsTheFingersLeftDownAndNoneAfterACancel)
{
    const FingerCase cases[] = {
        {"one finger held, then lifted", {{{0}, true, true}, {{0}, true, true}, {{}, false, false}}},
        {"one finger cancelled: its point stays listed", {{{0}, true, true}, {{0}, false, false}, {{0}, false, false}}},
        {"a touch after a cancel", {{{0}, true, true}, {{0}, false, false}, {{1}, true, true}}},
        {"two fingers, the later lifted",
         {{{0, 1}, true, true}, {{0}, false, true}, {{0}, false, true}, {{}, false, false}}},
        {"two fingers, the first lifted",
         {{{0, 1}, true, true}, {{1}, false, true}, {{1}, false, true}, {{}, false, false}}},
        {"two fingers cancelled together", {{{0, 1}, true, true}, {{0, 1}, false, false}, {{0, 1}, false, false}}},
        {"one of two lifted, put down again, the other lifted",
         {{{0, 1}, true, true}, {{1}, false, true}, {{1, 2}, true, true}, {{2}, false, true}, {{2}, false, true}}},
        {"one finger down and the other lifted within a frame", {{{0}, true, true}, {{1}, false, true}}},
        {"a touch begun and cancelled within a frame", {{{0}, false, false}, {{0}, false, false}}},
        {"the mouse's button, with no touch point", {{{}, true, false}, {{}, false, false}}},
    };
    for (const FingerCase& c : cases) {
        // Each case starts afresh, while inside a case the state is carried from frame to frame.
        FingerState state = {};
        for (std::size_t f = 0; f < c.frames.size(); f++) {
            TouchRead read = {};
            // The count tells how many entries of ids are valid, so it must match what is copied.
            read.count = static_cast<int>(c.frames[f].ids.size());
            std::copy(c.frames[f].ids.begin(), c.frames[f].ids.end(), read.ids);
            read.button_down = c.frames[f].button_down;
            state = next_finger_state(state, read);
            EXPECT_EQ(state.counted, c.frames[f].counted) << c.what << ", frame " << f + 1;
        }
    }
}

// A key held on both sides is still held once, and an empty HeldKeys adds nothing. The first field
// is D and the third W, the order in which named() writes them.
TEST(HeldTogether, KeysOfEitherAreHeld)
{
    const HeldKeys d = {true, false, false, false};
    const HeldKeys w = {false, false, true, false};
    EXPECT_EQ(named(held_together(d, w)), "DW");
    EXPECT_EQ(named(held_together(d, d)), "D");
    EXPECT_EQ(named(held_together({}, w)), "W");
    EXPECT_EQ(named(held_together({}, {})), "none");
    EXPECT_EQ(named(held_together({true, true, true, true}, {})), "DAWS");
}

// The keys of a touch go through the movement rule as held keys: the same pace,
// the same collisions, and together with keys a diagonal step.
class TouchMovementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hero starts in cell (5, 5), as 80 / 16 = 5, with no tree anywhere until a test
        // places one.
        fill_world_grid_with_nothing(grid);
        hero = {{80.0f, 80.0f}, 0.0f, INTERACT};
    }
    Vector2 cell() const { return get_player_grid_position(hero); }

    World grid;
    Player hero;
};

TEST_F(TouchMovementTest, AHeldTouchStepsAtTheHeldKeyPaceAndATreeStopsIt)
{
    // The grid is indexed by x first: this tree is in the hero's row, four cells to the right.
    grid[9][5] = tree_tile;
    const HeldKeys right = touch_held_keys({1000, 360}, WINDOW_WIDTH, WINDOW_HEIGHT, VIEW);
    int steps_frames[8] = {};
    int steps = 0;
    // The bound on steps keeps the writes inside the array if the hero moves too often. A hundred
    // frames are far more than three steps need, so a hero that passed the tree would be noticed.
    for (int frame = 1; frame <= 100 && steps < 8; frame++) {
        const float before = hero.position.x;
        move_player(hero, grid, FRAME, right);
        if (hero.position.x != before) steps_frames[steps++] = frame;
    }
    // Steps on frames 1, 11 and 21 (a key's pace at exactly 1/60 s), then the tree at cell 9.
    EXPECT_EQ(steps, 3);
    // The first step comes at once and the others ten frames apart. Three steps from cell 5 end at
    // cell 8, next to the tree.
    EXPECT_EQ(steps_frames[0], 1);
    EXPECT_EQ(steps_frames[1], 11);
    EXPECT_EQ(steps_frames[2], 21);
    EXPECT_EQ(cell().x, 8);
    EXPECT_EQ(cell().y, 5);
}

// A single call must move the hero on both axes, from (5, 5) to (6, 4), as up lowers y. The timer
// then holds one full delay, as after any single step.
TEST_F(TouchMovementTest, ATouchAndAKeyStepAsTwoKeysHeldTogether)
{
    const HeldKeys up_key = {false, false, true, false};
    const HeldKeys right_touch = touch_held_keys({1000, 360}, WINDOW_WIDTH, WINDOW_HEIGHT, VIEW);
    move_player(hero, grid, FRAME, held_together(up_key, right_touch));
    EXPECT_EQ(cell().x, 6);
    EXPECT_EQ(cell().y, 4);
    EXPECT_EQ(hero.move_timer, MOVE_DELAY);
}

} // namespace
} // namespace game
