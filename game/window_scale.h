// How many of the window's pixels make one pixel of the game's layout.
#pragma once

namespace game {

// The window's framebuffer pixels per unit of its size, which is also the
// unit of the pointer's position: 2 on a Wayland output of scale 2, where the
// window keeps its 1280 x 720 size and gets the output's pixels to draw into;
// 1 where a window's size is in pixels (X11, Windows, a page's canvas).
float framebuffer_scale();

// How many times its layout's size the window is made, where a window's size
// is in pixels: on X11 the desktop's scale (GLFW's content scale, from
// Xft.dpi) to the nearest whole number, halves up, at least 1 and at most
// what the primary screen has room for. It is 1 on
// Wayland (there framebuffer_scale gives the output's pixels), on Windows
// (the game declares no DPI awareness, so Windows says 96 dpi) and on a page.
int desktop_scale();

// The window's pixels per pixel of the game's layout: framebuffer_scale() on
// Wayland, desktop_scale() on X11.
float window_pixel_scale();

} // namespace game
