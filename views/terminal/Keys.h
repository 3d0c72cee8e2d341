// Keys as the text interface reads them: a blocking read that tells a key
// pressed with Alt from the key alone and turns Ctrl-C into SIGINT, and the
// control keys the interface's loops act on.
#pragma once

#include <curses.h>

namespace terminal {

inline constexpr int kCtrlC = 3;
inline constexpr int kCtrlL = 12;
inline constexpr int kCtrlQ = 17;
inline constexpr int kCtrlW = 23;
inline constexpr int kEscape = 27;

struct Key {
    int code = ERR;
    bool alt = false; // Esc came right before it: the key was pressed with Alt
};

bool IsEnter(int code);

// Waits for a key. Ctrl-C interrupts the program, as it would at a shell.
Key ReadKey();

// A blocking read gives no key only when the input has ended, or when a
// signal broke the wait.
bool InputEnded(const Key& key);

} // namespace terminal
