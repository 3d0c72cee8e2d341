// The localization a bundle's strings come from, chosen from the language
// variables of the environment, with the development localization (English)
// behind it for whatever the chosen one lacks.
#include "platform/corefoundation/Localization.h"
#include "platform/corefoundation/CFHelpers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::string Table(const std::string& extend, const std::string& more = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>Extend</key>
	<string>)" +
           extend + "</string>\n" + more + "</dict>\n</plist>\n";
}

constexpr char kInfo[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleDevelopmentRegion</key>
	<string>English</string>
</dict>
</plist>
)";

// A bundle with localizations under traditional names and under language
// codes, and a table beside the bundle that no language may reach.
class LocalizationTest : public testing::Test {
  protected:
    LocalizationTest() {
        folder_.Write("Test.app/Contents/Info.plist", kInfo);
        folder_.Write(
            "Test.app/Contents/Resources/English.lproj/Localizable.strings",
            Table("Extend", "\t<key>Only English</key>\n\t<string>Only English</string>\n"));
        folder_.Write("Test.app/Contents/Resources/German.lproj/Localizable.strings",
                      Table("Erweitern"));
        folder_.Write("Test.app/Contents/Resources/Japanese.lproj/Localizable.strings",
                      Table("拡張"));
        folder_.Write("Test.app/Contents/Resources/fr.lproj/Localizable.strings", Table("Étendre"));
        folder_.Write("Test.app/Contents/Resources/pt_BR.lproj/Localizable.strings",
                      Table("Estender"));
        folder_.Write("Outside.lproj/Localizable.strings", Table("Outside"));
    }

    // The text of key in a bundle opened now, under the environment set.
    std::string Lookup(const char* key) {
        std::string path = folder_ / "Test.app";
        cf::Owned<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
            kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
            static_cast<CFIndex>(path.size()), true));
        cf::Owned<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
        cf::Owned<CFStringRef> keyString(cf::CreateString(key));
        cf::Owned<CFStringRef> text(
            CFBundleCopyLocalizedString(bundle.get(), keyString.get(), keyString.get(), nullptr));
        return cf::ToUTF8(text.get());
    }

    TempFolder folder_;
};

TEST_F(LocalizationTest, TheEnvironmentsLanguageChoosesTheStrings) {
    struct Case {
        std::optional<std::string> language, lcAll, lcMessages, lang;
        const char* key;
        const char* text;
    };
    using std::nullopt;
    const Case cases[] = {
        // Nothing set, or only the C locale: the program's own English.
        {nullopt, nullopt, nullopt, nullopt, "Extend", "Extend"},
        {nullopt, nullopt, nullopt, "C", "Extend", "Extend"},
        {nullopt, nullopt, nullopt, "POSIX", "Extend", "Extend"},
        // The locale, with or without territory, codeset and modifier.
        {nullopt, nullopt, nullopt, "de_DE.UTF-8", "Extend", "Erweitern"},
        {nullopt, nullopt, nullopt, "de_AT@euro", "Extend", "Erweitern"},
        {nullopt, nullopt, nullopt, "ja_JP.eucJP", "Extend", "拡張"},
        {nullopt, nullopt, nullopt, "fr", "Extend", "Étendre"},
        {nullopt, nullopt, nullopt, "pt_BR.UTF-8", "Extend", "Estender"},
        // LC_ALL over LC_MESSAGES over LANG; an empty one counts as unset.
        {nullopt, "fr_FR.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8", "Extend", "Étendre"},
        {nullopt, nullopt, "ja_JP.UTF-8", "de_DE.UTF-8", "Extend", "拡張"},
        {nullopt, "", "", "de_DE.UTF-8", "Extend", "Erweitern"},
        {nullopt, "C", nullopt, "de_DE.UTF-8", "Extend", "Extend"},
        // LANGUAGE: the first entry the bundle has wins, before the locale.
        {"it:ja_JP:de", nullopt, nullopt, "fr_FR.UTF-8", "Extend", "拡張"},
        {"it:nl", nullopt, nullopt, "fr_FR.UTF-8", "Extend", "Étendre"},
        {"de-CH", nullopt, nullopt, nullopt, "Extend", "Erweitern"},
        {"en:de", nullopt, nullopt, nullopt, "Extend", "Extend"},
        {"", nullopt, nullopt, "ja_JP.UTF-8", "Extend", "拡張"},
        // The C locale puts LANGUAGE aside; a C entry ends its list.
        {"de", "C.UTF-8", nullopt, nullopt, "Extend", "Extend"},
        {"ja:C:de", nullopt, nullopt, nullopt, "Extend", "拡張"},
        {"C:de", nullopt, nullopt, "fr_FR.UTF-8", "Extend", "Extend"},
        // A language the bundle does not have: English.
        {"it", nullopt, nullopt, "it_IT.UTF-8", "Extend", "Extend"},
        // Names that are no language never lead out of the bundle.
        {"../../../Outside:/tmp/x:de_DE/../..", nullopt, nullopt, "../Outside", "Extend", "Extend"},
        // A key the translation lacks: its English text, then the key itself.
        {nullopt, nullopt, nullopt, "de_DE.UTF-8", "Only English", "Only English"},
        {nullopt, nullopt, nullopt, "de_DE.UTF-8", "Nowhere", "Nowhere"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        environment.Set("LANGUAGE", c.language);
        environment.Set("LC_ALL", c.lcAll);
        environment.Set("LC_MESSAGES", c.lcMessages);
        environment.Set("LANG", c.lang);
        EXPECT_EQ(Lookup(c.key), c.text)
            << "LANGUAGE=" << c.language.value_or("(unset)")
            << " LC_ALL=" << c.lcAll.value_or("(unset)")
            << " LC_MESSAGES=" << c.lcMessages.value_or("(unset)")
            << " LANG=" << c.lang.value_or("(unset)") << " key " << c.key;
    }
}

TEST_F(LocalizationTest, TheChoiceNamesTheFolderAndItsLanguage) {
    const std::string resources = folder_ / "Test.app/Contents/Resources";
    struct Case {
        std::vector<std::string> preferred;
        std::optional<std::string> folder, language;
    };
    const Case cases[] = {
        {{"de_CH"}, "German.lproj", "de"},          {{"it", "fr_FR"}, "fr.lproj", "fr"},
        {{"pt_BR"}, "pt_BR.lproj", "pt_BR"},        {{"en"}, "English.lproj", "en"},
        {{"it", "nl"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto chosen = cf::ChooseLocalization(resources, c.preferred);
        EXPECT_EQ(chosen ? std::optional(chosen->folder) : std::nullopt, c.folder)
            << c.preferred[0];
        EXPECT_EQ(chosen ? std::optional(chosen->language) : std::nullopt, c.language)
            << c.preferred[0];
    }
}

} // namespace
