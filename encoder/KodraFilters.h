// The filters kodra puts between ffmpeg's decoders and encoders: the
// picture fitted into the output frame, and the sound's volume. Text only,
// for any video or audio encoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TRatio {
    int64_t num = 0;
    int64_t den = 1;
};

// "4:3", "16:9" or a decimal such as "1.85" (at most 16 characters) as a
// ratio of whole numbers; false for anything else or for zero.
bool ParseRatio(const std::string& text, TRatio& ratio);

// The sample aspect ratio that makes a width x height frame display with
// the shape `display`, reduced, both terms at most 65535 (approximated
// only where the exact ratio does not fit).
TRatio FrameSampleAspect(int width, int height, TRatio display);

// The picture filters for a width x height frame that displays with the
// shape `display`. The source picture, taken by its displayed shape (its
// sample aspect ratio; ffmpeg has already turned it upright by its
// rotation), is scaled to fit inside the frame, in even sizes, and centred
// on black; the frame's sample aspect ratio is then set so that the file
// says width x height at `display`.
std::string FitPictureFilter(int width, int height, TRatio display);

// Peak ceiling of the limiter behind a gain above 100 %, linear (-2 dBFS).
// Lossy encoders overshoot on decoding; the margin keeps decoded samples
// of loud material below full scale.
constexpr double kLimiterCeiling = 0.794;

// The sound filters for a volume in percent: none at 100 (the sound passes
// untouched), the gain alone below it (0 is silence), and above it the gain
// followed by a peak limiter, after the conversion to the output's channel
// count and sample rate, so the samples the encoder gets never exceed
// kLimiterCeiling: louder, never clipped.
std::string VolumeFilter(int percent, std::optional<int> channels, std::optional<int> sampleRate);
