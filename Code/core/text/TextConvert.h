// Strict conversions of texts to integers, for texts the program reads as
// "a decimal integer" (profile fields, time-text pieces, INI numbers), the
// one trim the program applies to texts it reads, and letter case by ASCII
// rules.
#pragma once

#include <cstdint>
#include <string>

// Decimal with an optional leading "+" or "-", or hexadecimal after a
// leading "$" (also "0x"/"0X"); no blanks. Locale-independent.
// False when the text is not such a number or lies outside 32 bits.
bool TryStrToInt(const std::string& text, int32_t& value);
// As TryStrToInt; throws EConvertError naming the text when it fails.
int32_t StrToInt(const std::string& text);

// The text without the blanks and control characters (codes 0..32) at
// either end; bytes above 127 are kept, so UTF-8 text is never cut.
std::string TrimControls(const std::string& text);

// Letter case by ASCII rules only: the user's locale (such as a Turkish
// dotless i) must not change how names compare, and bytes outside ASCII,
// UTF-8 ones among them, stay as they are.
inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// The text with every ASCII capital made small.
std::string AsciiLowerText(const std::string& text);
