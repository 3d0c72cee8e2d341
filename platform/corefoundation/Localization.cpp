/*
 * Picks the bundle localization that matches the languages the environment asks for.
 * PreferredLanguages reads LANGUAGE and the locale variables and turns each entry into a code
 * through LanguageCode, which lowercases the language and uppercases the region, joined by '_'.
 * ChooseLocalization then walks those codes in order and, for each one, tries the folder names
 * that FolderNames derives until a matching ".lproj" directory exists. A code is built only from
 * parts that pass the letter and digit checks, so it never holds a '/', a '.' or other path
 * characters.
 */
#include "platform/corefoundation/Localization.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace cf {
namespace {

// The traditional folder names of the localizations this program ships;
// other localizations are found under their language code.
struct TraditionalName {
    const char* code;
    const char* name;
};
// The table is read both ways: LanguageCode maps a folder name to its code, and FolderNames maps a
// base code to a folder name. The match is exact and case-sensitive.
constexpr TraditionalName kTraditionalNames[] = {
    {"en", "English"}, {"fr", "French"}, {"de", "German"}, {"es", "Spanish"}, {"ja", "Japanese"},
};

// These checks are plain ASCII ranges, so unlike isalpha they do not depend on the current C
// locale.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// ISO 639 language: two or three letters.
bool IsLanguage(std::string_view text) {
    if (text.size() < 2 || text.size() > 3)
        return false;
    for (char c : text) {
        if (!IsLetter(c))
            return false;
    }
    return true;
}

// ISO 3166 territory (two letters) or UN M.49 region (three digits).
bool IsRegion(std::string_view text) {
    if (text.size() == 2)
        return IsLetter(text[0]) && IsLetter(text[1]);
    return text.size() == 3 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]);
}

bool IsCLocale(std::string_view name) {
    // The codeset and modifier are dropped first, so "C.UTF-8" and "POSIX@x" count as the C
    // locale. An empty name is not the C locale.
    name = name.substr(0, name.find_first_of(".@"));
    return name == "C" || name == "POSIX";
}

// The folder names a localization of the language may have, most specific first.
std::vector<std::string> FolderNames(const std::string& language) {
    // The most specific name comes first. For example, "de_AT" gives "de_AT", "de-AT", "de",
    // "German", and "fr" gives "fr", "French".
    std::vector<std::string> names{language};
    const size_t separator = language.find('_');
    std::string base = language;
    if (separator != std::string::npos) {
        names.push_back(std::string(language).replace(separator, 1, "-"));
        base = language.substr(0, separator);
        names.push_back(base);
    }
    for (const TraditionalName& traditional : kTraditionalNames) {
        if (base == traditional.code)
            names.push_back(traditional.name);
    }
    return names;
}

} // namespace

std::optional<std::string> LanguageCode(std::string_view name) {
    // Traditional names are checked before parsing because a name like "German" has seven letters
    // and would fail IsLanguage.
    for (const TraditionalName& traditional : kTraditionalNames) {
        if (name == traditional.name)
            return traditional.code;
    }
    name = name.substr(0, name.find_first_of(".@")); // codeset and modifier
    // Only the first separator splits the name. For example, "zh_Hant_TW" leaves the region
    // "Hant_TW", which is no region, so nothing is returned. "de-de.UTF-8" gives "de_DE".
    const size_t separator = name.find_first_of("_-");
    const std::string_view language = name.substr(0, separator);
    if (!IsLanguage(language))
        return std::nullopt;
    std::string code;
    for (char c : language)
        code += Lower(c);
    if (separator != std::string_view::npos) {
        const std::string_view region = name.substr(separator + 1);
        if (!IsRegion(region))
            return std::nullopt;
        code += '_';
        for (char c : region)
            code += Upper(c);
    }
    return code;
}

std::vector<std::string> PreferredLanguages() {
    // An empty variable counts as unset, as for setlocale.
    auto read = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        return value != nullptr ? value : "";
    };
    std::string_view locale;
    // The first variable that is set and not empty wins. If all three are unset, locale stays
    // empty, which is not the C locale, so LANGUAGE is still read.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = read(name);
        if (!locale.empty())
            break;
    }
    std::vector<std::string> languages;
    if (IsCLocale(locale))
        return languages;

    std::string_view list = read("LANGUAGE");
    while (!list.empty()) {
        const size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        // When no colon remains, list becomes empty and the loop ends. An empty entry, as in
        // "fr::de", fails LanguageCode and is skipped.
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (IsCLocale(entry))
            return languages;
        if (auto code = LanguageCode(entry))
            languages.push_back(*code);
    }
    // The locale's code is appended last, even when it repeats an entry of LANGUAGE.
    if (auto code = LanguageCode(locale))
        languages.push_back(*code);
    return languages;
}

std::optional<Localization> ChooseLocalization(const std::string& resourcesFolder,
                                               const std::vector<std::string>& preferred) {
    for (const std::string& language : preferred) {
        for (const std::string& name : FolderNames(language)) {
            // The error_code overload makes an unreadable path count as absent instead of
            // throwing.
            std::error_code unreadable;
            if (std::filesystem::is_directory(resourcesFolder + "/" + name + ".lproj", unreadable))
                return Localization{name + ".lproj", LanguageCode(name).value_or(language)};
        }
    }
    return std::nullopt;
}

} // namespace cf
