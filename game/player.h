// The player record, its interaction mode, and grid movement with collision.
#pragma once

#include <cstdint>
#include <span>

#include <raylib.h>

#include "game/world.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr float MOVE_DELAY = 0.15f;                  // seconds from a step until keys are read again
inline constexpr Color PLAYER_TINT = {0, 82, 172, 255};     // dark blue
inline constexpr Vector2 PLAYER_SHEET_CELL = {27.0f, 0.0f}; // column, row in the tile sheet
// raylib 6.0 keeps at most eight touch points; the rest of a longer list it drops.
inline constexpr int TOUCH_POINT_LIMIT = 8;

// raylib reads at most four gamepads.
inline constexpr int GAMEPAD_COUNT = 4;
// The part of the stick's travel, on either axis, that holds no key. A step is
// one whole cell, so nothing is gained from a light touch, while a worn stick
// at rest can read 0.2 or more and a thumb resting on it more still: only a
// deliberate push past half its travel walks. It also leaves room for the
// larger axis to be the one meant.
inline constexpr float STICK_DEAD_ZONE = 0.5f;

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------
enum InteractMode : std::int64_t {
    INTERACT = 0,
    ATTACK = 1,
};

struct Player {
    Vector2 position; // world pixels of the figure's top-left corner, multiples of TILE_SIZE
    float move_timer; // seconds until the movement keys are read again
    InteractMode mode;
};

// The movement keys held in one frame.
struct HeldKeys {
    bool d; // right
    bool a; // left
    bool w; // up
    bool s; // down
};

// What raylib reported of the fingers in one frame: its touch points' ids and
// its left mouse button, which a browser's touchstart presses and its touchend
// or touchcancel lifts, whichever finger it is.
struct TouchRead {
    int count;                  // touch points listed, 0 to TOUCH_POINT_LIMIT
    int ids[TOUCH_POINT_LIMIT]; // the ids of the first `count`
    bool button_down;
};

// What one frame made of the fingers, for the next frame to start from.
struct FingerState {
    TouchRead read;
    bool counted; // the touch points listed are fingers on the screen
};

// What one gamepad gave in one frame.
struct GamepadRead {
    bool available;
    bool right, left, up, down; // the d-pad's buttons, held
    float stick_x, stick_y;     // the left stick, -1 to 1 on each axis; y grows downwards
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
extern Player player;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Reads the frame time, the held keys, the gamepads and the fingers on the
// screen from raylib and moves the player; `view` is the camera the last frame
// was drawn with.
void handle_player_input(Player& player, const World& world, const Camera2D& view);

// The movement keys that the keyboard holds, as `key_down` (raylib's IsKeyDown
// in the game) answers for each raylib key code: D or Right, A or Left, W or
// Up, S or Down.
HeldKeys keyboard_held_keys(bool (*key_down)(int key));

// The movement keys that the available ones of `pads` hold, together: each
// d-pad button its direction, and the left stick pushed past STICK_DEAD_ZONE
// the direction of its larger axis, ties to the horizontal one.
HeldKeys gamepad_held_keys(std::span<const GamepadRead> pads);

// The movement key that a finger at `touch` (window pixels) holds, in a window of
// `window_width` x `window_height` pixels drawn through `view`, whose target is the
// centre of the player's cell: the larger axis of the finger's offset from that
// centre, ties to the horizontal one. None inside the player's on-screen cell or
// outside the window.
HeldKeys touch_held_keys(Vector2 touch, int window_width, int window_height, const Camera2D& view);

// Whether the touch points of `now` are fingers on the screen, given the last
// frame's `last`. raylib 6.0's web platform takes one point off its list for a
// touchend and none for a touchcancel, and a browser lifts the left button on
// either. So: no point, no finger; the button down means a touchstart came
// last, and every point counts; the button lifted in this frame counts the
// points only when one of the last frame's points is gone from the list (a
// touchend, not a touchcancel); the button up since an earlier frame keeps the
// last frame's answer, since only a touchstart adds a finger. (A touchcancel
// after a lift has left the button up changes nothing that raylib reports: the
// page then takes the cancelled points off raylib's list itself.)
FingerState next_finger_state(const FingerState& last, const TouchRead& now);

// Keys held in either `a` or `b`, as keys held together.
HeldKeys held_together(HeldKeys a, HeldKeys b);

// The movement rule itself: counts the move timer down by `frame_time` (seconds)
// and, once it has run out, steps one cell for each held key in the order
// D, A, W, S, each from the cell the steps before it left.
void move_player(Player& player, const World& world, float frame_time, HeldKeys keys);

// True when the cell at `target` (cell units) blocks a step.
bool will_collide(const World& world, Vector2 target);

// Draws the player figure; call in camera mode after the world.
void draw_player(const Player& player);

} // namespace game
