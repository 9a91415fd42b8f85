// The process's first step, before anything opens a file or a connection or
// writes a line. Each platform has its own definition, chosen by the build:
// platform/posix/ or platform/windows/. (A page's module has no process of
// its own to set up.)
#pragma once

namespace game {

// Sets up what the process was started with so that the game can rely on it:
// called first in main.
void start_process();

} // namespace game
