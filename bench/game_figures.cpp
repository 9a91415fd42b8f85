/*
 * Reduces the game's compile-time constants to four plain ints.
 */
#include "bench/game_figures.h"

#include "game/game.h"
#include "game/tiles.h"
#include "game/world.h"

namespace game::bench {

GameFigures game_figures()
{
    // The + 1 counts a draw of 0; dividing last truncates only once.
    return {WINDOW_WIDTH, WINDOW_HEIGHT, static_cast<int>(TILE_SIZE * CAMERA_ZOOM),
            GRID_WIDTH * GRID_HEIGHT * (TREE_CHANCE_MAX_DRAW + 1) / 100};
}

} // namespace game::bench
