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

// A message is one line.
void RequireOneLine(std::string_view message, std::string_view what);

} // namespace fuzz
