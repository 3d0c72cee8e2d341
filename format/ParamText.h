// Texts with parameters: "^0" to "^9" in a text stand for the values given
// with it, as in the alerts of the classic Mac toolbox. The text may come from
// a strings table that someone else wrote, so it is never used as a printf
// format: a marker without a value, and everything else, stays as it is.
#pragma once

#include <span>
#include <string>
#include <string_view>

std::string SubstituteParamText(std::string_view text, std::span<const std::string> params);
