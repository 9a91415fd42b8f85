// The capture keys of builds that leave capture to raylib: nothing is done here.
#include "game/capture.h"

namespace game {

void handle_capture_keys()
{
}

void handle_capture_keys(CaptureKeys)
{
}

void capture_drawn_frame()
{
}

void finish_capture()
{
}

} // namespace game
