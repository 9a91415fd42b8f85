// Full screen on the desktop: F11, or Alt + Enter (the main Enter or the
// keypad's), toggles a borderless window
// over the whole monitor and back. The key rule is plain logic here; reading
// the keys and changing the window is per platform (platform/desktop/ for
// Linux and Windows; platform/web/, where F11 stays the browser's).
#pragma once

namespace game {

// ---------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------

// The full-screen keys as read in one frame.
struct FullScreenKeys {
    bool f11_pressed;          // went down since the last frame
    bool enter_pressed;        // the main Enter went down since the last frame
    bool keypad_enter_pressed; // the keypad's Enter went down since the last frame
    bool left_alt_down;        // held
    bool right_alt_down;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// True when the keys of this frame ask for the window to go full screen or back:
// F11 pressed, or either Enter pressed while either Alt is held.
bool toggles_full_screen(FullScreenKeys keys);

// Reads the full-screen keys and toggles the window where the platform lets the
// game do so.
void handle_full_screen_keys();

} // namespace game
