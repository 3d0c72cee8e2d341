// Which localization of a bundle speaks the person's language: the languages
// the environment asks for, most wanted first, matched against the bundle's
// ".lproj" folders. Plain C++ without Core Foundation types, so that the
// desktop view module makes the same choice for Qt's own texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

// The language code of a locale or localization name: "de_DE.UTF-8@euro" and
// "de-DE" give "de_DE", "fr" gives "fr", a traditional localization name
// such as "German" gives "de". Nothing for "C", "POSIX" and for anything that
// is no language name (so no such name can lead out of a bundle's folder).
std::optional<std::string> LanguageCode(std::string_view name);

// The languages asked for, most wanted first: the entries of LANGUAGE (a
// colon list), then the locale of messages, the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty. The C locale asks for the
// program's own texts, as in every GNU program: as the locale it puts
// LANGUAGE aside and gives an empty list; as an entry of LANGUAGE it ends
// the list. Entries that are no language name are skipped.
std::vector<std::string> PreferredLanguages();

struct Localization {
    std::string folder;   // "German.lproj"
    std::string language; // "de"
};

// The localization of the first preferred language (codes as LanguageCode
// gives them) that resourcesFolder holds, found under the language code
// ("de_AT.lproj", "de-AT.lproj", "de.lproj") or the language's traditional
// name ("German.lproj"); nothing when it holds none of them.
std::optional<Localization> ChooseLocalization(const std::string& resourcesFolder,
                                               const std::vector<std::string>& preferred);

} // namespace cf
