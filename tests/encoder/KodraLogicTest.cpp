// kodra's command line, its ffmpeg command line and its progress lines,
// without running anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "KodraFilters.h"
#include "KodraH264.h"
#include "KodraJob.h"
#include "KodraProgress.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Position of the value that follows option in args, or -1.
int ValueAt(const std::vector<std::string>& args, const std::string& option) {
    auto it = std::find(args.begin(), args.end(), option);
    if (it == args.end() || it + 1 == args.end()) return -1;
    return static_cast<int>(it - args.begin()) + 1;
}

std::string ValueOf(const std::vector<std::string>& args, const std::string& option) {
    int at = ValueAt(args, option);
    return at < 0 ? "<absent>" : args[at];
}

bool Has(const std::vector<std::string>& args, const std::string& word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

// ffmpeg cannot seek in an SWF file: an input offset there converts
// nothing, so its start must come after -i; a start of 0 needs no seek.
TEST(KodraCommandLine, StartSeeksInTheInputUnlessTheSourceCannotSeek) {
    struct Case {
        const char* source;
        const char* start;
        int where;  // -1 before -i, +1 after it, 0 absent
    } cases[] = {{"/v/a.avi", "00:00:03", -1}, {"/v/a.swf", "00:00:03", +1},
                 {"/v/A.SWF", "00:00:03", +1}, {"/v/a.swf", "00:00:00", 0},
                 {"/v/a.avi", "00:00:00", 0},  {"/v.swf/a.avi", "00:00:03", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.start);
        TKodraParse parsed = ParseKodraArgs({"-y", "-i", c.source, "-vcodec", "mpeg4", "-acodec",
                                             "aac", "-ss", c.start, "-t", "2", "/o/a.mp4"});
        ASSERT_TRUE(parsed.ok) << parsed.error;
        std::vector<std::string> args = BuildFfmpegArgs(parsed.job, "/o/.tmp.mp4", 3);
        const int ss = ValueAt(args, "-ss");
        const int input = ValueAt(args, "-i");
        if (c.where == 0) {
            EXPECT_EQ(ss, -1);
        } else {
            ASSERT_GE(ss, 0);
            EXPECT_EQ(args[ss], "3");
            EXPECT_EQ(ss < input ? -1 : +1, c.where);
        }
    }
}

// The lines the program composes, after its runner split them into words.
TEST(KodraCommandLine, ProgramLinesBecomeTheMatchingFfmpegLine) {
    struct Case {
        const char* line;
        const char* muxer;
        const char* audioEncoder;
        bool video;
        const char* volume;  // first "-af" filter or "<absent>"
        bool limited;        // a peak limiter follows the gain
        const char* start;   // "-ss" value or "<absent>"
        const char* length;  // "-t" value or "<absent>"
    };
    const Case cases[] = {
        {"-y -i /v/a.avi -vcodec mpeg4 -acodec aac -b 768 -s 320x240 -r 25 -aspect 4:3 -ab 128 "
         "-vol 200 -ac 2 -ar 44100 -ss 00:00:00 -t 120 /o/a.mp4",
         "psp", "aac", true, "volume=2.00", true, "<absent>", "120"},
        {"-y -i /v/a.avi -acodec aac -vn -ab 128 -vol 200 -ac 2 -ar 44100 -ss 00:01:00 -t 150 "
         "/o/a.aac",
         "adts", "aac", false, "volume=2.00", true, "60", "150"},
        {"-y -i /v/a.avi -acodec aac -vn -ab 48 -vol 25 -ac 1 -ar 22050 /o/a.M4A", "ipod", "aac",
         false, "volume=0.25", false, "<absent>", "<absent>"},
        // An unselected volume list leaves no -vol; 100 % needs no filter.
        {"-y -i /v/a.avi -acodec mp3 -vn -ab 224 -ac 2 -ar 48000 -ss 100:00:01 -t 5 /o/a.mp3",
         "mp3", "libmp3lame", false, "<absent>", false, "360001", "5"},
        {"-y -i /v/a.avi -acodec mp3 -vn -vol 100 -f mp3 /o/a.bin", "mp3", "libmp3lame", false,
         "<absent>", false, "<absent>", "<absent>"},
        {"-y -i /v/a.avi -acodec mp3 -vn -vol 0 /o/a.mp3", "mp3", "libmp3lame", false,
         "volume=0.00", false, "<absent>", "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TKodraParse parsed = ParseKodraArgs(Words(c.line));
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.job.HasVideo(), c.video);
        std::vector<std::string> args = BuildFfmpegArgs(parsed.job, "/o/.tmp.mp4", 3);
        EXPECT_EQ(ValueOf(args, "-f"), c.muxer);
        EXPECT_EQ(ValueOf(args, "-c:a"), c.audioEncoder);
        const std::string filters = ValueOf(args, "-af");
        EXPECT_EQ(filters.substr(0, filters.find(',')), c.volume);
        EXPECT_EQ(filters.find("alimiter") != std::string::npos, c.limited) << filters;
        EXPECT_EQ(ValueOf(args, "-ss"), c.start);
        EXPECT_EQ(ValueOf(args, "-t"), c.length);
        EXPECT_EQ(ValueOf(args, "-i"), "file:/v/a.avi");
        EXPECT_EQ(args.back(), "file:/o/.tmp.mp4");
        EXPECT_TRUE(Has(args, "-nostdin"));
        EXPECT_EQ(ValueOf(args, "-progress"), "pipe:3");
        // The start seeks in the input; the length limits the output.
        int input = ValueAt(args, "-i");
        if (ValueAt(args, "-ss") >= 0) {
            EXPECT_LT(ValueAt(args, "-ss"), input);
        }
        if (ValueAt(args, "-t") >= 0) {
            EXPECT_GT(ValueAt(args, "-t"), input);
        }
        if (c.video) {
            EXPECT_EQ(ValueOf(args, "-c:v"), "mpeg4");
            EXPECT_EQ(ValueOf(args, "-b:v"), "768k");
            // The picture filters make the frame; ffmpeg's own -s and
            // -aspect would stretch it once more.
            EXPECT_NE(ValueOf(args, "-vf"), "<absent>");
            EXPECT_FALSE(Has(args, "-s"));
            EXPECT_FALSE(Has(args, "-aspect"));
            EXPECT_FALSE(Has(args, "-vn"));
        } else {
            EXPECT_TRUE(Has(args, "-vn"));
            EXPECT_FALSE(Has(args, "-c:v"));
        }
    }
}

TEST(KodraCommandLine, CatalogueRatesPassUnchanged) {
    for (const char* rate : {"14.985", "15", "23.967", "24", "25", "29.97", "30"}) {
        TKodraParse parsed = ParseKodraArgs({"-y", "-i", "/s.avi", "-vcodec", "mpeg4", "-r", rate,
                                             "-s", "320x240", "-aspect", "16:9", "/o.mp4"});
        ASSERT_TRUE(parsed.ok) << rate << ": " << parsed.error;
        EXPECT_EQ(ValueOf(BuildFfmpegArgs(parsed.job, "/t.mp4", 3), "-r"), rate);
    }
}

// The frame's sample aspect ratio is what makes the file say its display
// shape: exact for every size and shape the catalogue offers, and close
// where an odd ratio has no exact form within the codec's terms.
TEST(KodraPicture, FrameSampleAspectGivesTheDisplayShape) {
    struct Case {
        int width, height;
        const char* aspect;
        int64_t num, den;
    };
    const Case cases[] = {
        {320, 240, "4:3", 1, 1},      {320, 240, "16:9", 4, 3},    {368, 208, "16:9", 208, 207},
        {368, 208, "4:3", 52, 69},    {160, 112, "4:3", 14, 15},   {160, 112, "16:9", 56, 45},
        {480, 272, "16:9", 136, 135}, {320, 240, "1.85", 111, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.aspect);
        TRatio display;
        ASSERT_TRUE(ParseRatio(c.aspect, display));
        TRatio sar = FrameSampleAspect(c.width, c.height, display);
        EXPECT_EQ(sar.num, c.num);
        EXPECT_EQ(sar.den, c.den);
    }
    TRatio odd;
    ASSERT_TRUE(ParseRatio("1.2345678901", odd));
    TRatio sar = FrameSampleAspect(320, 240, odd);
    EXPECT_LE(sar.num, 65535);
    EXPECT_LE(sar.den, 65535);
    EXPECT_NEAR(static_cast<double>(sar.num) / sar.den, 1.2345678901 * 240 / 320, 1e-6);
}

TEST(KodraPicture, AspectRatios) {
    struct Case {
        const char* text;
        bool ok;
        int64_t num, den;
    };
    const Case cases[] = {
        {"4:3", true, 4, 3},    {"16:9", true, 16, 9},  {"32:18", true, 16, 9},
        {"1.85", true, 37, 20}, {"2", true, 2, 1},      {"0:3", false, 0, 0},
        {"4:0", false, 0, 0},   {"0.0", false, 0, 0},   {"", false, 0, 0},
        {"4:", false, 0, 0},    {"1.2.3", false, 0, 0}, {"wide", false, 0, 0},
        {"-4:3", false, 0, 0},  {"4/3", false, 0, 0},
    };
    for (const Case& c : cases) {
        TRatio r;
        EXPECT_EQ(ParseRatio(c.text, r), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(r.num, c.num) << c.text;
            EXPECT_EQ(r.den, c.den) << c.text;
        }
    }
}

// A gain above 100 % ends in a limiter that works on the output's own
// channels and rate: a downmix or resampling after it could go past the
// ceiling again.
TEST(KodraSound, TheLimiterComesAfterTheConversionToTheOutput) {
    struct Case {
        int percent;
        std::optional<int> channels, rate;
        const char* start;  // the filters begin with this
        bool limited;
        const char* format;  // the aformat before the limiter, or ""
    };
    const Case cases[] = {
        {100, 2, 44100, "", false, ""},
        {0, 2, 44100, "volume=0.00", false, ""},
        {75, 1, 22050, "volume=0.75", false, ""},
        {200, 1, 22050, "volume=2.00", true, "aformat=sample_rates=22050:channel_layouts=1c"},
        {500, std::nullopt, 48000, "volume=5.00", true, "aformat=sample_rates=48000"},
        {125, std::nullopt, std::nullopt, "volume=1.25", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        std::string filters = VolumeFilter(c.percent, c.channels, c.rate);
        EXPECT_EQ(filters.rfind(c.start, 0), 0u) << filters;
        size_t limiter = filters.find("alimiter");
        EXPECT_EQ(limiter != std::string::npos, c.limited) << filters;
        if (*c.format) {
            size_t format = filters.find(c.format);
            EXPECT_NE(format, std::string::npos) << filters;
            EXPECT_LT(format, limiter) << filters;
        } else {
            EXPECT_EQ(filters.find("aformat"), std::string::npos) << filters;
        }
    }
}

TEST(KodraCommandLine, BadLinesAreRefusedWithTheirCause) {
    struct Case {
        std::vector<std::string> args;
        const char* cause;
    };
    const Case cases[] = {
        {{"-y", "-i", "/s.avi", "-foo", "/o.mp4"}, "unknown option \"-foo\""},
        {{"-y", "-i", "/s.avi", "/o.mp4", "-b"}, "option -b needs a value"},
        {{"-y", "-i", "/s.avi", "-b", "fast", "/o.mp4"}, "invalid value for -b"},
        {{"-y", "-i", "/s.avi", "-s", "320", "/o.mp4"}, "invalid value for -s"},
        {{"-y", "-i", "/s.avi", "-aspect", "0:3", "/o.mp4"}, "invalid value for -aspect"},
        {{"-y", "-i", "/s.avi", "-r", "0", "/o.mp4"}, "invalid value for -r"},
        {{"-y", "-i", "/s.avi", "-ac", "0", "/o.mp4"}, "invalid value for -ac"},
        {{"-y", "-i", "/s.avi", "-vol", "-5", "/o.mp4"}, "invalid value for -vol"},
        {{"-y", "-i", "/s.avi", "-ss", "1:2", "/o.mp4"}, "invalid value for -ss"},
        {{"-y", "-i", "/s.avi", "-f", "mp4;x", "/o.mp4"}, "invalid value for -f"},
        {{"-y", "-i", "/s.avi", "-vcodec", "theora", "/o.mp4"}, "unsupported video codec"},
        {{"-y", "-i", "/s.avi", "-acodec", "vorbis", "/o.mp4"}, "unsupported audio codec"},
        // A trimmed row with end = start, or end before start.
        {{"-y", "-i", "/s.avi", "-ss", "00:00:10", "-t", "0", "/o.mp4"}, "more than 0 seconds"},
        {{"-y", "-i", "/s.avi", "-t", "-30", "/o.mp4"}, "more than 0 seconds"},
        {{"-y", "-i", "/s.avi", "-t", "00:00:00", "/o.mp4"}, "more than 0 seconds"},
        {{"-y", "/o.mp4"}, "no source file"},
        {{"-y", "-i", "/s.avi"}, "no output file"},
        {{"-y", "-i", "/s.avi", "/o.mp4", "/p.mp4"}, "unexpected argument \"/p.mp4\""},
    };
    for (const Case& c : cases) {
        TKodraParse parsed = ParseKodraArgs(c.args);
        EXPECT_FALSE(parsed.ok) << c.cause;
        EXPECT_NE(parsed.error.find(c.cause), std::string::npos) << parsed.error;
    }
}

TEST(KodraCommandLine, OptionValuesAreTakenAsTheyStand) {
    // A source whose name starts with "-" is the value of -i, not an option.
    TKodraParse parsed = ParseKodraArgs({"-i", "-vn", "-acodec", "aac", "/o/-y.m4a"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.job.source, "-vn");
    EXPECT_FALSE(parsed.job.noVideo);
    EXPECT_FALSE(parsed.job.overwrite);
    EXPECT_EQ(parsed.job.output, "/o/-y.m4a");
}

TEST(KodraCommandLine, TimeTexts) {
    struct Case {
        const char* text;
        bool ok;
        int64_t ms;
    };
    const Case cases[] = {
        {"00:00:00", true, 0},
        {"00:01:00", true, 60000},
        {"01:02:03", true, 3723000},
        {"123:00:00", true, 442800000},
        {"00:00:05.25", true, 5250},
        {"90", true, 90000},
        {"1.5", true, 1500},
        {"", false, 0},
        {"1:2", false, 0},
        {"00:00:00:00", false, 0},
        {"aa:bb:cc", false, 0},
        {"00:00:", false, 0},
        {"-5", false, 0},
        {"1e3", false, 0},
        {" 5", false, 0},
        {"00:-1:00", false, 0},
    };
    for (const Case& c : cases) {
        int64_t ms = -1;
        EXPECT_EQ(ParseTimeText(c.text, ms), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
    EXPECT_EQ(MillisecondsText(0), "0");
    EXPECT_EQ(MillisecondsText(60000), "60");
    EXPECT_EQ(MillisecondsText(5250), "5.25");
    EXPECT_EQ(MillisecondsText(1005), "1.005");
}

TEST(KodraProgressReader, BlocksCutAnywhereGiveTheLastWholeBlock) {
    const std::string block1 =
        "frame=25\nfps=0.00\nstream_0_0_q=2.0\nbitrate=N/A\ntotal_size=48\n"
        "out_time_us=1000000\nprogress=continue\n";
    const std::string block2 =
        "frame=60\nstream_0_0_q=3.5\ntotal_size=N/A\nout_time_us=2400000\nprogress=end\n";
    // Every cut point, including inside "key=value".
    for (size_t cut = 0; cut <= block1.size() + block2.size(); ++cut) {
        std::string all = block1 + block2;
        TProgressReader reader;
        reader.Feed(std::string_view(all).substr(0, cut));
        if (cut < block1.size()) {
            EXPECT_FALSE(reader.Seen()) << cut;
        }
        reader.Feed(std::string_view(all).substr(cut));
        ASSERT_TRUE(reader.Seen());
        const TProgressSnapshot& s = reader.Latest();
        EXPECT_EQ(s.frame, 60);
        EXPECT_EQ(s.qTenths, 35);
        EXPECT_EQ(s.totalBytes, 48) << "N/A keeps the last known size";
        EXPECT_EQ(s.outTimeUs, 2400000);
        EXPECT_TRUE(s.end);
    }
}

TEST(KodraProgressReader, HalfBlocksAndOverlongLinesChangeNothing) {
    TProgressReader reader;
    reader.Feed("frame=5\nout_time_us=-9\nprogress=continue\n");
    EXPECT_EQ(reader.Latest().outTimeUs, 0) << "a time before the first packet counts as 0";
    reader.Feed("frame=7\nout_time_us=300000\n");
    EXPECT_EQ(reader.Latest().frame, 5) << "an unfinished block is not shown";
    reader.Feed(std::string(10000, 'x') + "=1\nprogress=continue\n");
    EXPECT_EQ(reader.Latest().frame, 7);
    EXPECT_EQ(reader.Latest().outTimeUs, 300000);
    EXPECT_TRUE(reader.Latest().EncodedSomething());
}

// The program reads the time as the fifth "=" piece (video) or the third
// (sound), up to its first ".".
std::string TimeAsTheProgramReadsIt(const std::string& line, bool video) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (true) {
        size_t eq = line.find('=', at);
        pieces.push_back(line.substr(at, eq - at));
        if (eq == std::string::npos) break;
        at = eq + 1;
    }
    size_t index = video ? 4 : 2;
    if (pieces.size() <= index) return "<missing>";
    return pieces[index].substr(0, pieces[index].find('.'));
}

TEST(KodraProgressLine, ShapesAndTheTimeTheProgramReads) {
    struct Case {
        TProgressSnapshot s;
        bool video;
        const char* line;
        const char* seconds;
    };
    const Case cases[] = {
        {{123, 20, 1234 * 1024, 45600000, false},
         true,
         "frame=  123 q=2.0 size=    1234kB time=45.60 bitrate= 221.7kbits/s\r",
         "45"},
        {{123, 20, 1234 * 1024, 45600000, false},
         false,
         "size=    1234kB time=45.60 bitrate= 221.7kbits/s\r",
         "45"},
        // Nothing timed yet: no division by zero, no "nan".
        {{0, 0, 0, 0, false},
         true,
         "frame=    0 q=0.0 size=       0kB time=0.00 bitrate=   0.0kbits/s\r",
         "0"},
        // Wider numbers push the columns instead of being cut.
        {{1234567, -10, 123456789LL * 1024, 36000999999LL, true},
         true,
         "frame=1234567 q=-1.0 size=123456789kB time=36000.99 bitrate=28092.5kbits/s\r",
         "36000"},
        {{0, 0, 5000, 7050000, false},
         false,
         "size=       5kB time=7.05 bitrate=   5.7kbits/s\r",
         "7"},
    };
    for (const Case& c : cases) {
        std::string line = FormatProgressLine(c.s, c.video);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(TimeAsTheProgramReadsIt(line, c.video), c.seconds) << line;
    }
}

// The handheld decodes level 2.1; a frame, rate or bitrate beyond it gets
// the lowest level that holds it, so the stream never claims less than it
// needs.
TEST(KodraH264, TheLevelIsTheHandheldsUnlessTheChoiceNeedsMore) {
    struct Case {
        int width, height;
        const char* rate;
        int kbps;
        int level;
    };
    const Case cases[] = {
        {480, 272, "30", 1500, 21},   {480, 272, "29.97", 4000, 21},
        {320, 240, "25", 768, 21},    {160, 112, "14.985", 256, 21},  // never below
        {480, 272, "25", 4001, 30},   {480, 272, "60", 768, 30},      // rate of bits, of frames
        {640, 480, "30", 1500, 30},   {720, 576, "25", 1500, 30},     // 1620 macroblocks
        {1920, 1080, "30", 8000, 40}, {4096, 2304, "30", 8000, 52},   //
        {4000, 16, "25", 768, 40},    {16384, 16384, "30", 768, 52},  // too wide for 2.1..3.2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + c.rate);
        TRatio fps;
        ASSERT_TRUE(ParseFrameRate(c.rate, fps));
        EXPECT_EQ(H264LevelFor(c.width, c.height, fps, c.kbps).idc, c.level);
    }
}

// The fifth type's line: x264 told what the handheld decodes, the rate
// capped over 2 s, a key frame within 10 s at any frame rate, an even
// frame, and the handheld's MP4 with the source's name as its title.
TEST(KodraH264, TheFifthTypesLineBecomesTheHandheldsX264) {
    const std::string base =
        "-y -i /v/party.avi -vcodec h264 -acodec aac -ab 128 -vol 200 -ac 2 "
        "-ar 44100 -ss 00:00:00 -t 120 ";
    const std::map<std::string, std::string> handheld = {
        {"-c:v", "libx264"}, {"-profile:v", "main"}, {"-pix_fmt", "yuv420p"},
        {"-bf", "0"},        {"-refs", "2"},         {"-slices", "1"},
        {"-f", "psp"},       {"-c:a", "aac"},        {"-metadata", "title=party"},
    };
    struct Case {
        const char* options;
        std::map<std::string, std::string> want;  // "<absent>": not passed
        const char* frame;                        // the pad of the picture filter, or ""
    };
    const Case cases[] = {
        {"-b 768 -s 480x272 -r 29.97 -aspect 16:9",
         {{"-level:v", "21"},
          {"-b:v", "768k"},
          {"-maxrate", "768k"},
          {"-bufsize", "1536k"},
          {"-g", "299"},
          {"-r", "29.97"},
          {"-fpsmax", "<absent>"}},
         "pad=480:272"},
        {"-b 256 -s 480x272 -r 14.985 -aspect 16:9",
         {{"-g", "149"}, {"-bufsize", "512k"}},
         "pad=480:272"},
        {"-b 768 -s 320x240 -r 30000/1001 -aspect 4:3", {{"-g", "299"}}, "pad=320:240"},
        {"-b 768 -s 480x272 -r 4 -aspect 16:9", {{"-g", "40"}}, "pad=480:272"},
        // The buffer stays within what the level allows.
        {"-b 3000 -s 480x272 -r 25 -aspect 16:9",
         {{"-level:v", "21"}, {"-maxrate", "3000k"}, {"-bufsize", "4000k"}},
         "pad=480:272"},
        // x264 takes no odd side in 4:2:0.
        {"-b 768 -s 481x271 -r 25 -aspect 16:9", {{"-level:v", "21"}}, "pad=480:270"},
        {"-b 768 -s 640x480 -r 30 -aspect 4:3", {{"-level:v", "30"}}, "pad=640:480"},
        // Without -r the source's rate stays, at most 30, and key frames go
        // by time.
        {"-b 768 -s 480x272 -aspect 16:9",
         {{"-fpsmax", "30"}, {"-g", "<absent>"}, {"-force_key_frames", "expr:gte(t,n_forced*10)"}},
         "pad=480:272"},
        // Without -s the frame is the source's, made even; x264 names the
        // level it needs; without -b the level's own limits cap the rate.
        {"-r 25", {{"-level:v", "<absent>"}, {"-b:v", "<absent>"}, {"-maxrate", "<absent>"}}, ""},
        {"-s 480x272 -r 25",
         {{"-b:v", "<absent>"}, {"-maxrate", "4000k"}, {"-bufsize", "4000k"}},
         "pad=480:272"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TKodraParse parsed = ParseKodraArgs(Words(base + c.options + " /o/party.mp4"));
        ASSERT_TRUE(parsed.ok) << parsed.error;
        std::vector<std::string> args = BuildFfmpegArgs(parsed.job, "/o/.tmp.mp4", 3);
        std::map<std::string, std::string> want = handheld;
        for (const auto& [option, value] : c.want) want[option] = value;
        for (const auto& [option, value] : want) EXPECT_EQ(ValueOf(args, option), value) << option;
        const std::string filters = ValueOf(args, "-vf");
        if (*c.frame) {
            EXPECT_NE(filters.find(std::string(c.frame) + ":"), std::string::npos) << filters;
        } else {
            EXPECT_NE(filters.find("trunc(iw/2)*2"), std::string::npos) << filters;
        }
    }
}

// A container that needs sound gets silence when the source has none: an
// input of its own, after the source's (so -ss and -t keep their places),
// in the output's layout and rate, ended with the picture.
TEST(KodraCommandLine, ASilentTrackJoinsOnlyWhereTheContainerNeedsOne) {
    struct Case {
        const char* line;
        bool needs;
        const char* silence;
    };
    const Case cases[] = {
        {"-vcodec mpeg4 -acodec aac -ac 1 -ar 22050 -ss 00:00:05 -t 9 /o/a.mp4", true,
         "anullsrc=channel_layout=1c:sample_rate=22050"},
        {"-vcodec h264 -acodec aac -ss 00:00:05 -t 9 /o/a.mp4", true,
         "anullsrc=channel_layout=stereo:sample_rate=44100"},
        {"-vcodec mpeg4 -acodec aac -f psp -ss 00:00:05 -t 9 /o/a.bin", true, ""},
        {"-vcodec mpeg4 -acodec aac /o/a.avi", false, ""},
        {"-acodec aac -vn /o/a.mp4", false, ""},
        {"-vcodec mpeg4 -vn -acodec aac /o/a.mp4", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TKodraParse parsed = ParseKodraArgs(Words(std::string("-y -i /v/a.avi ") + c.line));
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(NeedsSoundTrack(parsed.job), c.needs);
        if (!c.needs) continue;
        std::vector<std::string> args = BuildFfmpegArgs(parsed.job, "/o/.tmp.mp4", 3, true);
        auto source = std::find(args.begin(), args.end(), "file:/v/a.avi");
        ASSERT_NE(source, args.end());
        ASSERT_GE(args.end() - source, 4);
        EXPECT_EQ(std::vector<std::string>(source + 1, source + 4),
                  (std::vector<std::string>{"-f", "lavfi", "-i"}));
        if (*c.silence) {
            EXPECT_EQ(source[4], c.silence);
        }
        EXPECT_LT(ValueAt(args, "-ss"), source - args.begin()) << "the source's seek";
        EXPECT_GT(ValueAt(args, "-t"), source - args.begin() + 4) << "an output option";
        EXPECT_TRUE(Has(args, "-shortest"));
        EXPECT_FALSE(Has(BuildFfmpegArgs(parsed.job, "/o/.tmp.mp4", 3), "-shortest"));
    }
}

TEST(KodraThumbnail, NamesBesideTheOutputAndTitlesFromTheSource) {
    struct Case {
        const char* path;
        const char* thumbnail;  // for the path as output
        const char* title;      // for the path as source
    };
    const Case cases[] = {
        {"/o/clip.mp4", "/o/clip.THM", "clip"},
        {"/o/my.clip.MP4", "/o/my.clip.THM", "my.clip"},
        {"/o/x.y/clip", "/o/x.y/clip.THM", "clip"},
        {"/o/.mp4", "/o/.mp4.THM", ".mp4"},
        {"clip.avi", "clip.THM", "clip"},
        {"/o/nön ü 日本.mkv", "/o/nön ü 日本.THM", "nön ü 日本"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbnailPath(c.path), c.thumbnail) << c.path;
        EXPECT_EQ(TitleOf(c.path), c.title) << c.path;
    }
}

// The picture a tenth into the converted range: sought in the source like
// the conversion's start, as one 160x120 baseline JPEG in 4:2:0.
TEST(KodraThumbnail, OnePictureATenthIntoTheRange) {
    struct Case {
        const char* source;
        const char* range;
        int64_t convertedMs;
        const char* at;  // the -ss value, or "<absent>"
        bool beforeInput;
    };
    const Case cases[] = {
        {"/v/a.avi", "-ss 00:01:00 -t 100", 100000, "70", true},
        {"/v/a.avi", "", 4000, "0.4", true},
        {"/v/a.avi", "-ss 00:00:00 -t 5", 0, "<absent>", true},
        {"/v/a.swf", "-ss 00:00:10 -t 20", 20000, "12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.range);
        TKodraParse parsed =
            ParseKodraArgs(Words(std::string("-y -i ") + c.source +
                                 " -vcodec h264 -acodec aac -s 480x272 " + c.range + " /o/a.mp4"));
        ASSERT_TRUE(parsed.ok) << parsed.error;
        std::vector<std::string> args = BuildThumbnailArgs(parsed.job, c.convertedMs, "/o/.t.THM");
        EXPECT_EQ(ValueOf(args, "-ss"), c.at);
        if (ValueAt(args, "-ss") >= 0) {
            EXPECT_EQ(ValueAt(args, "-ss") < ValueAt(args, "-i"), c.beforeInput);
        }
        EXPECT_EQ(ValueOf(args, "-frames:v"), "1");
        EXPECT_EQ(ValueOf(args, "-c:v"), "mjpeg");
        EXPECT_EQ(ValueOf(args, "-vf").rfind(FitPictureFilter(160, 120, {4, 3}) + ",", 0), 0u);
        EXPECT_NE(ValueOf(args, "-vf").find("format=yuvj420p"), std::string::npos);
        EXPECT_TRUE(Has(args, "-an"));
        EXPECT_TRUE(Has(args, "-nostdin"));
        EXPECT_EQ(args.back(), "file:/o/.t.THM");
    }
}

}  // namespace
