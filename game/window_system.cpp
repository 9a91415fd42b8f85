/*
 * Keeps one program-wide window system choice in a file-local variable, which other files reach
 * only through the setter and getter.
 */
#include "game/window_system.h"

namespace game {

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------
static WindowSystem chosen_system = ANY_WINDOW_SYSTEM;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void choose_window_system(WindowSystem system)
{
    // The last call wins, and only reads made after it see the change.
    chosen_system = system;
}

WindowSystem chosen_window_system()
{
    return chosen_system;
}

} // namespace game
