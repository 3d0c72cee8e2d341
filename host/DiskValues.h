// A disk's values written as the Mac writes them: its product name and its
// USB location. Both the program and its module of this machine's disk
// libraries use them; they keep no state, so each may hold its own copy.
#pragma once

#include "platform/MacTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace host {

// The USB location ID of a device on bus at ports (from the root hub down):
// the bus in the top byte and one nibble a port after it, as the Mac numbers
// its USB devices. None when a number does not fit.
std::optional<UInt32> USBLocationID(unsigned bus, const std::vector<unsigned>& ports);

// A name fit for a drive's product name: printable ASCII only (anything
// else becomes '?'), runs of white space made one space, trimmed.
std::string PlainProductName(const std::string& text);

} // namespace host
