// The player record, its interaction mode, and grid movement with collision.
#pragma once

#include <cstdint>

#include <raylib.h>

#include "game/world.h"

namespace game {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------
inline constexpr float MOVE_DELAY = 0.15f;                  // seconds from a step until keys are read again
inline constexpr Color PLAYER_TINT = {0, 82, 172, 255};     // dark blue
inline constexpr Vector2 PLAYER_SHEET_CELL = {27.0f, 0.0f}; // column, row in the tile sheet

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

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
extern Player player;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Reads the frame time and the held keys from raylib and moves the player.
void handle_player_input(Player& player, const World& world);

// The movement rule itself: counts the move timer down by `frame_time` (seconds)
// and, once it has run out, steps one cell for each held key in the order
// D, A, W, S, each from the cell the steps before it left.
void move_player(Player& player, const World& world, float frame_time, HeldKeys keys);

// True when the cell at `target` (cell units) blocks a step.
bool will_collide(const World& world, Vector2 target);

// Draws the player figure; call in camera mode after the world.
void draw_player(const Player& player);

} // namespace game
