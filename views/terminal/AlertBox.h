// A standard alert drawn as a box in the middle of the screen: the sign of
// its kind, its texts wrapped to the room there is, and its buttons.
#pragma once

#include <cstddef>

#include "platform/toolbox/View.h"
#include "views/terminal/TerminalSession.h"

namespace terminal {

// Draws the alert over what is on the screen, button `focused` (an index
// into alert.buttons) standing out.
void DrawAlert(const toolbox::AlertInfo& alert, size_t focused, const TerminalSession& session);

} // namespace terminal
