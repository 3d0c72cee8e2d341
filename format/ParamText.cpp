/*
 * Copies text into a new string, replacing each caret followed by a digit with the value at that
 * index; a marker whose digit has no value is copied unchanged, and inserted values are never
 * rescanned.
 */
#include "format/ParamText.h"

std::string SubstituteParamText(std::string_view text, std::span<const std::string> params) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
            const size_t index = size_t(text[i + 1] - '0');
            if (index < params.size()) {
                result += params[index];
                ++i;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}
