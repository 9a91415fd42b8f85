#include "game/player.h"

#include "game/tiles.h"

namespace game {

Player player;

// A movement key's step, in cells.
struct KeyStep {
    float dx;
    float dy;
};

// In the order the keys are examined: D, A, W, S.
static constexpr KeyStep KEY_STEPS[4] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};

void handle_player_input(Player& player, const World& world)
{
    const float frame_time = GetFrameTime();
    const HeldKeys keys = {IsKeyDown(KEY_D), IsKeyDown(KEY_A), IsKeyDown(KEY_W), IsKeyDown(KEY_S)};
    move_player(player, world, frame_time, keys);
}

void move_player(Player& player, const World& world, float frame_time, HeldKeys keys)
{
    Vector2 cell = get_player_grid_position(player);

    if (player.move_timer > 0) player.move_timer -= frame_time;
    if (player.move_timer > 0) return;

    const bool held[4] = {keys.d, keys.a, keys.w, keys.s};
    for (int i = 0; i < 4; i++) {
        if (!held[i]) continue;
        const Vector2 target = {cell.x + KEY_STEPS[i].dx, cell.y + KEY_STEPS[i].dy};
        if (will_collide(world, target)) continue;
        player.position.x += KEY_STEPS[i].dx * TILE_SIZE;
        player.position.y += KEY_STEPS[i].dy * TILE_SIZE;
        // Assigned, not added: an overshoot below zero is dropped.
        player.move_timer = MOVE_DELAY;
        cell = target;
    }
}

bool will_collide(const World& world, Vector2 target)
{
    return get_grid_tile(world, vec2_to_vec2i(target)).type == WALL;
}

void draw_player(const Player& player)
{
    draw_tile(PLAYER_SHEET_CELL, player.position, PLAYER_TINT);
}

} // namespace game
