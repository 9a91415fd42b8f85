// A page has no window icon of its own: the browser shows the page's icons,
// named in its manifest and made from the same cell (platform/web/).
#include "game/window_icon.h"

namespace game {

void set_window_icons(const Image& /*sheet*/)
{
}

} // namespace game
