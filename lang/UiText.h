#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Short-hands for the interface texts of the program-wide language table.
namespace UiText {

// The text of `key` in the loaded language, "####" when it has none.
QString Get(const char* key);
// The text of `key` with its "%d" placeholder filled with `number`.
QString Format(const char* key, int64_t number);
// `text` with its "%s" and "%d" placeholders filled by `values`, in the order
// they stand; placeholders beyond the values, and any other "%", stay.
QString Fill(QString text, const QStringList& values);

} // namespace UiText
