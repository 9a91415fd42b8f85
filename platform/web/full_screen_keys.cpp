// In a web page F11 stays the browser's own full screen, and the page has its
// own full-screen button (shell.html); the game changes nothing there.
#include "game/full_screen.h"

namespace game {

void handle_full_screen_keys()
{
}

} // namespace game
