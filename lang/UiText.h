#pragma once

#include <QString>

#include <cstdint>

// Short-hands for the interface texts of the program-wide language table.
namespace UiText {

// The text of `key` in the loaded language, "####" when it has none.
QString Get(const char* key);
// The text of `key` with its "%d" placeholder filled with `number`.
QString Format(const char* key, int64_t number);

} // namespace UiText
