// Windows: nothing to set up. A write to a pipe whose reader has gone fails
// with an error there, with no signal, and a GUI program started without
// standard handles gets no file or connection of its own in their place.
#include "game/process_start.h"

namespace game {

void start_process()
{
}

} // namespace game
