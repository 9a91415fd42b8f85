// Reading the game's screen: where the player is, which visible cells hold a
// tree, how far the world moved between two frames, and the status text.
#pragma once

#include <optional>
#include <vector>

#include "tests/window/harness.h"

namespace game::testing {

inline constexpr int CELL_PIXELS = 32; // one 16-pixel cell at zoom 2

// Pixels (half-open) of the top-left area that the counter and the status line use.
inline constexpr int TEXT_RIGHT = 720;
inline constexpr int TEXT_BOTTOM = 50;
inline constexpr int STATUS_TOP = 25;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // pixels, half-open; empty when left == right
    bool empty() const { return left >= right || top >= bottom; }
};

// The bounding box of the player's tint.
Box player_box(const Screenshot& shot);

// True when every pixel of `box` passes `test`.
template <typename Test>
bool all_pixels(const Screenshot& shot, Box box, Test test)
{
    for (int y = box.top; y < box.bottom; y++) {
        for (int x = box.left; x < box.right; x++) {
            if (!test(shot.at(x, y))) return false;
        }
    }
    return true;
}

// Window pixels of the cell `dx`, `dy` cells from the player's, for a player
// drawn centred in the window.
Box cell_box(const Screenshot& shot, int dx, int dy);

// Which cells around the player hold a tree, for the cells that lie wholly in
// the window and clear of the text and the player.
struct CellMap {
    int min_dx = 0, max_dx = 0, min_dy = 0, max_dy = 0;
    std::vector<signed char> state; // 1 tree, 0 free, -1 not seen

    int at(int dx, int dy) const; // -1 outside the map
};

CellMap tree_map(const Screenshot& shot);

// The number of cells, 0 to `most`, by which the player moved along (`step_x`,
// `step_y`) between the two maps: the one shift under which every cell seen in
// both agrees. Nothing when no shift or more than one fits.
std::optional<int> player_shift(const CellMap& before, const CellMap& after, int step_x, int step_y, int most);

// True when anything in the text corner differs between the two frames.
bool text_changed(const Screenshot& before, const Screenshot& after);

// True when the two frames agree everywhere but the counter's band, whose
// number changes with the machine's load while the world stands still.
bool same_beside_counter(const Screenshot& a, const Screenshot& b);

// True when the status-line band shows exactly the red pixels of `reference`.
bool status_text_matches(const Screenshot& shot, const Screenshot& reference);

struct Tap {
    bool stepped = false; // the world moved by exactly one cell the key's way
    milliseconds held{0}; // from pressing the key to letting it go
};

// Holds `key` until the status line changes, then lets it go and checks that
// the world moved one cell along (`step_x`, `step_y`); the frame after the
// change is left in `shot`.
Tap tap_and_step(const WindowProcess& game, const char* key, int step_x, int step_y, Screenshot& shot);

} // namespace game::testing
