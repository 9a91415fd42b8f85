// Telling the user that the game could not start. Each platform has its own
// definition, chosen by the build: platform/linux/, platform/windows/ or
// platform/web/.
#pragma once

namespace game {

// Says, where the user will see it, that no window could be opened and what
// the game needs; `title` is the game's name.
void report_no_window(const char* title);

} // namespace game
