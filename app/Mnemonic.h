#pragma once

#include <QChar>
#include <QString>

// Keyboard mnemonics for texts that come from the language files, which carry
// none. The window picks one letter per control so that no two controls of
// one window share a letter in any language.
class Mnemonic
{
public:
    // `text` with Alt+`letter` marked: before the letter itself when the text
    // holds it (an upper-case occurrence first), else as "(&X)" at the end,
    // before a closing colon, as Chinese interfaces write it. Any '&' already
    // in the text is doubled so it shows as itself.
    static QString Add(const QString& text, QChar letter);
    // The text as shown, without the mnemonic mark and a closing colon: the
    // accessible name of the field a label names.
    static QString Plain(const QString& text);
};
