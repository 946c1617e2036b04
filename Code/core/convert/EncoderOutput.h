// What the encoder says besides its progress. kodra reports a failure as
// one line on standard error that starts with "kodra: "; that reaches the
// program through the same pipe as its progress lines (each ended by CR),
// so a chunk may hold both, and a line may be cut between two chunks.
#pragma once

#include <string>

// The error lines of one encoder run, read from its chunks as they come.
class TEncoderOutput {
  public:
    // What each error line starts with.
    static const std::string& ErrorPrefix();

    // A new run starts: nothing is remembered.
    void Reset();
    // The next chunk of the run.
    void Feed(const std::string& chunk);
    // Whether the latest chunk began in the middle of an error line.
    bool LatestStartsInErrorLine() const { return latestStartsInError_; }
    // The last error line of the run so far, without its line end; empty
    // when the encoder wrote none. A line still unended counts.
    std::string LastErrorLine() const;

  private:
    std::string line_;  // the current line, up to kMaxLine bytes
    bool lineTooLong_ = false;
    std::string lastError_;
    bool latestStartsInError_ = false;
};

// The chunk with every error line (and, when startsInErrorLine, the rest
// of one begun in an earlier chunk) left out, so that nothing an error line
// says, such as a file name holding "=", can pass for progress.
std::string WithoutErrorLines(const std::string& chunk, bool startsInErrorLine);
