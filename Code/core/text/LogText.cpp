/*
 * Escapes a log message byte by byte so that one entry stays on one line. Known control bytes get
 * short escapes, and a backslash is doubled only where a decoder would otherwise read an escape.
 */
#include "text/LogText.h"

namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Whether a backslash before c would be read as the start of an escape.
bool StartsAnEscape(unsigned char c) {
    return c == 'n' || c == 'r' || c == 't' || c == 'x' || c == '\\' || IsControl(c);
}

}  // namespace

std::string EscapeLogText(const std::string& message) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c == '\\') {
            const bool last = i + 1 == message.size();
            // For example, C:\new becomes C:\\new, while a\b and a trailing backslash stay single.
            out +=
                last || !StartsAnEscape(static_cast<unsigned char>(message[i + 1])) ? "\\" : "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (IsControl(c)) {
            out += "\\x";
            // The high nibble comes first, so byte 0x1B is written as \x1B.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
