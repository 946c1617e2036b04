// Reads a media file's duration with libavformat.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "Ports.h"

// How much one file may cost. A damaged file (an intact header before
// gigabytes of zeros, as a download that stopped after preallocating its
// file leaves) would otherwise hold the window for minutes.
struct TProbeLimits {
    // Wall time from opening the file to the last packet read.
    std::chrono::milliseconds Deadline{2000};
    // Bytes read from the file. Reading a healthy file's header, stream
    // information and end takes a few megabytes; only the packet walk of a
    // container without a stored duration reads a whole file.
    int64_t ReadBudget = int64_t{128} << 20;
};

class TMediaProbe : public IMediaProbe {
  public:
    explicit TMediaProbe(TProbeLimits limits = {}) : limits_(limits) {}

    // Regular files only: a FIFO or a device named like a video is refused
    // at once instead of blocking the program. A file is probed when a
    // container recognises it and it holds a sound or picture stream. The
    // duration is the container's; where the container keeps none (SWF),
    // it is measured from the packets' time stamps. Nested resources that
    // a container may name (playlists, external references) are never
    // opened. Everything is freed before the call returns. A file that
    // needs more than the limits allow cannot be probed.
    int64_t DurationMs(const std::string& path) override;

    // What the last call read from its file, and whether it hit a limit.
    int64_t LastBytesRead() const { return lastBytesRead_; }
    bool LastHitLimit() const { return lastHitLimit_; }

  private:
    TProbeLimits limits_;
    int64_t lastBytesRead_ = 0;
    bool lastHitLimit_ = false;
};
