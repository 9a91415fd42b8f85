// The few of the game's figures that the process benchmark needs, behind a
// header free of raylib's, whose names clash with Xlib's.
#pragma once

namespace game::bench {

struct GameFigures {
    int window_width;   // pixels
    int window_height;  // pixels
    int figure_size;    // window pixels along each edge of the player figure at the camera's zoom
    int expected_trees; // the game's expected tree count for its grid and tree chance
};

GameFigures game_figures();

} // namespace game::bench
