// Language files as arbitrary bytes, in each of the three encodings, and the
// lookup of texts in them.

#include "lang/LanguageTable.h"
#include "tests/fuzz/FuzzInput.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

const std::array<int, 4> kLanguages{LanguageTable::English, LanguageTable::SimplifiedChinese,
                                    LanguageTable::TraditionalChinese, 5};
const std::array<const char*, 6> kKeys{"MainTitle", "Btn_Clear", "Login", "Frame0", "Page", ""};

QByteArray Bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void CheckLookup(const LanguageTable& table, const QByteArray& key, int language)
{
    const QByteArray value = table.GetText(key);
    if (table.Entries().isEmpty())
        FuzzInput::Check(value == LanguageTable::MissingText, "a key was found in an empty table");
    // In a single-byte file the value ends at the first "]".
    if (language == LanguageTable::English)
        FuzzInput::Check(!value.contains(']'), "a value runs past its closing bracket");
    // Decoding must cope with any bytes, cut characters included.
    table.GetUiText(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const int language = kLanguages[input.Choose(kLanguages.size())];
    const QByteArray askedKey = Bytes(input.Take(input.Choose(16)));
    const QByteArray file = Bytes(input.Rest());

    LanguageTable table;
    table.LoadFromBytes(language, file);
    FuzzInput::Check(table.Entries().size() <= file.count("\r\n") + 1, "more entries than lines");
    for (const QByteArray& entry : table.Entries()) {
        FuzzInput::Check(entry.size() >= 4 && entry.contains('[') && entry.endsWith(']'),
                         "an entry is no key with a bracketed value");
    }
    for (const char* key : kKeys)
        CheckLookup(table, key, language);
    CheckLookup(table, askedKey, language);
    return 0;
}
