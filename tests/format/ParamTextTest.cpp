// Parameters put into texts that may come from someone else's strings table.
#include "format/ParamText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ParamText, MarkersTakeTheirValuesAndEverythingElseStaysAsItIs) {
    const std::vector<std::string> two = {"/var/backups/disk2.apm", "^1"};
    const struct {
        const char* text;
        std::vector<std::string> params;
        const char* result;
    } cases[] = {
        {"kept in ^0.", two, "kept in /var/backups/disk2.apm."},
        {"^1 and ^0", two, "^1 and /var/backups/disk2.apm"}, // a value is not read again
        {"^0^0", {"a"}, "aa"},
        {"^2 has no value", two, "^2 has no value"},
        {"ends in ^", two, "ends in ^"},
        {"^a ^^0", {"x"}, "^a ^x"},
        {"%s %n %@ stay", {"x"}, "%s %n %@ stay"},
        {"", {"x"}, ""},
        {"no markers", {}, "no markers"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubstituteParamText(c.text, c.params), c.result) << c.text;
}
