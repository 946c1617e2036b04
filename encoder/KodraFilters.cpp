#include "KodraFilters.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr int64_t kMaxAspectTerm = 65535;

std::string ToText(int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

bool ReadWhole(std::string_view text, int64_t highest, int64_t& value) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value <= highest;
}

TRatio Reduced(int64_t num, int64_t den) {
    int64_t g = std::gcd(num, den);
    return g > 1 ? TRatio{num / g, den / g} : TRatio{num, den};
}

// The closest ratio with both terms at most limit: the last convergent of
// the continued fraction that still fits.
TRatio Approximate(long double x, int64_t limit) {
    int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    TRatio best{1, limit};
    long double rest = x;
    for (int i = 0; i < 64; ++i) {
        long double a = std::floor(rest);
        if (a > static_cast<long double>(limit)) break;
        int64_t ai = static_cast<int64_t>(a);
        int64_t h2 = ai * h1 + h0, k2 = ai * k1 + k0;
        if (h2 > limit || k2 > limit) break;
        if (h2 > 0) best = {h2, k2};
        h0 = h1;
        h1 = h2;
        k0 = k1;
        k1 = k2;
        long double fraction = rest - a;
        if (fraction < 1e-12L) break;
        rest = 1 / fraction;
    }
    return best;
}

std::string RatioText(TRatio r) {
    return ToText(r.num) + "/" + ToText(r.den);
}

}  // namespace

bool ParseRatio(const std::string& text, TRatio& ratio) {
    std::string_view t = text;
    size_t colon = t.find(':');
    int64_t num = 0, den = 1;
    if (colon != std::string_view::npos) {
        if (!ReadWhole(t.substr(0, colon), 1000000, num) ||
            !ReadWhole(t.substr(colon + 1), 1000000, den))
            return false;
    } else {
        if (t.empty() || t.size() > 16) return false;
        size_t dot = t.find('.');
        std::string digits(t.substr(0, dot));
        if (dot != std::string_view::npos) {
            std::string_view fraction = t.substr(dot + 1);
            digits += fraction;
            for (size_t i = 0; i < fraction.size(); ++i) den *= 10;
        }
        if (!ReadWhole(digits, std::numeric_limits<int64_t>::max(), num)) return false;
    }
    if (num <= 0 || den <= 0) return false;
    ratio = Reduced(num, den);
    return true;
}

TRatio FrameSampleAspect(int width, int height, TRatio display) {
    // display * height / width; exact whenever the terms fit.
    const int64_t max = std::numeric_limits<int64_t>::max();
    if (display.num <= max / height && display.den <= max / width) {
        TRatio exact = Reduced(display.num * height, display.den * width);
        if (exact.num <= kMaxAspectTerm && exact.den <= kMaxAspectTerm) return exact;
    }
    long double x = static_cast<long double>(display.num) * height /
                    (static_cast<long double>(display.den) * width);
    return Approximate(x, kMaxAspectTerm);
}

std::string FitPictureFilter(int width, int height, TRatio display) {
    const std::string w = ToText(width), h = ToText(height);
    const std::string shape = "(" + RatioText(display) + ")";
    // scale's "dar" is the source's displayed shape (its sample aspect ratio
    // included). A source wider than the frame's display shape fills the
    // width, a narrower one the height; the other side keeps the source's
    // proportions, rounded to even, at least 2 and at most the frame.
    const std::string wider = "gt(dar," + shape + ")";
    const std::string fitW = "min(" + w + ",max(2,2*round(" + w + "*dar/" + shape + "/2)))";
    const std::string fitH = "min(" + h + ",max(2,2*round(" + h + "*" + shape + "/dar/2)))";
    const TRatio sar = FrameSampleAspect(width, height, display);
    return "scale=w='if(" + wider + "," + w + "," + fitW + ")':h='if(" + wider + "," + fitH + "," +
           h + ")',pad=" + w + ":" + h + ":-1:-1:black,setsar=" + RatioText(sar) +
           ":max=" + ToText(kMaxAspectTerm);
}

std::string VolumeFilter(int percent, std::optional<int> channels, std::optional<int> sampleRate) {
    if (percent == 100) return "";
    std::string gain =
        "volume=" + ToText(percent / 100) + "." + ToText(100 + percent % 100).substr(1);
    if (percent < 100) return gain;
    // The limiter works on what the encoder gets: converting the channels
    // afterwards could add a downmix's sum, and resampling its ripple.
    std::string format;
    if (sampleRate) format = "sample_rates=" + ToText(*sampleRate);
    if (channels)
        format += (format.empty() ? "" : ":") + ("channel_layouts=" + ToText(*channels)) + "c";
    // level=0: without it the limiter scales its output back up to full
    // scale. A 10 ms look-ahead and a 200 ms release keep the gain steady
    // over the periods of bass notes (less distortion than the defaults);
    // latency=1 takes the look-ahead's delay out again, so the sound stays
    // in step with the picture.
    char ceiling[16];
    auto [end, ec] = std::to_chars(ceiling, ceiling + sizeof ceiling, kLimiterCeiling,
                                   std::chars_format::fixed, 3);
    return gain + (format.empty() ? "" : ",aformat=" + format) +
           ",alimiter=level=0:limit=" + std::string(ceiling, end) +
           ":attack=10:release=200:latency=1";
}
