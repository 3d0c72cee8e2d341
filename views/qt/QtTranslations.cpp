/*
 * Picks the localization that the preferred languages choose among resourcesFolder's
 * localizations, and installs Qt's qtbase translation for that language on the application object,
 * which owns it from then on.
 */
#include "views/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/corefoundation/Localization.h"

namespace qtview {

void InstallQtTranslations(const QString& resourcesFolder) {
    auto chosen = cf::ChooseLocalization(resourcesFolder.toStdString(), cf::PreferredLanguages());
    if (!chosen || QCoreApplication::instance() == nullptr)
        return;
    // "qtbase_de_AT" is looked for first, then "qtbase_de".
    auto* translator = new QTranslator(QCoreApplication::instance());
    // A translator that finds no file is deleted instead of being left to its parent, so only a
    // loaded one stays installed.
    if (translator->load("qtbase_" + QString::fromStdString(chosen->language),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace qtview
