// The contract between the program and a view module (the desktop window,
// the text interface), which the program loads at run time only when that
// view is to be shown, so that a run without it never loads its libraries
// (Qt, curses). No type of those libraries appears here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/toolbox/View.h"

namespace viewmodule {

// The modules' files, in the bundle's Contents/PlugIns folder.
inline constexpr const char* kQtModule = "capext_view_qt.so";
inline constexpr const char* kTerminalModule = "capext_view_terminal.so";

// The factory each module exports.
inline constexpr const char* kFactorySymbol = "CapextCreateView";

// Makes the view, which the caller owns; or answers null after writing why
// the view cannot be shown (one phrase, NUL-terminated, at most room bytes).
using Factory = toolbox::View* (*)(char* problem, std::size_t room);

// For a factory: writes why into problem as the contract asks.
inline void WriteProblem(std::string_view why, char* problem, std::size_t room) {
    if (room == 0)
        return;
    const std::size_t length = std::min(why.size(), room - 1);
    std::memcpy(problem, why.data(), length);
    problem[length] = '\0';
}

} // namespace viewmodule
