// Lists that open over the screen: a popup's items and a menu's items, moved
// over with the arrow keys and chosen with Enter.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace terminal {

struct ListEntry {
    std::wstring text;
    std::wstring shortcut; // shown at the right
    bool separator = false;
    bool enabled = true;
    bool checked = false; // the popup's chosen item
};

enum class ListEnd { chosen, cancelled, previousMenu, nextMenu };

struct ListOutcome {
    ListEnd end = ListEnd::cancelled;
    size_t index = 0;
};

// Draws what lies behind the list and answers where the list hangs from
// (row, column) and how wide it is at least.
struct ListAnchor {
    int row = 1;
    int col = 0;
    int minWidth = 0;
};
using DrawBehind = std::function<ListAnchor()>;

// The first entry that can be chosen; 0 when none can.
size_t FirstEnabled(const std::vector<ListEntry>& entries);

// Up and Down move over the entries that can be chosen, Enter chooses, Esc
// cancels; Left and Right go to the neighbouring menu when `sideways`.
[[nodiscard]] ListOutcome RunList(const std::vector<ListEntry>& entries, size_t highlight,
                                  const DrawBehind& drawBehind, bool sideways);

} // namespace terminal
