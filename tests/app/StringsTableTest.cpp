// The bundle's strings tables: the English one answers every message the
// program can show, and a real sentence for "TenTwoOrHigher"; every
// translation answers exactly the English keys, translated, keeping the
// English text's parameters and the names it quotes from code; and the
// bundle holds them all as they are.
#include "app/MapPreviewControl.h"
#include "app/OutcomeAlerts.h"
#include "partition/MapCheck.h"
#include "platform/corefoundation/CFHelpers.h"
#include "platform/corefoundation/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// kResources is the source copy of the resources. kBundleResources is the built bundle's copy,
// which the last test compares with it.
const std::filesystem::path kResources = CAPEXT_SOURCE_DIR "/resources";
const std::filesystem::path kBundleResources = CAPEXT_BUNDLE_RESOURCES_DIR;

// Every text of a strings table by its key; fails the test when the file is
// no property list of strings.
std::map<std::string, std::string> ReadTable(const std::filesystem::path& file) {
    // Failures are recorded with EXPECT and ADD_FAILURE, not ASSERT. A bad file therefore yields
    // an empty table, and the calling test goes on to report every key as missing.
    std::string error;
    cf::Owned<CFPropertyListRef> plist(CreatePropertyListFromXMLFile(file.c_str(), &error));
    std::map<std::string, std::string> table;
    EXPECT_TRUE(plist) << file << ": " << error;
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
        ADD_FAILURE() << file << " holds no dictionary";
        return table;
    }
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    // CFDictionaryGetKeysAndValues fills arrays the caller provides, so both vectors are sized to
    // the dictionary's count first.
    std::vector<const void*> keys(CFDictionaryGetCount(dict));
    std::vector<const void*> values(keys.size());
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(CFGetTypeID(values[i]), CFStringGetTypeID())
            << file << ": " << cf::ToUTF8(static_cast<CFStringRef>(keys[i]));
        table[cf::ToUTF8(static_cast<CFStringRef>(keys[i]))] =
            cf::ToUTF8(static_cast<CFStringRef>(values[i]));
    }
    return table;
}

std::map<std::string, std::string> EnglishTable() {
    return ReadTable(kResources / "English.lproj/Localizable.strings");
}

// The matches of pattern in text, sorted.
std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
    // Sorting makes the comparison ignore order: a translation may write "^1 … ^0" where English
    // has "^0 … ^1". Duplicates are kept, so a parameter used twice must appear twice.
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.push_back(it->str());
    std::sort(found.begin(), found.end());
    return found;
}

// Parameters "^0" to "^9".
const std::regex kParameter(R"(\^[0-9])");
// What a translation keeps as it stands: names from code ("Apple_partition_map",
// "IORegistryEntrySetCFProperty", "restore-map"), signatures ('PM') and
// numbers other than parameters.
const std::regex kVerbatim(R"([A-Za-z]+(?:[_-][A-Za-z0-9]+)+|[A-Za-z]*[a-z][A-Z][A-Za-z0-9]*|)"
                           R"('[A-Z]{2}'|(?:^|[^^0-9])[0-9]+(?:\.[0-9]+)?)");

