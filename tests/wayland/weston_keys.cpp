// weston's keyboard: XTest key events into the X window of its output. Apart
// from weston.cpp, since Xlib's and raylib's headers both name a type Font.
#include <algorithm>
#include <cstring>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/wayland/weston.h"

namespace game::testing {

namespace {

constexpr int POINTER_X = 600; // output pixels of the scale-1 layout: on weston's panel, within a
constexpr int POINTER_Y = 2;   // 1920-pixel-wide X screen at scale 2

Display* as_display(void* display)
{
    return static_cast<Display*>(display);
}

// The top-level X windows of class "Weston Compositor": this weston's, and
// those of any weston still going away.
std::vector<unsigned long> weston_windows(Display* display)
{
    std::vector<unsigned long> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; i++) {
        XClassHint hint = {};
        if (XGetClassHint(display, children[i], &hint) != 0) {
            if (hint.res_class != nullptr && std::strcmp(hint.res_class, "Weston Compositor") == 0) {
                found.push_back(children[i]);
            }
            if (hint.res_name != nullptr) XFree(hint.res_name);
            if (hint.res_class != nullptr) XFree(hint.res_class);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

} // namespace

std::string Weston::open_keyboard()
{
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return "no connection to the test X server for weston's keys";
    // A weston of an earlier test may not have gone from the X server yet:
    // this one's window is the one that was not there before it started.
    earlier_windows_ = weston_windows(as_display(display_));
    return "";
}

std::string Weston::find_keyboard_window()
{
    const auto is_new = [&] {
        for (unsigned long window : weston_windows(as_display(display_))) {
            if (std::find(earlier_windows_.begin(), earlier_windows_.end(), window) == earlier_windows_.end()) {
                window_ = window;
                return true;
            }
        }
        return false;
    };
    if (!wait_until(is_new, START_TIMEOUT)) return "weston's X window (class \"Weston Compositor\") was not found";
    // The X keyboard focus is given to weston's window once, before any game
    // starts, and stays there. weston hands a client's keyboard focus back
    // after an X FocusOut only when it reads the FocusIn together with the
    // KeymapNotify that follows it; a loaded machine may deliver the two in
    // separate reads, and the game's window then never gets the keyboard
    // again. With the focus on one window, neither the pointer's moves nor
    // the keys sent below make focus events.
    XSetInputFocus(as_display(display_), window_, RevertToParent, CurrentTime);
    // Over weston's panel, above the game's window, the pointer stays out of
    // the screenshots of the game.
    point_at(POINTER_X, POINTER_Y);
    XSync(as_display(display_), False);
    return "";
}

void Weston::close_keyboard()
{
    if (display_ != nullptr) XCloseDisplay(as_display(display_));
    display_ = nullptr;
}

void Weston::send_key(const char* key_name, bool down) const
{
    Display* display = as_display(display_);
    // With no window manager, keys go to the X window that holds the focus,
    // which is weston's since it started (see find_keyboard_window).
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key_name));
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
}

void Weston::point_at(int x, int y) const
{
    Display* display = as_display(display_);
    // weston's X11 backend takes the pointer's place when the pointer enters
    // its window, and after that moves its own pointer by the X pointer's
    // motion: the pointer leaves the window (the screen is larger, at scale 1)
    // and comes back in at the place. The X server keeps the events in order.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, 0) - 1,
                 DisplayHeight(display, 0) - 1);
    XWarpPointer(display, None, window_, 0, 0, 0, 0, x * scale_, y * scale_);
}

void Weston::click(int x, int y) const
{
    Display* display = as_display(display_);
    point_at(x, y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

std::vector<unsigned long> x_windows_of(long pid)
{
    std::vector<unsigned long> windows;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return windows;
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; i++) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, AnyPropertyType, &type, &format, &items,
                                   &remaining, &data) == Success &&
                data != nullptr) {
                if (format == 32 && items == 1 && static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                    windows.push_back(children[i]);
                }
                XFree(data);
            }
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return windows;
}

} // namespace game::testing
