// Qt's own texts (standard buttons, the menus of text fields) in the language
// the bundle's strings tables speak.
#pragma once

#include <QString>

namespace qtview {

// Installs Qt's translation for the localization of resourcesFolder that the
// environment's language chooses, as the bundle chooses it for the strings
// tables; nothing when none is chosen (the program's own English) or Qt has
// no translation for it. Called once the application object exists; the
// translation goes with the application object.
void InstallQtTranslations(const QString& resourcesFolder);

} // namespace qtview