std::vector<std::string> VerbatimParts(const std::string& text) {
    std::vector<std::string> parts = Matches(text, kVerbatim);
    // A number's match may begin with the character before it.
    for (std::string& part : parts) {
        // The number alternative of kVerbatim also consumes one non-digit, non-caret character, or
        // nothing at line start. In "X 10.2" the match " 10.2" becomes "10.2" here. Names start
        // with a letter and signatures with a quote, so both are left whole.
        if (part[0] != '\'' && !std::isalnum(static_cast<unsigned char>(part[0])))
            part.erase(0, 1);
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

TEST(StringsTable, TenTwoOrHigherIsASentenceNamingTheSystemNeeded) {
    // A missing key reads as an empty string through operator[], which then fails the find.
    std::string text = EnglishTable()["TenTwoOrHigher"];
    EXPECT_NE(text.find("Mac OS X 10.2 or later"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '.');
}

TEST(StringsTable, EveryMessageOfTheMapExtensionTheGateAndThePreviewHasItsEnglishText) {
    std::map<std::string, std::string> table = EnglishTable();
    // Messages the program shows that none of the tables gathered below list.
    std::vector<std::string> keys = {
        "Please select a drive greater than 128 Gigabytes in size.",
        "The chosen drive could not be opened, so it cannot be extended.",
        "The list of this Mac's drives cannot be read, so no drive can be extended.",
        "The registry file cannot be used: ^0",
        "Capacity Extender was not given administrator rights, which it needs for these drives. "
        "Nothing was changed.",
        "Capacity Extender cannot ask for administrator rights here: no polkit authority or "
        "authentication agent answers, and there is no terminal for sudo. Nothing was changed."};
    for (const OutcomeAlert& alert : MapOutcomeAlerts()) {
        keys.push_back(alert.message);
        if (alert.secondary)
            keys.push_back(alert.secondary);
    }
    for (const RefusalText& text : RefusalTexts())
        keys.push_back(text.secondary);
    for (const MapDamageTextEntry& text : MapDamageTexts())
        keys.push_back(text.text);
    for (const char* text : MapPreviewTexts())
        keys.push_back(text);
    // Each English text is its own key. operator[] inserts a missing key with an empty text; that
    // fails here but still counts in the size check below.
    for (const std::string& key : keys)
        EXPECT_EQ(table[key], key);
    // Nothing else: every entry is one of those, or "TenTwoOrHigher".
    EXPECT_EQ(table.size(), keys.size() + 1);
}

TEST(StringsTable, VerbatimPartsAreTheNamesFromCodeSignaturesAndNumbers) {
    // A worked case of each alternative. "^0" and "^1" are not numbers here. The quotes around
    // Apple_partition_map fall outside the match. "Mac OS X" yields nothing.
    EXPECT_EQ(VerbatimParts("IORegistryEntrySetCFProperty Failed. Entry ^0 of ^1 has no 'PM' "
                            "signature; see \"Apple_partition_map\", restore-map, 4294967295 "
                            "and Mac OS X 10.2."),
              (std::vector<std::string>{"'PM'", "10.2", "4294967295", "Apple_partition_map",
                                        "IORegistryEntrySetCFProperty", "restore-map"}));
}

TEST(StringsTable, EveryTranslationAnswersEveryEnglishKeyWithItsParametersAndNames) {
    const std::map<std::string, std::string> english = EnglishTable();
    std::vector<std::string> localizations;
    // Every .lproj folder except the English one counts as a translation; English is the
    // reference.
    for (const auto& entry : std::filesystem::directory_iterator(kResources)) {
        const std::filesystem::path name = entry.path().filename();
        if (name.extension() == ".lproj" && name != "English.lproj")
            localizations.push_back(name.string());
    }
    std::sort(localizations.begin(), localizations.end());
    EXPECT_EQ(localizations, (std::vector<std::string>{"French.lproj", "German.lproj",
                                                       "Japanese.lproj", "Spanish.lproj"}));

    for (const std::string& localization : localizations) {
        SCOPED_TRACE(localization);
        std::map<std::string, std::string> table =
            ReadTable(kResources / localization / "Localizable.strings");
        for (const auto& [key, englishText] : english) {
            SCOPED_TRACE(key);
            auto translated = table.find(key);
            if (translated == table.end()) {
                ADD_FAILURE() << "no translation";
                continue;
            }
            const std::string& text = translated->second;
            // A single word may be the same in both languages ("Volume"), a phrase is not.
            if (englishText.find(' ') != std::string::npos) {
                EXPECT_NE(text, englishText) << "not translated";
            }
            // Comparing sorted lists requires the same parameters the same number of times, in any
            // order.
            EXPECT_EQ(Matches(text, kParameter), Matches(englishText, kParameter)) << text;
            for (const std::string& part : VerbatimParts(englishText))
                EXPECT_NE(text.find(part), std::string::npos)
                    << "lost \"" << part << "\": " << text;
        }
        // The reverse direction: a translation may not add keys that English lacks.
        for (const auto& [key, text] : table)
            EXPECT_TRUE(english.count(key)) << "a key English does not have: " << key;
    }
}

TEST(StringsTable, TheBundleHoldsEveryLocalizationsTable) {
    auto contents = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        EXPECT_TRUE(in) << file;
        // A file that fails to open reads as empty, so the comparison below fails alongside the
        // EXPECT above.
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int tables = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kResources)) {
        if (entry.path().extension() != ".lproj")
            continue;
        const std::filesystem::path table = entry.path().filename() / "Localizable.strings";
        EXPECT_EQ(contents(kBundleResources / table), contents(kResources / table)) << table;
        ++tables;
    }
    // Five tables: English and the four translations checked above.
    EXPECT_EQ(tables, 5);
}

} // namespace
