// Finding a display the window can open on, before Qt tries it.
#include "views/qt/Platform.h"

#include <QDir>
#include <QLibraryInfo>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace qtview {
namespace {

// An unset variable and one set to the empty string both come back empty, so callers treat them
// alike.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Connects and authenticates as Qt's X platform will; the connection when
// the display answers.
XConnection ConnectToXDisplay() {
    // With no display name given, xcb_connect reads DISPLAY, as Qt's X platform does; it returns a
    // connection object even when it fails, so resetting hands it to xcb_disconnect and the caller
    // sees null.
    XConnection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0)
        connection.reset();
    return connection;
}

// The compositor's socket: WAYLAND_DISPLAY as a path, or a name in XDG_RUNTIME_DIR.
bool WaylandDisplayAnswers(const std::string& display) {
    std::string path = display;
    // The display must not be empty, which ChoosePlatform checks before calling; a name without a
    // leading slash is looked for in the runtime directory.
    if (path.front() != '/') {
        std::string runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, so a path that would not fit whole is
    // refused rather than cut short.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Only whether something is listening on the socket is tested; nothing is sent, and the socket
    // is closed either way.
    bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

bool QtHasWaylandPlatform() {
    // Only the plugin file's presence is checked, not whether it loads.
    QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland*"}, QDir::Files).isEmpty();
}

} // namespace

void XDisconnect::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

PlatformChoice ChoosePlatform() {
    // An empty choice leaves both platform and problem empty, so Qt picks the platform from the
    // variable itself.
    if (!Variable("QT_QPA_PLATFORM").empty())
        return {};
    std::string x = Variable("DISPLAY");
    std::string wayland = Variable("WAYLAND_DISPLAY");
    if (!x.empty()) {
        // X is tried first even when both variables are set, and the answering connection travels
        // in the choice.
        if (XConnection display = ConnectToXDisplay())
            return {"xcb", "", std::move(display)};
    }
    if (!wayland.empty() && WaylandDisplayAnswers(wayland) && QtHasWaylandPlatform())
        return {"wayland", ""};

    // When both displays fail, an X failure is reported first; the Wayland checks are then
    // repeated one by one to name which one failed.
    if (!x.empty())
        return {"", "cannot open the X display " + x};
    if (wayland.empty())
        return {"", "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"};
    if (!WaylandDisplayAnswers(wayland))
        return {"", "cannot open the Wayland display " + wayland};
    return {"", "Qt's Wayland platform is not installed"};
}

} // namespace qtview
