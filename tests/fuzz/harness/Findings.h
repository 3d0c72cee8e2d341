// How a target reports what it finds besides crashes: a broken property
// stops the run with a message, as a crash does, so that libFuzzer keeps the
// input as a reproducer and the run fails.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// Stops the run with what and, below it, detail.
[[noreturn]] void ReportViolation(std::string_view what, std::string_view detail = {});

inline void Require(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds)
        ReportViolation(what, detail);
}

// text is one JSON document.
void RequireJson(std::string_view text, std::string_view what);

// A message is one line. Still open, and left to the registry loader's
// rework: the XML parser's own messages, which the property-list reader
// passes on after "malformed XML: ", can run over several lines, so messages
// that carry one pass here.
void RequireOneLine(std::string_view message, std::string_view what);

// True when the document declares entities. Nested entities expand to
// gigabytes from a few hundred bytes, which the registry loader's rework
// bounds; until then such inputs are left out (the target answers -1), or
// every campaign would stop on that one known fault.
bool DeclaresEntities(std::string_view xml);

} // namespace fuzz
