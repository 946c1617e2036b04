#include "convert/EncoderOutput.h"

#include "Unit_CommonLib.h"

namespace {

// An error line is one short sentence; an encoder that never ends its line
// must not make the program keep all of it.
constexpr size_t kMaxLine = 2048;

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

bool IsErrorLine(const std::string& line) {
    return line.compare(0, TEncoderOutput::ErrorPrefix().size(), TEncoderOutput::ErrorPrefix()) ==
           0;
}

}  // namespace

const std::string& TEncoderOutput::ErrorPrefix() {
    static const std::string prefix = std::string(kEncoderName) + ": ";
    return prefix;
}

void TEncoderOutput::Reset() {
    *this = TEncoderOutput();
}

void TEncoderOutput::Feed(const std::string& chunk) {
    latestStartsInError_ = !line_.empty() && IsErrorLine(line_);
    for (const char c : chunk) {
        if (IsLineEnd(c)) {
            if (IsErrorLine(line_)) lastError_ = line_;
            line_.clear();
            lineTooLong_ = false;
        } else if (line_.size() < kMaxLine) {
            line_ += c;
        } else {
            lineTooLong_ = true;
        }
    }
}

std::string TEncoderOutput::LastErrorLine() const {
    if (IsErrorLine(line_)) return lineTooLong_ ? line_ + "..." : line_;
    return lastError_;
}

std::string WithoutErrorLines(const std::string& chunk, bool startsInErrorLine) {
    std::string kept;
    bool inError = startsInErrorLine;
    size_t lineStart = 0;
    for (size_t i = 0; i <= chunk.size(); ++i) {
        if (i < chunk.size() && !IsLineEnd(chunk[i])) continue;
        // chunk[lineStart, i) is one line, or the piece of one at an edge.
        if (lineStart > 0 || !startsInErrorLine)
            inError = chunk.compare(lineStart, TEncoderOutput::ErrorPrefix().size(),
                                    TEncoderOutput::ErrorPrefix()) == 0;
        const size_t end = i < chunk.size() ? i + 1 : i;
        if (!inError) kept.append(chunk, lineStart, end - lineStart);
        lineStart = end;
    }
    return kept;
}
