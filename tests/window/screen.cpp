/*
 * Turns screenshots into facts that tests can compare: where the player's tint lies, which cells
 * around the player hold trees, and whether the text bands changed. The cell grid is worked out
 * from the window's middle, not from where the tint was found, so it holds only while the player
 * is drawn centred. tap_and_step joins the parts: it maps the trees before and after a key press
 * and lets player_shift judge the move.
 */
#include "tests/window/screen.h"

#include <algorithm>

namespace game::testing {

Box player_box(const Screenshot& shot)
{
    // The box starts inside out, so the first matching pixel sets all four edges. With no match it
    // stays empty and an all-zero box is returned.
    Box box = {shot.width, shot.height, 0, 0};
    for (int y = 0; y < shot.height; y++) {
        for (int x = 0; x < shot.width; x++) {
            if (!is_player_shade(shot.at(x, y))) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box.empty() ? Box{} : box;
}

Box cell_box(const Screenshot& shot, int dx, int dy)
{
    const int left = shot.width / 2 - CELL_PIXELS / 2 + dx * CELL_PIXELS;
    const int top = shot.height / 2 - CELL_PIXELS / 2 + dy * CELL_PIXELS;
    return {left, top, left + CELL_PIXELS, top + CELL_PIXELS};
}

int CellMap::at(int dx, int dy) const
{
    if (dx < min_dx || dx > max_dx || dy < min_dy || dy > max_dy) return -1;
    // Cells lie row by row from the top left, the order in which tree_map pushes them. With min_dx
    // -19, min_dy -10 and 39 columns, cell 0, 0 is at 10 * 39 + 19 = 409.
    return state[static_cast<std::size_t>((dy - min_dy) * (max_dx - min_dx + 1) + (dx - min_dx))];
}

CellMap tree_map(const Screenshot& shot)
{
    CellMap map;
    const Box centre = cell_box(shot, 0, 0);
    // Integer division drops cells cut by the window's edge. At 1280 x 720 the centre cell starts
    // at 624, 344, which leaves 19 whole cells on either side and 10 above and below.
    map.min_dx = -(centre.left / CELL_PIXELS);
    map.max_dx = (shot.width - centre.right) / CELL_PIXELS;
    map.min_dy = -(centre.top / CELL_PIXELS);
    map.max_dy = (shot.height - centre.bottom) / CELL_PIXELS;
    for (int dy = map.min_dy; dy <= map.max_dy; dy++) {
        for (int dx = map.min_dx; dx <= map.max_dx; dx++) {
            const Box box = cell_box(shot, dx, dy);
            const bool under_text = box.left < TEXT_RIGHT && box.top < TEXT_BOTTOM;
            if ((dx == 0 && dy == 0) || under_text) {
                // Unseen cells still take a place, or every later index would be off.
                map.state.push_back(-1);
                continue;
            }
            map.state.push_back(all_pixels(shot, box, [](Rgb c) { return !is_tree_shade(c); }) ? 0 : 1);
        }
    }
    return map;
}

std::optional<int> player_shift(const CellMap& before, const CellMap& after, int step_x, int step_y, int most)
{
    std::optional<int> found;
    for (int n = 0; n <= most; n++) {
        bool fits = true;
        int trees_compared = 0;
        for (int dy = after.min_dy; dy <= after.max_dy && fits; dy++) {
            for (int dx = after.min_dx; dx <= after.max_dx && fits; dx++) {
                const int now = after.at(dx, dy);
                // After n steps, what is now at dx was n steps further along before. Cells unseen
                // in either map say nothing about the shift.
                const int then = before.at(dx + n * step_x, dy + n * step_y);
                if (now < 0 || then < 0) continue;
                fits = now == then;
                trees_compared += now;
            }
        }
        // Open ground alone would fit many shifts, so a fit counts only with at least one tree in
        // both maps.
        if (!fits || trees_compared == 0) continue;
        if (found) return std::nullopt;
        found = n;
    }
    return found;
}

bool text_changed(const Screenshot& before, const Screenshot& after)
{
    if (before.width != after.width || before.height != after.height) return true;
    for (int y = 0; y < TEXT_BOTTOM; y++) {
        for (int x = 0; x < TEXT_RIGHT && x < before.width; x++) {
            if (!(before.at(x, y) == after.at(x, y))) return true;
        }
    }
    return false;
}

bool same_beside_counter(const Screenshot& a, const Screenshot& b)
{
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; y++) {
        // Rows above STATUS_TOP start right of the counter; from there down whole rows are
        // compared, status line included.
        for (int x = y < STATUS_TOP ? TEXT_RIGHT : 0; x < a.width; x++) {
            if (!(a.at(x, y) == b.at(x, y))) return false;
        }
    }
    return true;
}

bool status_text_matches(const Screenshot& shot, const Screenshot& reference)
{
    if (shot.width != reference.width || shot.height != reference.height) return false;
    int red = 0;
    for (int y = STATUS_TOP; y < TEXT_BOTTOM; y++) {
        for (int x = 0; x < shot.width; x++) {
            const bool expected = reference.at(x, y) == STATUS_RED;
            if ((shot.at(x, y) == STATUS_RED) != expected) return false;
            red += expected;
        }
    }
    // A reference without any red would match a blank band, so it counts as no match.
    return red > 0;
}

Tap tap_and_step(const WindowProcess& game, const char* key, int step_x, int step_y, Screenshot& shot)
{
    const Screenshot before = game.capture();
    // The status line names the player's cell, so it changes with every step.
    // Reading back only its band is quick, which keeps the tap short.
    auto status_band = [&] { return game.capture(0, STATUS_TOP, TEXT_RIGHT, TEXT_BOTTOM - STATUS_TOP); };
    const Screenshot band_before = status_band();
    const auto pressed = Clock::now();
    game.press(key);
    const bool changed = wait_until([&] { return status_band().pixels != band_before.pixels; }, FRAME_TIMEOUT);
    // The key is let go even when the wait timed out, and before the slower full capture, which
    // would lengthen the hold.
    game.release(key);
    Tap tap;
    tap.held = std::chrono::duration_cast<milliseconds>(Clock::now() - pressed);
    shot = game.capture();
    // An ambiguous shift gives no value, which does not equal 1, so it counts as no step.
    tap.stepped = changed && player_shift(tree_map(before), tree_map(shot), step_x, step_y, 1) == 1;
    return tap;
}

} // namespace game::testing
