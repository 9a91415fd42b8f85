// Starting a thread of the game's own (the capture's encoders) so that the
// signals that ask the game to end never reach it: they go to the frame loop's
// thread, which saves and ends. Each platform has its own definition, chosen
// by the build: platform/posix/ or platform/windows/.
#pragma once

#include <thread>

namespace game {

// Starts `work` on a new thread that the close signals do not reach. Throws
// std::system_error, as std::thread does, when no thread can be made.
std::thread start_worker_thread(void (*work)());

} // namespace game
