// Qt's own texts follow the localization the bundle's strings come from:
// a language the bundle has no strings for leaves them English too, even
// where Qt has a translation of its own.
#include "views/qt/QtTranslations.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(QtTranslations, QtsButtonTextsSpeakTheLanguageOfTheBundlesStrings) {
    TempFolder folder;
    for (const char* localization : {"English", "German", "French", "Spanish", "Japanese"})
        folder.Write(std::string("Resources/") + localization + ".lproj/Localizable.strings", "");
    struct Case {
        std::optional<std::string> language, lang;
        const char* cancel;
    };
    const Case cases[] = {
        {std::nullopt, "de_DE.UTF-8", "Abbrechen"},
        {"fr:de", "de_DE.UTF-8", "Annuler"},
        {std::nullopt, "es_ES.UTF-8", "Cancelar"},
        {"ja", std::nullopt, "キャンセル"},
        // Qt translates Italian, the bundle does not: English, as the strings.
        {"it", "it_IT.UTF-8", "Cancel"},
        {std::nullopt, "C", "Cancel"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        environment.Set("LANGUAGE", c.language);
        environment.Set("LC_ALL", std::nullopt);
        environment.Set("LC_MESSAGES", std::nullopt);
        environment.Set("LANG", c.lang);
        int argc = 1;
        char name[] = "qt_translations_tests";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        qtview::InstallQtTranslations(QString::fromStdString(folder / "Resources"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), c.cancel)
            << "LANGUAGE=" << c.language.value_or("(unset)")
            << " LANG=" << c.lang.value_or("(unset)");
    }
}

} // namespace
