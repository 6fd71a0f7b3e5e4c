#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The interface texts of one language, looked up by key. One program-wide
// table (Global()) is filled once at start-up; tests build their own.
class LanguageTable
{
public:
    enum Language { English = 0, SimplifiedChinese = 1, TraditionalChinese = 2 };

    static LanguageTable& Global();

    // Chooses the language from the system's default language identifier
    // (four hex digits such as "0804"; see SystemLanguage).
    void DetectLanguage();
    // The same rule on a given identifier text: "0804" anywhere wins, then "0404".
    void DetectLanguage(const QByteArray& systemLanguageId);
    int language() const { return languageId; }

    // Loads the embedded file of `lang` (0, 1 or 2). False when that file is
    // missing: the caller shows "Can't find language resource!" and every key
    // then reads "####".
    bool LoadLanguage(int lang);
    // Parses a language file given as bytes (tests; the embedded files go
    // through LoadLanguage).
    void LoadFromBytes(int lang, const QByteArray& fileBytes);

    // The key's value without its brackets, in the file's own encoding, or "####".
    QByteArray GetText(const QByteArray& key) const;
    // The same value decoded for the interface (ASCII, GB2312 or Big5).
    QString GetUiText(const QByteArray& key) const;

    const QList<QByteArray>& Entries() const { return entries; }

private:
    int languageId = English;
    QByteArray text;
    QList<QByteArray> entries;
};
