/*
 * Reads keys through curses' getch. Ctrl-C raises SIGINT, and an Esc followed at once by another
 * key returns that key marked alt.
 */
#include "views/terminal/Keys.h"

#include <cerrno>
#include <csignal>

namespace terminal {

bool IsEnter(int code) {
    return code == '\r' || code == '\n' || code == KEY_ENTER;
}

Key ReadKey() {
    // Cleared so that InputEnded sees only this read's EINTR.
    errno = 0;
    int code = getch();
    if (code == kCtrlC)
        std::raise(SIGINT);
    if (code == kEscape) {
        nodelay(stdscr, TRUE);
        int next = getch();
        nodelay(stdscr, FALSE);
        if (next != ERR)
            return {next, true};
    }
    return {code, false};
}

bool InputEnded(const Key& key) {
    return key.code == ERR && errno != EINTR;
}

} // namespace terminal
