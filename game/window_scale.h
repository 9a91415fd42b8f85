// How many of the window's pixels make one pixel of the game's layout.
#pragma once

namespace game {

// The window's framebuffer pixels per pixel of its size: 2 on a Wayland output
// of scale 2, where the window keeps its 1280 x 720 size and gets the
// output's pixels to draw into; 1 where a window's size is in pixels (X11,
// Windows, a page's canvas).
float window_pixel_scale();

} // namespace game
