#pragma once

#include <QString>

class QTranslator;

// Qt's own texts (the standard buttons of message boxes, the file pickers)
// in the language Brisel shows its own texts in. The two Chinese translations
// of Qt's base module are embedded in the program, so nothing beyond the
// program itself needs to be installed.
class QtTranslation
{
public:
    // The embedded translation for a LanguageTable language, or "" for
    // English (Qt's own language).
    static QString ResourceFor(int language);
    // Loads and installs the translation for `language` into the running
    // application, replacing one installed before. False when there is none
    // to install (English) or it cannot be loaded.
    static bool Install(int language);
    // The translator Install() put in place, or null.
    static const QTranslator* Installed();
};
