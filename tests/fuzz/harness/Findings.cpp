#include "tests/fuzz/harness/Findings.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sanitizer/common_interface_defs.h>
#include <string>

namespace fuzz {

void ReportViolation(std::string_view what, std::string_view detail) {
    // Through the sanitizers' report, which libFuzzer keeps showing when it
    // silences the program's own output.
    std::string report = "PROPERTY VIOLATION: " + std::string(what);
    if (!detail.empty())
        report += "\n" + std::string(detail);
    __sanitizer_report_error_summary(report.c_str());
    std::abort();
}

void RequireJson(std::string_view text, std::string_view what) {
    Require(nlohmann::json::accept(text), what, text);
}

void RequireOneLine(std::string_view message, std::string_view what) {
    Require(message.find_first_of("\r\n") == std::string_view::npos, what, message);
}

} // namespace fuzz
