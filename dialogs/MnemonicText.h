#pragma once

#include <QChar>
#include <QString>

// Keyboard mnemonics added to interface texts in code, so the language files
// keep their texts unchanged. A text that holds the letter gets the "&" in
// front of it ("&Password:"); one that does not, a Chinese text for example,
// gets it appended as "(&P)", before a closing colon ("密碼(&P)：").
class MnemonicText
{
public:
    // `text` with Alt+`letter` marked; "&" already in the text shows as itself.
    static QString Add(const QString& text, QChar letter);
    // The plain name of a control from its label: mnemonic marks and a
    // closing colon removed ("&Password:" -> "Password").
    static QString PlainName(const QString& text);
};
