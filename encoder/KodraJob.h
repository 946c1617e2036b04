// The command line kodra accepts, read into a job, and the ffmpeg command
// line that does the job. Pure logic: no files, no processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KodraFilters.h"

// One conversion as asked for on kodra's command line. Optional values
// that are absent leave ffmpeg's own choice.
struct TKodraJob {
    std::string source;
    std::string output;
    bool overwrite = false;            // -y
    std::string videoEncoder;          // ffmpeg encoder for -vcodec; empty when not given
    std::string audioEncoder;          // ffmpeg encoder for -acodec; empty when not given
    bool noVideo = false;              // -vn
    std::optional<int> videoKbps;      // -b
    std::optional<int> audioKbps;      // -ab
    std::optional<int> volumePercent;  // -vol
    std::optional<int> channels;       // -ac
    std::optional<int> sampleRate;     // -ar
    std::string frameSize;             // -s, "WxH"
    int frameWidth = 0;                // from -s; 0 when not given
    int frameHeight = 0;
    std::string frameRate;            // -r, as given ("14.985", "25")
    std::string aspect;               // -aspect, as given ("4:3")
    TRatio aspectRatio;               // from -aspect; num 0 when not given
    std::string format;               // -f, ffmpeg muxer name
    std::optional<int64_t> startMs;   // -ss
    std::optional<int64_t> lengthMs;  // -t

    // A video stream is written only when a video codec was asked for and
    // -vn did not take it away again.
    bool HasVideo() const { return !videoEncoder.empty() && !noVideo; }
};

struct TKodraParse {
    bool ok = false;
    bool usageError = false;  // the command line itself was wrong
    TKodraJob job;
    std::string error;  // one line, without the program name
};

// Reads kodra's arguments (without the program name). Every value is
// checked here, so ffmpeg never sees a value it could take for an option.
TKodraParse ParseKodraArgs(const std::vector<std::string>& args);

// "HH:MM:SS" (hours of any number of digits, an optional fraction on the
// seconds) or plain seconds, into milliseconds. False for anything else.
bool ParseTimeText(const std::string& text, int64_t& ms);

// Milliseconds as seconds text with "." ("75", "1.5", "0.25"), whatever
// the locale.
std::string MillisecondsText(int64_t ms);

// The muxer for the job: -f when given, else chosen by the output's
// extension; empty when ffmpeg should guess from the name.
std::string MuxerFor(const TKodraJob& job);

// The last extension of a path's file name, with its dot ("" when none).
std::string ExtensionOf(const std::string& path);

// ffmpeg's arguments (without the program name) for the job, writing to
// outputPath and reporting machine-readable progress on progressFd. With
// addSilence the output gets a silent sound track as long as its picture
// (for a source without sound, where the container needs one).
std::vector<std::string> BuildFfmpegArgs(const TKodraJob& job, const std::string& outputPath,
                                         int progressFd, bool addSilence = false);

// True when the output's container refuses a picture without sound (the
// handheld's MP4), so a source without sound needs a silent track.
bool NeedsSoundTrack(const TKodraJob& job);

// ffprobe's arguments that list the source's sound streams (one index a
// line, nothing when there is none) on outFd.
std::vector<std::string> BuildSoundProbeArgs(const TKodraJob& job, int outFd);

// The title a video output carries: the source's file name without its
// last extension.
std::string TitleOf(const std::string& source);

// The thumbnail beside a video output: its path without the last
// extension, with ".THM" ("clip.mp4" -> "clip.THM"), as the handheld pairs
// them.
std::string ThumbnailPath(const std::string& output);

constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;

// Where in the source the thumbnail's picture is: a tenth into the
// converted range, whose length convertedMs the conversion reported.
int64_t ThumbnailAtMs(const TKodraJob& job, int64_t convertedMs);

// ffmpeg's arguments for the thumbnail: one picture of the source at
// ThumbnailAtMs, as a 160x120 baseline JPEG letterboxed to the picture's
// own shape, written to path.
std::vector<std::string> BuildThumbnailArgs(const TKodraJob& job, int64_t convertedMs,
                                            const std::string& path);
