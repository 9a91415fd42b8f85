// The capture keys of builds that leave capture to raylib: nothing is done here.
#include "game/capture.h"

namespace game {

void handle_capture_keys()
{
}

void handle_capture_keys(CaptureKeys)
{
}

bool capture_keys_waiting()
{
    return false;
}

void capture_drawn_frame()
{
}

void wait_for_screenshots()
{
}

void finish_capture()
{
}

} // namespace game
