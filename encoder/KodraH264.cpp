#include "KodraH264.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

// Main profile limits, from the handheld's level up. The decoded picture
// buffer needs no row of its own: two reference frames of the largest
// frame a level allows always fit its buffer.
constexpr TH264Level kLevels[] = {
    {21, 19800, 792, 4000, 4000},         {22, 20250, 1620, 4000, 4000},
    {30, 40500, 1620, 10000, 10000},      {31, 108000, 3600, 14000, 14000},
    {32, 216000, 5120, 20000, 20000},     {40, 245760, 8192, 20000, 25000},
    {41, 245760, 8192, 50000, 62500},     {42, 522240, 8704, 50000, 62500},
    {50, 589824, 22080, 135000, 135000},  {51, 983040, 36864, 240000, 240000},
    {52, 2073600, 36864, 240000, 240000},
};

// The frame rate assumed where -r leaves the source's own: ffmpeg is told
// not to go above it.
constexpr int kRateCap = 30;

std::string ToText(int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

int64_t Macroblocks(int side) {
    return (static_cast<int64_t>(side) + 15) / 16;
}

bool Holds(const TH264Level& level, int width, int height, TRatio fps, int kbps) {
    const int64_t across = Macroblocks(width), down = Macroblocks(height);
    const int64_t frame = across * down;
    // A level also bounds each side: at most sqrt(8 * MaxFS) macroblocks.
    if (frame > level.frameMbs || across * across > 8 * level.frameMbs ||
        down * down > 8 * level.frameMbs)
        return false;
    // In long double: a rate of 16 digits times a large frame leaves int64.
    if (fps.num > 0 && static_cast<long double>(frame) * fps.num >
                           static_cast<long double>(level.mbPerSecond) * fps.den)
        return false;
    return kbps <= level.kbps;
}

}  // namespace

const TH264Level& H264LevelFor(int width, int height, TRatio fps, int kbps) {
    for (const TH264Level& level : kLevels)
        if (Holds(level, width, height, fps, kbps)) return level;
    return kLevels[std::size(kLevels) - 1];
}

bool ParseFrameRate(const std::string& text, TRatio& rate) {
    // ParseRatio reads "a:b" and decimals; ffmpeg writes a fraction with "/".
    std::string ratio = text;
    std::replace(ratio.begin(), ratio.end(), '/', ':');
    return ParseRatio(ratio, rate);
}

int EvenSide(int side) {
    return std::max(2, side - side % 2);
}

std::vector<std::string> H264EncoderOptions(int width, int height, const std::string& frameRate,
                                            std::optional<int> kbps) {
    std::vector<std::string> a = {"-profile:v", "main",  "-pix_fmt", "yuv420p", "-bf",
                                  "0",          "-refs", "2",        "-slices", "1"};
    TRatio fps;
    const bool rateKnown = ParseFrameRate(frameRate, fps);
    if (!rateKnown) {
        // The source's own rate stays, up to what the level is chosen for.
        fps = {kRateCap, 1};
        a.insert(a.end(), {"-fpsmax", ToText(kRateCap)});
    }
    const TH264Level* level = nullptr;
    // Without a frame size the picture is the source's, which only x264
    // sees: it names the level itself then.
    if (width > 0 && height > 0) {
        level = &H264LevelFor(width, height, fps, kbps.value_or(0));
        a.insert(a.end(), {"-level:v", ToText(level->idc)});
    }
    // The rate cap holds over every 2 s; where no rate is asked for, the
    // level's own limits cap it.
    if (kbps) {
        int64_t buffer = int64_t{*kbps} * kBufferSeconds;
        if (level) buffer = std::min(buffer, level->bufferKbits);
        a.insert(a.end(), {"-maxrate", ToText(*kbps) + "k", "-bufsize", ToText(buffer) + "k"});
    } else if (level) {
        a.insert(a.end(), {"-maxrate", ToText(level->kbps) + "k", "-bufsize",
                           ToText(level->bufferKbits) + "k"});
    }
    if (rateKnown) {
        const int64_t frames = std::max<int64_t>(1, kKeyFrameSeconds * fps.num / fps.den);
        a.insert(a.end(), {"-g", ToText(frames)});
    } else {
        a.insert(a.end(),
                 {"-force_key_frames", "expr:gte(t,n_forced*" + ToText(kKeyFrameSeconds) + ")"});
    }
    return a;
}
