// How a message is written into log.txt: one entry is one line, whatever
// the message holds.
#pragma once

#include <string>

// The message with its control characters written as escapes: LF as \n,
// CR as \r, TAB as \t, any other byte below 0x20 and DEL as \xNN (two
// upper-case hex digits). A backslash stays as it is unless the next
// character would make it read as an escape (n, r, t, x, a backslash or a
// control character); then it is doubled. So ordinary paths read as they
// are, and every entry decodes back to exactly its message. Bytes above
// 0x7F are kept, so UTF-8 text stays readable.
std::string EscapeLogText(const std::string& message);
