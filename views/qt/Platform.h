// Which of Qt's window-system platforms the view opens its windows on. Qt
// ends the process when it cannot reach the one it tries, so the display is
// checked here first and a run without a usable display is told why instead.
#pragma once

#include <memory>
#include <string>

struct xcb_connection_t;

namespace qtview {

struct XDisconnect {
    void operator()(xcb_connection_t* connection) const;
};
using XConnection = std::unique_ptr<xcb_connection_t, XDisconnect>;

struct PlatformChoice {
    std::string platform; // passed to Qt as -platform; empty: Qt's own choice
    std::string problem;  // why no window can be shown; empty when one can
    // The connection that found the X display answering, to be closed once
    // Qt has made its own: an X server whose last client leaves resets
    // itself, and the next client waits for that.
    XConnection display{};
};

// QT_QPA_PLATFORM, when set, is Qt's to honour. Otherwise the X display named
// by DISPLAY, else the Wayland display named by WAYLAND_DISPLAY, whichever
// answers first.
PlatformChoice ChoosePlatform();

} // namespace qtview
