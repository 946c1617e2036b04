// H.264 the handheld decodes: Main profile at level 2.1, no B-frames, at
// most two reference frames, one slice, 8-bit 4:2:0, a capped rate and a
// key frame at least every 10 s. Text only, like the filters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KodraFilters.h"

// The level the handheld's decoder names. Frames, rates or bitrates beyond
// it get the lowest level above that holds them.
constexpr int kHandheldLevel = 21;

// The longest stretch between two key frames, so seeking stays quick.
constexpr int kKeyFrameSeconds = 10;

// The VBV buffer in seconds of the rate cap.
constexpr int kBufferSeconds = 2;

// One H.264 level's limits (Main profile).
struct TH264Level {
    int idc;              // 21 for 2.1
    int64_t mbPerSecond;  // MaxMBPS
    int64_t frameMbs;     // MaxFS
    int64_t kbps;         // MaxBR
    int64_t bufferKbits;  // MaxCPB
};

// The lowest level from kHandheldLevel up whose limits hold a width x
// height frame at fps frames a second and a rate cap of kbps (0: none);
// the highest level when none does. fps.num 0 means no frame rate limit
// is checked.
const TH264Level& H264LevelFor(int width, int height, TRatio fps, int kbps);

// A frame rate as ffmpeg takes it ("25", "14.985", "30000/1001") as a
// ratio; false for anything else.
bool ParseFrameRate(const std::string& text, TRatio& rate);

// x264 needs even sides for 4:2:0: the size rounded down to even, at
// least 2.
int EvenSide(int side);

// What the handheld's H.264 needs of the encoder, for a width x height
// frame (0 x 0: the source's own size, unknown here), the frame rate text
// of -r ("" when not given) and the rate cap in kbit/s of -b.
std::vector<std::string> H264EncoderOptions(int width, int height, const std::string& frameRate,
                                            std::optional<int> kbps);
