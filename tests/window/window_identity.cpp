/*
 * Asks the X server for a window's class strings and icons and copies them into plain structs, so
 * callers hold no Xlib memory. The two readers share no state; both take the display untyped and
 * cast it back.
 */
#include "tests/window/window_identity.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace game::testing {

namespace {

constexpr long MOST_ICON_LONGS = 1L << 22; // more than any icon of the game's sizes

Display* as_display(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

WindowClass read_window_class(void* display, unsigned long window)
{
    WindowClass result;
    // Zeroed so that a failed call leaves null pointers, which the frees below skip.
    XClassHint hint = {};
    if (XGetClassHint(as_display(display), window, &hint) != 0) {
        if (hint.res_name != nullptr) result.instance = hint.res_name;
        if (hint.res_class != nullptr) result.name = hint.res_class;
    }
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return result;
}

std::vector<WindowIcon> read_window_icons(void* display, unsigned long window)
{
    std::vector<WindowIcon> icons;
    Display* x = as_display(display);
    // True means look up only: an atom nobody has interned gives None, so no window can have
    // icons.
    const Atom icon_atom = XInternAtom(x, "_NET_WM_ICON", True);
    if (icon_atom == None) return icons;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, icon_atom, 0, MOST_ICON_LONGS, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) != Success ||
        data == nullptr) {
        return icons;
    }
    // Xlib hands 32-bit items over as longs.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    std::size_t at = 0;
    // Each icon is width, height, then its pixels: a 16x16 one at 0 takes 258 values, so the next
    // starts at 258.
    while (format == 32 && at + 2 <= count) {
        WindowIcon icon;
        icon.width = static_cast<int>(values[at]);
        icon.height = static_cast<int>(values[at + 1]);
        const std::size_t pixels = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
        // A truncated or non-positive icon ends the walk, keeping those already read.
        if (icon.width <= 0 || icon.height <= 0 || at + 2 + pixels > count) break;
        for (std::size_t i = 0; i < pixels; i++) icon.argb.push_back(static_cast<std::uint32_t>(values[at + 2 + i]));
        icons.push_back(std::move(icon));
        at += 2 + pixels;
    }
    XFree(data);
    return icons;
}

} // namespace game::testing
