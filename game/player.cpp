#include "game/player.h"

#include <algorithm>
#include <cmath>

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

// Each key that moves the player, and the movement key it holds.
struct MovementKey {
    int key; // raylib key code
    HeldKeys holds;
};

static constexpr MovementKey MOVEMENT_KEYS[] = {
    {KEY_D, {true, false, false, false}},     {KEY_A, {false, true, false, false}},
    {KEY_W, {false, false, true, false}},     {KEY_S, {false, false, false, true}},
    {KEY_RIGHT, {true, false, false, false}}, {KEY_LEFT, {false, true, false, false}},
    {KEY_UP, {false, false, true, false}},    {KEY_DOWN, {false, false, false, true}},
};

static GamepadRead read_gamepad(int pad)
{
    if (!IsGamepadAvailable(pad)) return {};
    return {
        true,
        IsGamepadButtonDown(pad, GAMEPAD_BUTTON_LEFT_FACE_RIGHT),
        IsGamepadButtonDown(pad, GAMEPAD_BUTTON_LEFT_FACE_LEFT),
        IsGamepadButtonDown(pad, GAMEPAD_BUTTON_LEFT_FACE_UP),
        IsGamepadButtonDown(pad, GAMEPAD_BUTTON_LEFT_FACE_DOWN),
        GetGamepadAxisMovement(pad, GAMEPAD_AXIS_LEFT_X),
        GetGamepadAxisMovement(pad, GAMEPAD_AXIS_LEFT_Y),
    };
}

// The fingers as the last frame saw them.
static FingerState fingers = {};

static TouchRead read_touch_points()
{
    TouchRead read = {};
    read.count = std::clamp(GetTouchPointCount(), 0, TOUCH_POINT_LIMIT);
    for (int i = 0; i < read.count; i++) read.ids[i] = GetTouchPointId(i);
    read.button_down = IsMouseButtonDown(MOUSE_BUTTON_LEFT);
    return read;
}

void handle_player_input(Player& player, const World& world, const Camera2D& view)
{
    const float frame_time = GetFrameTime();
    HeldKeys keys = keyboard_held_keys(IsKeyDown);
    GamepadRead pads[GAMEPAD_COUNT];
    for (int pad = 0; pad < GAMEPAD_COUNT; pad++) pads[pad] = read_gamepad(pad);
    keys = held_together(keys, gamepad_held_keys(pads));
    // Only a browser gives touch points; GLFW's desktop windows give none, so
    // the same code reads none there.
    fingers = next_finger_state(fingers, read_touch_points());
    if (fingers.counted) {
        const int width = GetScreenWidth();
        const int height = GetScreenHeight();
        for (int i = 0; i < fingers.read.count; i++) {
            keys = held_together(keys, touch_held_keys(GetTouchPosition(i), width, height, view));
        }
    }
    move_player(player, world, frame_time, keys);
}

FingerState next_finger_state(const FingerState& last, const TouchRead& now)
{
    if (now.count == 0) return {now, false};
    if (now.button_down) return {now, true};
    if (!last.read.button_down) return {now, last.counted};
    for (int i = 0; i < last.read.count; i++) {
        const int* end = now.ids + now.count;
        if (std::find(now.ids, end, last.read.ids[i]) == end) return {now, true};
    }
    return {now, false};
}

HeldKeys keyboard_held_keys(bool (*key_down)(int key))
{
    HeldKeys keys = {};
    for (const MovementKey& movement : MOVEMENT_KEYS) {
        if (key_down(movement.key)) keys = held_together(keys, movement.holds);
    }
    return keys;
}

// The key of the direction (dx, dy), y downwards, along its larger axis; a tie
// goes to the horizontal. A finger and the stick point the same way.
static HeldKeys larger_axis_keys(float dx, float dy)
{
    HeldKeys keys = {};
    if (std::fabs(dx) >= std::fabs(dy)) {
        keys.d = dx > 0.0f;
        keys.a = dx < 0.0f;
    } else {
        keys.w = dy < 0.0f;
        keys.s = dy > 0.0f;
    }
    return keys;
}

// The key of the stick's larger axis, once that axis is past the dead zone.
static HeldKeys stick_held_keys(float x, float y)
{
    if (std::fabs(x) <= STICK_DEAD_ZONE && std::fabs(y) <= STICK_DEAD_ZONE) return {};
    return larger_axis_keys(x, y);
}

HeldKeys gamepad_held_keys(std::span<const GamepadRead> pads)
{
    HeldKeys keys = {};
    for (const GamepadRead& pad : pads) {
        if (!pad.available) continue;
        keys = held_together(keys, {pad.right, pad.left, pad.up, pad.down});
        keys = held_together(keys, stick_held_keys(pad.stick_x, pad.stick_y));
    }
    return keys;
}

HeldKeys touch_held_keys(Vector2 touch, int window_width, int window_height, const Camera2D& view)
{
    if (touch.x < 0.0f || touch.y < 0.0f) return {};
    if (touch.x >= static_cast<float>(window_width) || touch.y >= static_cast<float>(window_height)) return {};
    // The camera draws its target, the player's centre, at its offset.
    const float dx = touch.x - view.offset.x;
    const float dy = touch.y - view.offset.y;
    const float half_cell = TILE_SIZE / 2.0f * view.zoom; // window pixels
    if (dx >= -half_cell && dx < half_cell && dy >= -half_cell && dy < half_cell) return {};
    return larger_axis_keys(dx, dy);
}

HeldKeys held_together(HeldKeys a, HeldKeys b)
{
    return {a.d || b.d, a.a || b.a, a.w || b.w, a.s || b.s};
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
