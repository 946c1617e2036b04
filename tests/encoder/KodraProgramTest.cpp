// The built kodra against the real ffmpeg: what it writes, what it refuses,
// and how it stops. Clips are made at test time with ffmpeg's lavfi.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KodraWorkFile.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return name;
}

// A started program whose standard output and error are read through pipes.
class TChild {
  public:
    // env entries "KEY=VALUE" replace or add to this process's environment.
    TChild(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env = {}, const std::string& cwd = "") {
        std::vector<std::string> envList;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            std::string key = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& o : env) replaced |= o.compare(0, key.size(), key) == 0;
            if (!replaced) envList.push_back(entry);
        }
        envList.insert(envList.end(), env.begin(), env.end());
        std::vector<std::string> argList = {program};
        argList.insert(argList.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (std::string& a : argList) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : envList) envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        pid_ = fork();
        if (pid_ == 0) {
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            dup2(devNull, 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        close(devNull);
        outFd_ = out[0];
        errFd_ = err[0];
        fcntl(outFd_, F_SETFL, O_NONBLOCK);
        fcntl(errFd_, F_SETFL, O_NONBLOCK);
        pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    }

    ~TChild() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        for (int fd : {outFd_, errFd_, pidFd_})
            if (fd >= 0) close(fd);
    }

    pid_t Pid() const { return pid_; }
    bool Exited() const { return exited_; }
    // The exit code, or 128 + the signal that ended it.
    int Code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_); }
    const std::string& Out() const { return out_; }
    const std::string& Err() const { return err_; }

    // Reads output until done() holds, the program has ended and said all,
    // or ms have passed.
    void Pump(int ms, const std::function<bool()>& done = nullptr) {
        int64_t deadline = NowMs() + ms;
        while (!(done && done()) && !(exited_ && outFd_ < 0 && errFd_ < 0)) {
            int64_t left = deadline - NowMs();
            if (left <= 0) return;
            std::vector<pollfd> fds;
            for (int fd : {outFd_, errFd_})
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
            if (!exited_) fds.push_back({pidFd_, POLLIN, 0});
            if (poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0) continue;
            for (const pollfd& p : fds) {
                if (!p.revents) continue;
                if (p.fd == pidFd_) {
                    exited_ = waitpid(pid_, &status_, WNOHANG) == pid_;
                } else {
                    char buf[4096];
                    ssize_t n = read(p.fd, buf, sizeof buf);
                    int& fd = p.fd == outFd_ ? outFd_ : errFd_;
                    std::string& text = p.fd == outFd_ ? out_ : err_;
                    if (n > 0) text.append(buf, static_cast<size_t>(n));
                    if (n == 0) {
                        close(fd);
                        fd = -1;
                    }
                }
            }
        }
    }

    bool WaitExit(int ms) {
        Pump(ms);
        return exited_;
    }

    // The reader of its standard output goes away.
    void CloseOut() {
        close(outFd_);
        outFd_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int pidFd_ = -1, outFd_ = -1, errFd_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string out_, err_;
};

struct TResult {
    int code = -1;
    std::string out, err;
};

TResult Run(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}, const std::string& cwd = "") {
    TChild child(program, args, env, cwd);
    if (!child.WaitExit(120000)) ADD_FAILURE() << program << " did not end";
    return {child.Code(), child.Out(), child.Err()};
}

std::string Kodra() {
    const char* dir = std::getenv("ORV_APP_DIR");
    return std::string(dir ? dir : "./") + "kodra";
}

TResult RunKodra(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                 const std::string& cwd = "") {
    return Run(Kodra(), args, env, cwd);
}

// The clips, made once per test process in a folder removed at the end.
class TMedia : public ::testing::Environment {
  public:
    void TearDown() override {
        if (!Folder().empty()) fs::remove_all(Folder());
    }

    static std::string& Folder() {
        static std::string folder = [] {
            std::string pattern = (fs::temp_directory_path() / "kodra-test-XXXXXX").string();
            return std::string(mkdtemp(pattern.data()) ? pattern : "");
        }();
        return folder;
    }

    // 4 s of 320x240 at 25 fps with a stereo 440 Hz tone at 44.1 kHz.
    static std::string Clip() {
        static std::string clip =
            Make("clip.mkv", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f",
                              "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4",
                              "-ac", "2", "-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le"});
        return clip;
    }

    // 300 s that are quick to make (one picture a second, 8 kHz sound) but
    // take a while to convert to 25 fps, so a conversion can be stopped.
    static std::string LongClip() {
        static std::string clip =
            Make("long.mkv", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=1:duration=300", "-f",
                              "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=300",
                              "-c:v", "mpeg4", "-q:v", "10", "-c:a", "pcm_u8"});
        return clip;
    }

    // 1 s of a small picture with a stereo 440 Hz tone that peaks at
    // -0.9 dBFS, the same on both sides.
    static std::string LoudClip() {
        static std::string clip =
            Make("loud.mkv",
                 {"-f", "lavfi", "-i", "color=c=0x3366cc:s=160x120:rate=25:duration=1", "-f",
                  "lavfi", "-i", "aevalsrc=0.9*sin(2*PI*440*t)|0.9*sin(2*PI*440*t):s=44100:d=1",
                  "-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le"});
        return clip;
    }

    // 0.4 s of a plain picture of the size, with sound (the handheld's MP4
    // needs both); extra options (a sample aspect ratio) go into its filter.
    static std::string ShapeClip(const std::string& name, const std::string& size,
                                 const std::string& extra = "") {
        return Make(name, {"-f", "lavfi", "-i",
                           "color=c=0x3366cc:s=" + size + ":rate=25:duration=0.4" + extra, "-f",
                           "lavfi", "-i", "sine=sample_rate=44100:duration=0.4", "-c:v", "mpeg4",
                           "-q:v", "5", "-c:a", "pcm_s16le"});
    }

    // 0.4 s of a plain picture of the size without any sound.
    static std::string SilentClip(const std::string& name, const std::string& size) {
        return Make(name,
                    {"-f", "lavfi", "-i", "color=c=0x3366cc:s=" + size + ":rate=25:duration=0.4",
                     "-c:v", "mpeg4", "-q:v", "5"});
    }

    // 2.5 s without sound whose picture brightens with time: its luma is
    // 16 + kRampPerSecond * t, so a picture tells when it was taken.
    static constexpr int kRampPerSecond = 80;
    static std::string RampClip(const std::string& name) {
        return Make(name,
                    {"-f", "lavfi", "-i",
                     "color=c=black:s=64x48:rate=25:duration=2.5,format=yuv420p,geq=lum='16+" +
                         std::to_string(kRampPerSecond) + "*T':cb=128:cr=128",
                     "-c:v", "mpeg4", "-q:v", "2"});
    }

    // A copy of source that players turn by 90 degrees.
    static std::string Rotated(const std::string& name, const std::string& source) {
        return Make(name,
                    {"-i", source, "-c:v", "copy", "-c:a", "aac", "-metadata:s:v:0", "rotate=90"});
    }

  private:
    static std::string Make(const std::string& name, std::vector<std::string> args) {
        std::string path = Folder() + "/" + name;
        args.insert(args.begin(), {"-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
        args.push_back(path);
        TResult r = Run(FindOnPath("ffmpeg"), args);
        if (r.code != 0) ADD_FAILURE() << "cannot make " << name << ": " << r.err;
        return path;
    }
};

::testing::Environment* const kMedia = ::testing::AddGlobalTestEnvironment(new TMedia);

// What ffprobe reads from a file: the first video and audio stream and the
// container, each as key -> value; "error" holds ffprobe's complaint.
struct TProbe {
    std::map<std::string, std::string> video, audio, format;
    std::string error;
};

// more names further stream entries; countFrames decodes every frame, so
// that what only the decoder learns (the reference frames) is filled in.
TProbe Probe(const std::string& file, const std::string& more = "", bool countFrames = false) {
    std::vector<std::string> args = {
        "-v",
        "error",
        "-show_entries",
        "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels" + more +
            ":format=duration,format_name:format_tags=major_brand",
        "-of",
        "flat",
        file};
    if (countFrames) args.insert(args.begin(), "-count_frames");
    TResult r = Run(FindOnPath("ffprobe"), args);
    TProbe probe;
    if (r.code != 0) probe.error = r.err.empty() ? "ffprobe failed" : r.err;
    std::map<std::string, std::map<std::string, std::string>> streams;
    std::stringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        if (key.rfind("format.", 0) == 0) {
            probe.format[key.substr(7)] = value;
        } else if (key.rfind("streams.stream.", 0) == 0) {
            size_t dot = key.find('.', 15);
            streams[key.substr(15, dot - 15)][key.substr(dot + 1)] = value;
        }
    }
    for (auto& [index, values] : streams) {
        auto& slot = values["codec_type"] == "video" ? probe.video : probe.audio;
        if (slot.empty() && (values["codec_type"] == "video" || values["codec_type"] == "audio"))
            slot = values;
    }
    return probe;
}

double Number(const std::string& text) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return std::atof(text.c_str());
    double d = std::atof(text.c_str() + slash + 1);
    return d == 0 ? 0 : std::atof(text.c_str()) / d;
}

double MeanVolumeDb(const std::string& file) {
    TResult r = Run(FindOnPath("ffmpeg"), {"-nostdin", "-hide_banner", "-i", file, "-af",
                                           "volumedetect", "-f", "null", "-"});
    size_t at = r.err.find("mean_volume: ");
    EXPECT_NE(at, std::string::npos) << r.err;
    return at == std::string::npos ? 0 : std::atof(r.err.c_str() + at + 13);
}

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = ReadAll("/proc/" + name + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == pid) children.push_back(std::stoi(name));
    }
    return children;
}

int PidFdOpen(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool Gone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Every piece of standard output is a whole progress line ended by CR;
// returns the time of the last one as the program reads it: the fifth
// (video) or third (sound) "=" piece, up to its ".".
double CheckProgressLines(const std::string& out, bool video) {
    static const std::regex videoLine(
        R"(frame= *\d+ q=-?\d+\.\d size= *\d+kB time=\d+\.\d\d bitrate= *\d+\.\dkbits/s)");
    static const std::regex soundLine(R"(size= *\d+kB time=\d+\.\d\d bitrate= *\d+\.\dkbits/s)");
    EXPECT_EQ(out.find('\n'), std::string::npos);
    EXPECT_FALSE(out.empty());
    if (out.empty()) return -1;
    EXPECT_EQ(out.back(), '\r');
    std::string last;
    std::stringstream lines(out);
    std::string line;
    while (std::getline(lines, line, '\r')) {
        EXPECT_TRUE(std::regex_match(line, video ? videoLine : soundLine)) << "[" << line << "]";
        last = line;
    }
    std::vector<std::string> pieces;
    std::stringstream parts(last);
    std::string piece;
    while (std::getline(parts, piece, '=')) pieces.push_back(piece);
    size_t index = video ? 4 : 2;
    if (pieces.size() <= index) return -1;
    return std::atof(pieces[index].c_str());
}

class KodraProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(access(Kodra().c_str(), X_OK), 0) << Kodra();
        out_ = TMedia::Folder() + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(out_);
        fs::create_directories(out_);
    }
    void TearDown() override {
        // Folders a test made read-only must be removable.
        for (const auto& e : fs::recursive_directory_iterator(out_)) chmod(e.path().c_str(), 0755);
        fs::remove_all(out_);
    }

    std::string Out(const std::string& name) const { return out_ + "/" + name; }

    // Runs kodra on args, then options and output, which it must write
    // without a word on standard error; r and p hold the run and the probe.
    void Convert(std::vector<std::string> args, const std::vector<std::string>& options,
                 const std::string& output, TResult& r, TProbe& p) {
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(output);
        r = RunKodra(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        p = Probe(output);
        EXPECT_EQ(p.error, "");
    }

    std::string out_;
};

TEST_F(KodraProgram, VideoIsWrittenAsAskedForTheHandheld) {
    struct Case {
        std::vector<std::string> options;
        int width, height;
        double fps;
        int sampleRate, channels;
        double seconds;
    };
    const Case cases[] = {
        {{"-b",   "768", "-s",  "320x240", "-r",  "25",    "-aspect", "4:3",      "-ab", "128",
          "-vol", "200", "-ac", "2",       "-ar", "44100", "-ss",     "00:00:01", "-t",  "2"},
         320,
         240,
         25,
         44100,
         2,
         2.0},
        // Without -vol (an unselected volume list) and with a start in seconds.
        {{"-b", "256", "-s", "160x112", "-r", "14.985", "-aspect", "16:9", "-ab", "48", "-ac", "1",
          "-ar", "22050", "-ss", "1", "-t", "2"},
         160,
         112,
         14.985,
         22050,
         1,
         2.0},
        // The whole file when no range is given.
        {{"-b", "1500", "-s", "368x208", "-r", "23.967", "-aspect", "16:9", "-ab", "224", "-vol",
          "100", "-ac", "2", "-ar", "48000"},
         368,
         208,
         23.967,
         48000,
         2,
         4.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string output = Out("video" + std::to_string(n++) + ".mp4");
        SCOPED_TRACE(output);
        TResult r;
        TProbe p;
        ASSERT_NO_FATAL_FAILURE(
            Convert({"-y", "-i", TMedia::Clip(), "-vcodec", "mpeg4", "-acodec", "aac"}, c.options,
                    output, r, p));
        EXPECT_EQ(p.video["codec_name"], "mpeg4");
        EXPECT_EQ(p.video["width"], std::to_string(c.width));
        EXPECT_EQ(p.video["height"], std::to_string(c.height));
        EXPECT_NEAR(Number(p.video["r_frame_rate"]), c.fps, 0.001) << p.video["r_frame_rate"];
        EXPECT_EQ(p.audio["codec_name"], "aac");
        EXPECT_EQ(p.audio["sample_rate"], std::to_string(c.sampleRate));
        EXPECT_EQ(p.audio["channels"], std::to_string(c.channels));
        EXPECT_NEAR(Number(p.format["duration"]), c.seconds, 0.1);
        EXPECT_EQ(p.format["tags.major_brand"], "MSNV") << "the handheld's own MP4 brand";
        EXPECT_NEAR(CheckProgressLines(r.out, true), c.seconds, 0.1);
    }
    // Each with its thumbnail, and nothing else.
    EXPECT_EQ(Listing(out_), (std::set<std::string>{"video0.mp4", "video0.THM", "video1.mp4",
                                                    "video1.THM", "video2.mp4", "video2.THM"}));
}

TEST_F(KodraProgram, SoundIsWrittenAsAsked) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* codec;
        const char* formatName;
        int sampleRate, channels;
        double seconds;
    };
    const Case cases[] = {
        {"a.aac",
         {"-acodec", "aac", "-vn", "-ab", "128", "-vol", "200", "-ac", "2", "-ar", "44100", "-ss",
          "00:00:01", "-t", "2"},
         "aac",
         "aac",
         44100,
         2,
         2.0},
        {"a.m4a",
         {"-acodec", "aac", "-vn", "-ab", "80", "-ac", "1", "-ar", "32000", "-ss", "1", "-t", "2"},
         "aac",
         "mov,mp4,m4a,3gp,3g2,mj2",
         32000,
         1,
         2.0},
        {"a.mp3",
         {"-acodec", "mp3", "-vn", "-ab", "128", "-vol", "50", "-ac", "2", "-ar", "48000", "-ss",
          "00:00:01", "-t", "2"},
         "mp3",
         "mp3",
         48000,
         2,
         2.0},
        // A forced format decides over the extension.
        {"a.bin",
         {"-acodec", "aac", "-vn", "-ab", "64", "-ac", "2", "-ar", "22050", "-f", "adts"},
         "aac",
         "aac",
         22050,
         2,
         4.0},
    };
    for (const Case& c : cases) {
        std::string output = Out(c.name);
        SCOPED_TRACE(output);
        TResult r;
        TProbe p;
        ASSERT_NO_FATAL_FAILURE(Convert({"-y", "-i", TMedia::Clip()}, c.options, output, r, p));
        EXPECT_TRUE(p.video.empty()) << "no picture in a sound file";
        EXPECT_EQ(p.audio["codec_name"], c.codec);
        EXPECT_EQ(p.audio["sample_rate"], std::to_string(c.sampleRate));
        EXPECT_EQ(p.audio["channels"], std::to_string(c.channels));
        EXPECT_EQ(p.format["format_name"], c.formatName);
        EXPECT_NEAR(Number(p.format["duration"]), c.seconds, 0.1);
        if (std::string(c.name) == "a.m4a") {
            EXPECT_EQ(p.format["tags.major_brand"], "M4A ");
        }
        EXPECT_NEAR(CheckProgressLines(r.out, false), c.seconds, 0.1);
    }
}

TEST_F(KodraProgram, VolumeIsAPercentage) {
    auto level = [&](const std::string& name, std::vector<std::string> volume) {
        std::vector<std::string> args = {"-y",  "-i",    TMedia::Clip(), "-acodec", "aac",
                                         "-vn", "-ab",   "128",          "-ac",     "2",
                                         "-ar", "44100", "-t",           "2"};
        args.insert(args.end(), volume.begin(), volume.end());
        args.push_back(Out(name));
        TResult r = RunKodra(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return MeanVolumeDb(Out(name));
    };
    double unchanged = level("none.m4a", {});
    EXPECT_NEAR(level("100.m4a", {"-vol", "100"}), unchanged, 0.2);
    EXPECT_NEAR(level("50.m4a", {"-vol", "50"}), unchanged - 6.02, 0.5);
    EXPECT_NEAR(level("200.m4a", {"-vol", "200"}), unchanged + 6.02, 0.5);
    EXPECT_LT(level("0.m4a", {"-vol", "0"}), -90.0) << "0 is silence";
}

// The decoded sound's peak and RMS, and the RMS above 1.8 kHz once it is
// played as 16-bit samples: what clipping a 440 Hz tone adds. The first
// skipSeconds are left out.
struct TLevels {
    double peakDb = 0, rmsDb = 0, highDb = 0;
};

TLevels Levels(const std::string& file, double skipSeconds = 0) {
    // The cut comes after the high-pass, whose output a sudden start would
    // fill with the very energy it measures.
    const std::string skip = "atrim=start=" + std::to_string(skipSeconds) + ",";
    const std::string highPass = "highpass=f=1800:poles=2,";
    const std::string stats = "astats=measure_perchannel=none:measure_overall=";
    TResult r = Run(FindOnPath("ffmpeg"),
                    {"-nostdin", "-hide_banner", "-i", file, "-filter_complex",
                     "[0:a]asplit[a][b];[a]" + skip + stats + "Peak_level+RMS_level[levels];" +
                         "[b]aformat=sample_fmts=s16," + highPass + highPass + highPass + skip +
                         stats + "RMS_level[high]",
                     "-map", "[levels]", "-f", "null", "-", "-map", "[high]", "-f", "null", "-"});
    TLevels levels;
    std::stringstream lines(r.err);
    std::string line;
    int found = 0;
    while (std::getline(lines, line)) {
        size_t colon = line.rfind(": ");
        if (colon == std::string::npos) continue;
        double value = std::strtod(line.c_str() + colon + 2, nullptr);
        bool first = line.find("Parsed_astats_2 ") != std::string::npos;
        if (first && line.find("Peak level dB") != std::string::npos) {
            levels.peakDb = value;
            ++found;
        } else if (line.find("RMS level dB") != std::string::npos) {
            (first ? levels.rmsDb : levels.highDb) = value;
            ++found;
        }
    }
    EXPECT_EQ(found, 3) << r.err;
    return levels;
}

// A loud tone (peaks at -0.9 dBFS) through every output type: at 100 % it
// passes as it is; at the default 200 % a limiter keeps every decoded
// sample below full scale, with no distortion; a downmix to one channel
// does not add the two sides above full scale.
TEST_F(KodraProgram, LoudSoundIsNeverClipped) {
    const std::vector<std::string> video = {"-vcodec", "mpeg4", "-acodec", "aac",
                                            "-b",      "256",   "-s",      "160x112",
                                            "-r",      "25",    "-aspect", "4:3"};
    const std::vector<std::string> aac = {"-acodec", "aac", "-vn"};
    const std::vector<std::string> mp3 = {"-acodec", "mp3", "-vn"};
    struct Case {
        const char* name;
        std::vector<std::string> type;
        const char* volume;
        const char* channels;
        double skipSeconds;
    };
    // ffmpeg's AAC encoder overshoots in its first frames of a mono stream
    // whatever the volume; the downmix is judged after them.
    const Case cases[] = {
        {"100.mp4", video, "100", "2", 0},  {"200.mp4", video, "200", "2", 0},
        {"100.aac", aac, "100", "2", 0},    {"200.aac", aac, "200", "2", 0},
        {"100.m4a", aac, "100", "2", 0},    {"200.m4a", aac, "200", "2", 0},
        {"100.mp3", mp3, "100", "2", 0},    {"200.mp3", mp3, "200", "2", 0},
        {"mono.m4a", aac, "100", "1", 0.2},
    };
    const TLevels source = Levels(TMedia::LoudClip());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-y", "-i", TMedia::LoudClip()};
        args.insert(args.end(), c.type.begin(), c.type.end());
        args.insert(args.end(), {"-ab", "128", "-vol", c.volume, "-ac", c.channels, "-ar", "44100",
                                 Out(c.name)});
        TResult r = RunKodra(args);
        ASSERT_EQ(r.code, 0) << r.err;
        TLevels out = Levels(Out(c.name), c.skipSeconds);
        if (std::string(c.volume) == "100") {
            EXPECT_NEAR(out.peakDb, source.peakDb, 0.6);
            EXPECT_NEAR(out.rmsDb, source.rmsDb, 0.6);
        } else {
            EXPECT_LT(out.peakDb, -1.0) << "a margin below full scale for the encoder";
            EXPECT_GT(out.rmsDb, source.rmsDb - 2.0) << "limited, not squashed";
        }
        EXPECT_LT(out.highDb, -55.0) << "no distortion";
    }
}

// The active (not black) picture of a video: "W:H:X:Y".
std::string ActivePicture(const std::string& file) {
    TResult r =
        Run(FindOnPath("ffmpeg"), {"-nostdin", "-hide_banner", "-i", file, "-an", "-vf",
                                   "cropdetect=limit=24:round=2:reset=0", "-f", "null", "-"});
    size_t at = r.err.rfind("crop=");
    EXPECT_NE(at, std::string::npos) << r.err;
    if (at == std::string::npos) return "";
    size_t end = r.err.find_first_not_of("0123456789:", at + 5);
    return r.err.substr(at + 5, end - at - 5);
}

// ffprobe's size, display shape and side data of the video stream.
TResult VideoEntries(const std::string& file) {
    return Run(FindOnPath("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries",
                                       "stream=width,height,display_aspect_ratio:stream_side_data",
                                       "-of", "default=noprint_wrappers=1", file});
}

// Every source is shown by its displayed shape inside the frame, with black
// bars on the sides it does not fill; the file says the frame's size and
// display shape, and carries no rotation of its own.
TEST_F(KodraProgram, ThePictureKeepsItsShape) {
    struct Source {
        const char* what;
        std::string file;
        double shape;  // displayed width / height
    };
    const std::string wide = TMedia::ShapeClip("wide.mkv", "320x180");
    const Source sources[] = {
        {"16:9", wide, 16.0 / 9},
        {"4:3", TMedia::ShapeClip("four-three.mkv", "320x240"), 4.0 / 3},
        {"2.35:1", TMedia::ShapeClip("scope.mkv", "376x160"), 2.35},
        // 360x240 stored, shown 16:9 by its sample aspect ratio 32:27.
        {"anamorphic", TMedia::ShapeClip("anamorphic.mkv", "360x240", ",setsar=32/27"), 16.0 / 9},
        {"16:9 turned upright", TMedia::Rotated("upright.mp4", wide), 9.0 / 16},
    };
    struct Frame {
        const char* size;
        const char* aspect;
        double sar;  // of the frame, so that it displays as aspect
    };
    const Frame frames[] = {{"320x240", "4:3", 1.0}, {"368x208", "16:9", 208.0 / 207}};
    // The active picture, W:H, for each source and frame.
    const char* expected[][2] = {
        {"320:180", "368:208"}, {"320:240", "276:208"}, {"320:136", "368:158"},
        {"320:180", "368:208"}, {"136:240", "116:208"},
    };
    for (size_t i = 0; i < std::size(sources); ++i) {
        for (size_t j = 0; j < std::size(frames); ++j) {
            const Source& source = sources[i];
            const Frame& frame = frames[j];
            std::string name = "shape" + std::to_string(i) + std::to_string(j) + ".mp4";
            SCOPED_TRACE(std::string(source.what) + " into " + frame.size + " " + frame.aspect);
            TResult r =
                RunKodra({"-y",  "-i",      source.file,  "-vcodec", "mpeg4",    "-acodec",
                          "aac", "-b",      "768",        "-s",      frame.size, "-r",
                          "25",  "-aspect", frame.aspect, "-ab",     "128",      "-vol",
                          "200", "-ac",     "2",          "-ar",     "44100",    Out(name)});
            ASSERT_EQ(r.code, 0) << r.err;
            TResult p = VideoEntries(Out(name));
            std::string size = frame.size;
            std::string width = size.substr(0, size.find('x'));
            std::string height = size.substr(size.find('x') + 1);
            EXPECT_NE(p.out.find("width=" + width + "\n"), std::string::npos) << p.out;
            EXPECT_NE(p.out.find("height=" + height + "\n"), std::string::npos) << p.out;
            EXPECT_NE(p.out.find("display_aspect_ratio=" + std::string(frame.aspect) + "\n"),
                      std::string::npos)
                << p.out;
            EXPECT_EQ(p.out.find("rotation"), std::string::npos) << "turned twice: " << p.out;

            std::string active = ActivePicture(Out(name));
            int w = std::atoi(active.c_str());
            int h = std::atoi(active.c_str() + active.find(':') + 1);
            std::string want = expected[i][j];
            int wantW = std::atoi(want.c_str());
            int wantH = std::atoi(want.c_str() + want.find(':') + 1);
            EXPECT_NEAR(w, wantW, 2) << active;
            EXPECT_NEAR(h, wantH, 2) << active;
            if (h > 0) {
                EXPECT_NEAR(w * frame.sar / h, source.shape, source.shape * 0.02)
                    << "shown as wide as the source";
            }
        }
    }
}

// What the markers of a JPEG file say, up to its picture data.
struct TJpeg {
    std::string error;              // why it is no JPEG, or ""
    std::vector<int> frameMarkers;  // the SOFn markers (0xC0 is baseline)
    int precision = 0, width = 0, height = 0;
    std::vector<int> sampling;  // per component, horizontal * 16 + vertical
};

TJpeg ReadJpeg(const std::string& bytes) {
    TJpeg jpeg;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) {
        jpeg.error = "no start of image";
        return jpeg;
    }
    size_t at = 2;
    while (true) {
        if (at + 4 > bytes.size() || byte(at) != 0xFF) {
            jpeg.error = "a segment runs past the end";
            return jpeg;
        }
        const int marker = byte(at + 1);
        const size_t length = byte(at + 2) * 256u + byte(at + 3);
        const size_t data = at + 4;
        if (length < 2 || at + 2 + length > bytes.size()) {
            jpeg.error = "a segment runs past the end";
            return jpeg;
        }
        // SOF0..SOF15, without DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            jpeg.frameMarkers.push_back(marker);
            if (length >= 8) {
                jpeg.precision = byte(data);
                jpeg.height = byte(data + 1) * 256 + byte(data + 2);
                jpeg.width = byte(data + 3) * 256 + byte(data + 4);
                const size_t components = byte(data + 5);
                for (size_t c = 0; c < components && 8 + 3 * c + 1 < length; ++c)
                    jpeg.sampling.push_back(byte(data + 6 + 3 * c + 1));
            }
        }
        if (marker == 0xDA) return jpeg;  // the picture data follows
        at += 2 + length;
    }
}

// A picture file decoded into 8-bit grey, row by row.
struct TGrey {
    int width = 0, height = 0;
    std::string pixels;
    int At(int x, int y) const {
        return static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]);
    }
};

TGrey Grey(const std::string& file, int width, int height) {
    TResult r = Run(FindOnPath("ffmpeg"), {"-nostdin", "-v", "error", "-i", file, "-frames:v", "1",
                                           "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    EXPECT_EQ(r.out.size(), static_cast<size_t>(width) * height) << r.err;
    if (r.out.size() != static_cast<size_t>(width) * height) return {};
    return {width, height, r.out};
}

// The box of the pixels that are not black: "W:H", and their mean.
std::string ActiveBox(const TGrey& picture, double* mean = nullptr) {
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    double sum = 0;
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.At(x, y) <= 40) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            sum += picture.At(x, y);
            ++count;
        }
    }
    if (mean) *mean = count ? sum / count : 0;
    if (right < 0) return "0:0";
    return std::to_string(right - left + 1) + ":" + std::to_string(bottom - top + 1);
}

// Checks a thumbnail: a baseline JPEG of 160x120 in 4:2:0, whose picture
// (not black) covers activeBox, within 2 pixels each way.
void ExpectThumbnail(const std::string& file, const std::string& activeBox) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::exists(file));
    TJpeg jpeg = ReadJpeg(ReadAll(file));
    ASSERT_EQ(jpeg.error, "");
    EXPECT_EQ(jpeg.frameMarkers, std::vector<int>{0xC0}) << "baseline, one frame";
    EXPECT_EQ(jpeg.precision, 8);
    EXPECT_EQ(jpeg.width, 160);
    EXPECT_EQ(jpeg.height, 120);
    EXPECT_EQ(jpeg.sampling, (std::vector<int>{0x22, 0x11, 0x11})) << "4:2:0";
    std::string active = ActiveBox(Grey(file, 160, 120));
    EXPECT_NEAR(std::atoi(active.c_str()), std::atoi(activeBox.c_str()), 2) << active;
    EXPECT_NEAR(std::atoi(active.c_str() + active.find(':') + 1),
                std::atoi(activeBox.c_str() + activeBox.find(':') + 1), 2)
        << active;
}

std::string Utf8(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The titles the handheld shows: the entries of type 1 in the file's
// "MTDT" boxes (its own user data), UTF-16 big-endian, as UTF-8.
std::vector<std::string> HandheldTitles(const std::string& file) {
    const std::string bytes = ReadAll(file);
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                     static_cast<unsigned char>(bytes[at + 1]));
    };
    std::vector<std::string> titles;
    for (size_t box = bytes.find("MTDT"); box != std::string::npos;
         box = bytes.find("MTDT", box + 4)) {
        if (box + 6 > bytes.size()) break;
        const uint32_t entries = u16(box + 4);
        size_t at = box + 6;
        for (uint32_t e = 0; e < entries && at + 10 <= bytes.size(); ++e) {
            const size_t size = u16(at);
            const uint32_t type = u16(at + 2) << 16 | u16(at + 4);
            if (size < 10 || at + size > bytes.size()) break;
            if (type == 1) {
                std::string title;
                for (size_t i = at + 10; i + 1 < at + size; i += 2) {
                    uint32_t c = u16(i);
                    if (c == 0) break;
                    if (c >= 0xD800 && c < 0xDC00 && i + 3 < at + size) {
                        c = 0x10000 + ((c - 0xD800) << 10) + (u16(i + 2) - 0xDC00);
                        i += 2;
                    }
                    title += Utf8(c);
                }
                titles.push_back(title);
            }
            at += size;
        }
    }
    return titles;
}

// The settings x264 writes into its stream: "ref=2 bframes=0 ..." as a map.
std::map<std::string, std::string> X264Settings(const std::string& file) {
    const std::string bytes = ReadAll(file);
    std::map<std::string, std::string> settings;
    size_t at = bytes.find("x264 - core");
    if (at == std::string::npos) return settings;
    at = bytes.find(" - options: ", at);
    if (at == std::string::npos) return settings;
    std::stringstream words(bytes.substr(at + 12, bytes.find('\0', at) - at - 12));
    std::string word;
    while (words >> word) {
        size_t eq = word.find('=');
        if (eq != std::string::npos) settings[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return settings;
}

// The fifth type for the handheld: every source comes out H.264 Main at
// level 2.1 without B-frames, at most two reference frames, one slice,
// 4:2:0, the rate capped and a key frame within 10 s, at 480x272 shown
// 16:9 with the picture in its own shape, AAC-LC sound (silence where the
// source has none) in the handheld's MP4, titled with the source's name,
// and beside it a 160x120 baseline JPEG thumbnail in the picture's shape.
TEST_F(KodraProgram, H264IsWhatTheHandheldPlays) {
    struct Source {
        const char* what;
        std::string file;
        const char* title;
        const char* active;     // the picture in the 480x272 frame
        const char* thumbnail;  // the picture in the 160x120 thumbnail
        bool sound;
    };
    const Source sources[] = {
        {"16:9", TMedia::ShapeClip("wide.mkv", "320x180"), "wide", "480:272", "160:90", true},
        {"4:3", TMedia::ShapeClip("four-three.mkv", "320x240"), "four-three", "360:272", "160:120",
         true},
        // Stored 3:2 like 720x480, shown 16:9 by its sample aspect ratio.
        {"anamorphic", TMedia::ShapeClip("anamorphic.mkv", "360x240", ",setsar=32/27"),
         "anamorphic", "480:272", "160:90", true},
        {"no sound, a name beyond ASCII", TMedia::SilentClip("stille ü 日本.mkv", "320x240"),
         "stille ü 日本", "360:272", "160:120", false},
    };
    std::set<std::string> written;
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        const std::string output = Out(std::string(source.title) + ".mp4");
        const std::string thumbnail = Out(std::string(source.title) + ".THM");
        written.insert(
            {fs::path(output).filename().string(), fs::path(thumbnail).filename().string()});
        TResult r =
            RunKodra({"-y",  "-i",   source.file, "-vcodec", "h264",  "-acodec", "aac",   "-b",
                      "768", "-s",   "480x272",   "-r",      "29.97", "-aspect", "16:9",  "-ab",
                      "128", "-vol", "200",       "-ac",     "2",     "-ar",     "44100", output});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NEAR(CheckProgressLines(r.out, true), 0.4, 0.1);

        TProbe p = Probe(output,
                         ",profile,level,has_b_frames,refs,pix_fmt,sample_aspect_ratio,"
                         "display_aspect_ratio",
                         true);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.video["codec_name"], "h264");
        EXPECT_EQ(p.video["profile"], "Main");
        EXPECT_EQ(p.video["level"], "21");
        EXPECT_EQ(p.video["has_b_frames"], "0");
        EXPECT_GE(std::atoi(p.video["refs"].c_str()), 1);
        EXPECT_LE(std::atoi(p.video["refs"].c_str()), 2);
        EXPECT_EQ(p.video["pix_fmt"], "yuv420p");
        EXPECT_EQ(p.video["width"], "480");
        EXPECT_EQ(p.video["height"], "272");
        EXPECT_EQ(p.video["sample_aspect_ratio"], "136:135");
        EXPECT_EQ(p.video["display_aspect_ratio"], "16:9");
        EXPECT_EQ(p.audio["codec_name"], "aac");
        EXPECT_EQ(p.audio["profile"], "LC");
        EXPECT_EQ(p.format["tags.major_brand"], "MSNV");

        std::map<std::string, std::string> x264 = X264Settings(output);
        EXPECT_EQ(x264["bframes"], "0");
        EXPECT_EQ(x264["slices"], "1");
        EXPECT_LE(std::atoi(x264["keyint"].c_str()), 299) << "a key frame within 10 s";
        EXPECT_EQ(x264["vbv_maxrate"], "768");

        const std::string active = ActivePicture(output);
        EXPECT_NEAR(std::atoi(active.c_str()), std::atoi(source.active), 2) << active;
        EXPECT_NEAR(std::atoi(active.c_str() + active.find(':') + 1),
                    std::atoi(std::strchr(source.active, ':') + 1), 2)
            << active;
        EXPECT_EQ(HandheldTitles(output), std::vector<std::string>{source.title});
        if (!source.sound) {
            EXPECT_LT(MeanVolumeDb(output), -90.0) << "a silent track";
            TProbe sound = Probe(output, ",duration");
            EXPECT_NEAR(Number(sound.audio["duration"]), Number(sound.video["duration"]), 0.1);
        }
        ExpectThumbnail(thumbnail, source.thumbnail);
    }
    EXPECT_EQ(Listing(out_), written) << "no working file left";
}

// The MPEG-4 type gets its thumbnail and title too, and a silent source
// its silent track. The thumbnail shows the picture a tenth into the
// converted range: the source brightens with time, so its brightness
// tells when it was taken.
TEST_F(KodraProgram, TheMpeg4TypeGetsItsThumbnailTitleAndSound) {
    const std::string source = TMedia::RampClip("ramp clip.mkv");
    TResult r =
        RunKodra({"-y",  "-i",    source, "-vcodec",  "mpeg4", "-acodec", "aac",
                  "-b",  "256",   "-s",   "160x112",  "-r",    "25",      "-aspect",
                  "4:3", "-ab",   "64",   "-vol",     "200",   "-ac",     "1",
                  "-ar", "22050", "-ss",  "00:00:01", "-t",    "1",       Out("ramp clip.mp4")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    TProbe p = Probe(Out("ramp clip.mp4"), ",duration");
    EXPECT_EQ(p.video["codec_name"], "mpeg4");
    EXPECT_EQ(p.audio["codec_name"], "aac");
    EXPECT_EQ(p.audio["channels"], "1");
    EXPECT_EQ(p.audio["sample_rate"], "22050");
    EXPECT_NEAR(Number(p.audio["duration"]), 1.0, 0.1);
    EXPECT_NEAR(Number(p.video["duration"]), 1.0, 0.1);
    EXPECT_LT(MeanVolumeDb(Out("ramp clip.mp4")), -90.0);
    EXPECT_EQ(HandheldTitles(Out("ramp clip.mp4")), std::vector<std::string>{"ramp clip"});

    ExpectThumbnail(Out("ramp clip.THM"), "160:120");
    double mean = 0;
    ActiveBox(Grey(Out("ramp clip.THM"), 160, 120), &mean);
    // The JPEG is full range: luma 16 + k * t becomes k * t * 255 / 219.
    const double taken = mean / (TMedia::kRampPerSecond * 255.0 / 219);
    EXPECT_NEAR(taken, 1.1, 0.05) << "1 s in, plus a tenth of the 1 s converted";
    EXPECT_EQ(Listing(out_), (std::set<std::string>{"ramp clip.mp4", "ramp clip.THM"}));
}

// What keeps a thumbnail from its name is one line on standard error
// after the work, with no "=" for the progress parser; the conversion
// stays a success and nothing else is touched.
TEST_F(KodraProgram, AThumbnailThatCannotBeWrittenIsOneLineNeverAFailure) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> prepare;
        const char* source;  // in the folder, or "" for the usual clip
        const char* output;
        std::vector<std::string> extra;
        const char* cause;  // "" when the thumbnail is written
    };
    const Case cases[] = {
        {"a folder with the thumbnail's name",
         [](const std::string& f) {
             fs::create_directories(f + "/clip.THM");
             WriteAll(f + "/clip.THM/keep", "keep");
         },
         "",
         "clip.mp4",
         {"-y"},
         "a folder has its name"},
        {"an old thumbnail without -y",
         [](const std::string& f) { WriteAll(f + "/clip.THM", "old"); },
         "",
         "clip.mp4",
         {},
         "already exists (-y overwrites it)"},
        {"an old thumbnail with -y",
         [](const std::string& f) { WriteAll(f + "/clip.THM", "old"); },
         "",
         "clip.mp4",
         {"-y"},
         ""},
        {"the output has the thumbnail's name",
         [](const std::string&) {},
         "",
         "clip.THM",
         {"-y", "-f", "psp"},
         "it is the output itself"},
        {"the source has the thumbnail's name",
         [](const std::string& f) {
             fs::copy_file(TMedia::ShapeClip("src.mkv", "160x120"), f + "/clip.THM");
         },
         "clip.THM",
         "clip.mp4",
         {"-y"},
         "it is the source file"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Out(std::to_string(n++));
        fs::create_directories(folder);
        c.prepare(folder);
        const std::string source =
            *c.source ? folder + "/" + c.source : TMedia::ShapeClip("clip.mkv", "160x120");
        const std::string thumbnail = folder + "/clip.THM";
        const std::string before = fs::is_regular_file(thumbnail) ? ReadAll(thumbnail) : "";
        const std::set<std::string> listed = Listing(folder);
        std::vector<std::string> args = {"-i",  source, "-vcodec", "mpeg4",   "-acodec",
                                         "aac", "-s",   "160x112", "-aspect", "4:3"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(folder + "/" + c.output);
        TResult r = RunKodra(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NEAR(CheckProgressLines(r.out, true), 0.4, 0.1);
        TProbe p = Probe(folder + "/" + c.output);
        EXPECT_EQ(p.video["codec_name"], "mpeg4") << "the output is there: " << p.error;
        std::set<std::string> expected = listed;
        expected.insert({c.output, "clip.THM"});
        EXPECT_EQ(Listing(folder), expected) << "no working file left";
        if (!*c.cause) {
            EXPECT_EQ(r.err, "");
            ExpectThumbnail(thumbnail, "160:120");
            continue;
        }
        EXPECT_EQ(r.err.rfind("kodra: the thumbnail \"" + thumbnail + "\" was not written: ", 0),
                  0u)
            << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.err.find('='), std::string::npos) << r.err;
        if (!before.empty()) {
            EXPECT_EQ(ReadAll(thumbnail), before) << "left as it was";
        }
        if (fs::is_directory(thumbnail)) {
            EXPECT_EQ(ReadAll(thumbnail + "/keep"), "keep");
        }
    }
}

// Each refusal: one line on standard error naming the cause, a non-zero
// status, no progress text, and nothing left in the output folder.
TEST_F(KodraProgram, RefusalsNameTheirCauseAndLeaveNothing) {
    struct Case {
        const char* what;
        std::function<std::vector<std::string>()> args;
        std::vector<std::string> env;
        const char* cause;
        bool needsNonRoot;  // permissions do not hold back root
    };
    auto sound = [&](const std::string& source, const std::string& output,
                     std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"-y", "-i", source, "-acodec", "aac", "-vn", "-ab", "64"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(output);
        return args;
    };
    const Case cases[] = {
        {"unknown option",
         [&] { return sound(TMedia::Clip(), Out("a.m4a"), {"-foo"}); },
         {},
         "unknown option \"-foo\"",
         false},
        {"missing source",
         [&] { return sound(Out("missing.avi"), Out("a.m4a")); },
         {},
         "cannot read the source",
         false},
        {"source is a folder", [&] { return sound(out_, Out("a.m4a")); }, {}, "is a folder", false},
        {"unreadable source",
         [&] {
             fs::copy_file(TMedia::Clip(), Out("locked.mkv"));
             chmod(Out("locked.mkv").c_str(), 0);
             return sound(Out("locked.mkv"), Out("a.m4a"));
         },
         {},
         "Permission denied",
         true},
        {"source is no media",
         [&] {
             WriteAll(Out("notes.avi"), "just text\n");
             return sound(Out("notes.avi"), Out("a.m4a"));
         },
         {},
         "Invalid data",
         false},
        {"output folder missing",
         [&] { return sound(TMedia::Clip(), Out("no/such/a.m4a")); },
         {},
         "does not exist",
         false},
        {"output folder is a file",
         [&] {
             WriteAll(Out("plain"), "x");
             return sound(TMedia::Clip(), Out("plain/a.m4a"));
         },
         {},
         "is not a folder",
         false},
        {"output folder not writable",
         [&] {
             fs::create_directory(Out("ro"));
             chmod(Out("ro").c_str(), 0555);
             return sound(TMedia::Clip(), Out("ro/a.m4a"));
         },
         {},
         "cannot write to the output folder",
         true},
        {"ffmpeg named but missing",
         [&] { return sound(TMedia::Clip(), Out("a.m4a")); },
         {"KODRA_FFMPEG=/nonexistent/ffmpeg"},
         "ffmpeg not found",
         false},
        {"ffmpeg not on PATH",
         [&] { return sound(TMedia::Clip(), Out("a.m4a")); },
         {"KODRA_FFMPEG=", "PATH=/nonexistent"},
         "ffmpeg not found on PATH",
         false},
        {"length of 0",
         [&] {
             return sound(TMedia::Clip(), Out("a.m4a"), {"-ss", "00:00:01", "-t", "0"});
         },
         {},
         "more than 0 seconds",
         false},
        {"start beyond the end",
         [&] {
             return sound(TMedia::Clip(), Out("a.m4a"), {"-ss", "00:01:00", "-t", "5"});
         },
         {},
         "beyond the end",
         false},
        {"start beyond the end of a video",
         [&] {
             return std::vector<std::string>{"-y",       "-i",        TMedia::Clip(), "-vcodec",
                                             "mpeg4",    "-acodec",   "aac",          "-ss",
                                             "00:00:09", Out("v.mp4")};
         },
         {},
         "beyond the end",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && geteuid() == 0) continue;
        std::vector<std::string> args = c.args();
        std::set<std::string> before = Listing(out_);
        TResult r = RunKodra(args, c.env);
        EXPECT_NE(r.code, 0);
        EXPECT_EQ(r.err.rfind("kodra: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find('='), std::string::npos) << r.out;
        EXPECT_EQ(Listing(out_), before);
        if (fs::exists(Out("ro"))) {
            EXPECT_TRUE(fs::is_empty(Out("ro")));
        }
    }
}

TEST_F(KodraProgram, TheSourceIsNeverOverwritten) {
    fs::copy_file(TMedia::Clip(), Out("src.mkv"));
    fs::create_symlink(Out("src.mkv"), Out("link.mkv"));
    const std::string original = ReadAll(Out("src.mkv"));
    for (const char* output : {"src.mkv", "link.mkv"}) {
        SCOPED_TRACE(output);
        TResult r = RunKodra({"-y", "-i", Out("src.mkv"), "-acodec", "mp3", "-vn", Out(output)});
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find("is the source file"), std::string::npos) << r.err;
        EXPECT_TRUE(ReadAll(Out("src.mkv")) == original);
        EXPECT_EQ(Listing(out_), (std::set<std::string>{"src.mkv", "link.mkv"}));
    }
}

TEST_F(KodraProgram, AFileInTheWayIsReplacedOnlyBySuccess) {
    WriteAll(Out("a.mp3"), "precious");
    auto convert = [&](std::vector<std::string> range) {
        std::vector<std::string> args = {"-y", "-i", TMedia::Clip(), "-acodec", "mp3", "-vn"};
        args.insert(args.end(), range.begin(), range.end());
        args.push_back(Out("a.mp3"));
        return RunKodra(args);
    };
    TResult failed = convert({"-ss", "00:05:00", "-t", "5"});
    EXPECT_NE(failed.code, 0);
    EXPECT_EQ(ReadAll(Out("a.mp3")), "precious");
    EXPECT_EQ(Listing(out_), std::set<std::string>{"a.mp3"});

    // A format that writes no file leaves an empty one: never a success.
    TResult empty = convert({"-t", "1", "-f", "null"});
    EXPECT_NE(empty.code, 0);
    EXPECT_NE(empty.err.find("empty file"), std::string::npos) << empty.err;
    EXPECT_EQ(empty.err.find('\n'), empty.err.size() - 1) << "one line: " << empty.err;
    EXPECT_EQ(ReadAll(Out("a.mp3")), "precious");
    EXPECT_EQ(Listing(out_), std::set<std::string>{"a.mp3"});

    TResult refused = RunKodra({"-i", TMedia::Clip(), "-acodec", "mp3", "-vn", Out("a.mp3")});
    EXPECT_NE(refused.code, 0) << "without -y an existing file stays";
    EXPECT_NE(refused.err.find("already exists"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadAll(Out("a.mp3")), "precious");

    TResult done = convert({"-t", "1"});
    EXPECT_EQ(done.code, 0) << done.err;
    EXPECT_EQ(Probe(Out("a.mp3")).audio["codec_name"], "mp3");
    EXPECT_EQ(Listing(out_), std::set<std::string>{"a.mp3"});
}

TEST_F(KodraProgram, OddNamesAreSingleArgumentsExactly) {
    struct Case {
        const char* name;
        bool relative;  // given relative to the working folder
    };
    const Case cases[] = {
        {"blanks  \"quotes\" 'single' $(touch pwned) `touch pwned`; a & b | c \\ d", false},
        {"-leading dash", false},
        {"nön-ascii ü 日本", false},
        // Without care ffmpeg reads such names as its pipe or concat protocols.
        {"pipe:0", true},
        {"concat:x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = std::string(c.name) + ".mkv";
        std::string output = std::string(c.name) + ".m4a";
        fs::copy_file(TMedia::Clip(), Out(source));
        std::vector<std::string> args = {
            "-y", "-i", c.relative ? source : Out(source), "-acodec", "aac", "-vn", "-ab", "64",
            "-t", "1",  c.relative ? output : Out(output)};
        TResult r = RunKodra(args, {}, c.relative ? out_ : "");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_GT(fs::file_size(Out(output)), 0u);
    }
    EXPECT_FALSE(fs::exists(Out("pwned")));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_EQ(Listing(out_).size(), 2 * std::size(cases));
}

// Starts a long conversion and waits for its first progress line.
struct TRunning {
    explicit TRunning(const std::string& output, const std::vector<std::string>& env = {})
        : child(Kodra(), {"-y",      "-i",      TMedia::LongClip(),
                          "-vcodec", "mpeg4",   "-acodec",
                          "aac",     "-b",      "768",
                          "-s",      "320x240", "-r",
                          "25",      "-aspect", "4:3",
                          "-ab",     "128",     "-vol",
                          "200",     "-ac",     "2",
                          "-ar",     "44100",   output},
                env) {
        child.Pump(60000, [&] { return child.Out().find('\r') != std::string::npos; });
        std::vector<pid_t> children = ChildrenOf(child.Pid());
        if (children.size() == 1) ffmpeg = children[0];
    }
    TChild child;
    pid_t ffmpeg = -1;
};

TEST_F(KodraProgram, AStopKeepsAPlayablePartAndNoFfmpeg) {
    enum class How { Once, EverySecondTenth, ClosedOutput };
    struct Case {
        const char* what;
        How how;
        int sig;
    };
    const Case cases[] = {
        {"SIGTERM", How::Once, SIGTERM},
        {"SIGINT", How::Once, SIGINT},
        {"SIGTERM every 100 ms", How::EverySecondTenth, SIGTERM},
        {"closed output pipe", How::ClosedOutput, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "stop" + std::to_string(n++) + ".mp4";
        TRunning run(Out(name));
        ASSERT_FALSE(run.child.Exited()) << run.child.Err();
        ASSERT_GT(run.ffmpeg, 0) << "ffmpeg runs as kodra's child";
        int64_t deadline = NowMs() + 3000;
        if (c.how == How::Once) kill(run.child.Pid(), c.sig);
        if (c.how == How::ClosedOutput) run.child.CloseOut();
        while (!run.child.Exited() && NowMs() < deadline) {
            if (c.how == How::EverySecondTenth) kill(run.child.Pid(), c.sig);
            run.child.Pump(c.how == How::EverySecondTenth ? 100 : 3000,
                           [&] { return run.child.Exited(); });
        }
        ASSERT_TRUE(run.child.Exited()) << "kodra must end within 3 s of a stop";
        run.child.Pump(1000);
        EXPECT_NE(run.child.Code(), 0);
        EXPECT_NE(run.child.Err().find("stopped"), std::string::npos) << run.child.Err();
        EXPECT_TRUE(Gone(run.ffmpeg));
        TProbe p = Probe(Out(name));
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.video["codec_name"], "mpeg4");
        EXPECT_GT(Number(p.format["duration"]), 0.0);
        EXPECT_EQ(Listing(out_).count(name), 1u);
        EXPECT_EQ(Listing(out_).size(), static_cast<size_t>(n)) << "no working file left";
    }
}

TEST_F(KodraProgram, OnlyTheFirstStopReachesFfmpeg) {
    // A stand-in for ffmpeg that reports progress, counts the stop requests
    // it gets and takes a second to finish after the first.
    const std::string count = Out("count");
    const std::string fake = Out("fake-ffmpeg");
    WriteAll(fake,
             "#!/bin/sh\n"
             "n=0\n"
             "trap 'n=$((n+1)); echo $n > \"" +
                 count +
                 "\"' TERM INT\n"
                 "while [ $n -eq 0 ]; do\n"
                 "  printf 'frame=1\\nout_time_us=1000000\\nprogress=continue\\n' >&3\n"
                 "  sleep 0.1\n"
                 "done\n"
                 "i=0\n"
                 "while [ $i -lt 10 ]; do sleep 0.1; i=$((i+1)); done\n"
                 "exit 255\n");
    chmod(fake.c_str(), 0755);
    TChild child(Kodra(), {"-y", "-i", TMedia::Clip(), "-acodec", "aac", "-vn", Out("a.m4a")},
                 {"KODRA_FFMPEG=" + fake});
    child.Pump(10000, [&] { return child.Out().find('\r') != std::string::npos; });
    ASSERT_FALSE(child.Exited()) << child.Err();
    int64_t deadline = NowMs() + 3000;
    while (!child.Exited() && NowMs() < deadline) {
        kill(child.Pid(), SIGTERM);
        child.Pump(100, [&] { return child.Exited(); });
    }
    ASSERT_TRUE(child.Exited());
    EXPECT_NE(child.Code(), 0);
    EXPECT_EQ(ReadAll(count), "1\n");
}

// A stand-in for ffmpeg that writes a few bytes into its output, reports
// progress, and ends well once the file go exists (never, when go is
// empty); a stop request ends it at once.
std::string FakeFfmpeg(const std::string& path, const std::string& go) {
    WriteAll(path,
             "#!/bin/sh\n"
             "for a; do out=$a; done\n"
             "printf converted > \"${out#file:}\"\n"
             "trap 'exit 255' TERM INT\n"
             "while [ -z \"" +
                 go + "\" ] || [ ! -e \"" + go +
                 "\" ]; do\n"
                 "  printf 'frame=1\\nout_time_us=1000000\\nprogress=continue\\n' >&3\n"
                 "  sleep 0.05\n"
                 "done\n"
                 "exit 0\n");
    chmod(path.c_str(), 0755);
    return path;
}

// The working files in the folder, with their sizes.
std::map<std::string, uintmax_t> WorkFiles(const std::string& folder) {
    std::map<std::string, uintmax_t> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (IsWorkFileName(name)) files[name] = e.is_regular_file() ? e.file_size() : 0;
    }
    return files;
}

// A kodra running a conversion through the stand-in, into output, once it
// has reported progress.
struct TFakeRun {
    TFakeRun(const std::string& fake, const std::string& output)
        : child(Kodra(), {"-y", "-i", TMedia::Clip(), "-acodec", "aac", "-vn", output},
                {"KODRA_FFMPEG=" + fake}) {
        child.Pump(10000, [&] { return child.Out().find('\r') != std::string::npos; });
    }
    TChild child;
};

// The thumbnail is taken after the output is in place. A stand-in for
// ffmpeg converts at once and then, asked for the thumbnail (the JPEG
// encoder among its arguments), fails, writes nothing, or waits to be
// stopped. A failure is one line and the conversion a success; a stop
// ends kodra with the stop's status, the output complete and no
// thumbnail, working file or ffmpeg left.
TEST_F(KodraProgram, WhileTheThumbnailIsTakenTheOutputIsSafe) {
    struct Case {
        const char* what;
        const char* thumbnail;  // the stand-in's shell lines for the thumbnail
        bool stop;
        int code;
        std::string line;
    };
    const Case cases[] = {
        {"ffmpeg fails", "echo 'Error applying option w=1 h=2 to filter scale' >&2\nexit 1\n",
         false, 0, "was not written: ffmpeg: Error applying option w:1 h:2 to filter scale"},
        {"ffmpeg writes nothing", "exit 0\n", false, 0,
         "was not written: the source shows no picture at 0.1 s"},
        {"stopped", "trap 'exit 255' TERM\nwhile :; do sleep 0.05; done\n", true, 128 + SIGTERM,
         "stopped by SIGTERM; \"" + Out("a.avi") + "\" is complete, its thumbnail was not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Out("a.avi"));
        const std::string entered = Out("entered");
        fs::remove(entered);
        const std::string fake = Out("fake");
        WriteAll(fake, std::string("#!/bin/sh\n") +
                           "for a; do out=$a; done\n"
                           "case \"$*\" in *mjpeg*)\n"
                           "  echo $$ > \"" +
                           entered + "\"\n" + c.thumbnail +
                           ";;\n"
                           "esac\n"
                           "printf converted > \"${out#file:}\"\n"
                           "printf 'frame=25\\nout_time_us=1000000\\nprogress=end\\n' >&3\n"
                           "exit 0\n");
        chmod(fake.c_str(), 0755);
        TChild child(Kodra(),
                     {"-y", "-i", TMedia::Clip(), "-vcodec", "mpeg4", "-acodec", "aac", "-s",
                      "320x240", Out("a.avi")},
                     {"KODRA_FFMPEG=" + fake});
        int64_t deadline = NowMs() + 10000;
        while (c.stop && !fs::exists(entered) && !child.Exited() && NowMs() < deadline)
            child.Pump(20);
        if (c.stop) {
            ASSERT_TRUE(fs::exists(entered)) << child.Err();
            kill(child.Pid(), SIGTERM);
        }
        ASSERT_TRUE(child.WaitExit(5000));
        EXPECT_EQ(child.Code(), c.code);
        EXPECT_EQ(
            child.Err(),
            "kodra: " + (c.stop ? "" : "the thumbnail \"" + Out("a.THM") + "\" ") + c.line + "\n");
        EXPECT_EQ(ReadAll(Out("a.avi")), "converted");
        EXPECT_NE(child.Out().find("time=1.00"), std::string::npos) << "the last progress line";
        const pid_t thumbnailer = std::atoi(ReadAll(entered).c_str());
        EXPECT_TRUE(thumbnailer > 0 && Gone(thumbnailer));
        EXPECT_EQ(Listing(out_), (std::set<std::string>{"a.avi", "fake", "entered"}));
    }
}

TEST_F(KodraProgram, AKilledRunsWorkingFileGoesWithTheNextRunOnly) {
    const std::string fake = FakeFfmpeg(TMedia::Folder() + "/fake-killed", "");
    fs::create_directory(Out("out"));
    auto folder = [&](const std::string& name) { return Out("out/" + name); };

    // Each kodra clears the folder when it starts; these two start while
    // nothing is left over.
    TFakeRun running(fake, folder("running.m4a"));
    ASSERT_FALSE(running.child.Exited()) << running.child.Err();
    const auto runningFile = WorkFiles(Out("out"));
    ASSERT_EQ(runningFile.size(), 1u);
    TFakeRun killed(fake, folder("killed.m4a"));
    ASSERT_FALSE(killed.child.Exited()) << killed.child.Err();
    ASSERT_EQ(WorkFiles(Out("out")).size(), 2u);
    kill(killed.child.Pid(), SIGKILL);
    ASSERT_TRUE(killed.child.WaitExit(3000));
    ASSERT_EQ(WorkFiles(Out("out")).size(), 2u) << "killed outright, it could not clean up";
    // A left-over named with the id of a live kodra is still a left-over.
    const std::string reused = ".kodra-" + std::to_string(running.child.Pid()) + "-7.m4a";
    WriteAll(folder(reused), "old");

    TResult next = RunKodra(
        {"-y", "-i", TMedia::Clip(), "-acodec", "aac", "-vn", "-t", "1", folder("next.m4a")});
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(WorkFiles(Out("out")), runningFile) << "only a running kodra's file stays";

    kill(running.child.Pid(), SIGTERM);
    ASSERT_TRUE(running.child.WaitExit(3000));
    EXPECT_TRUE(WorkFiles(Out("out")).empty());
    EXPECT_EQ(Listing(Out("out")), (std::set<std::string>{"next.m4a", "running.m4a"}));
}

// Makes a folder read-only to everyone, root included. For root: a
// read-only bind mount in a mount namespace of the test's own, entered in
// the constructor, before the processes that must see the change start (and
// nothing outside sees it). For others: the folder's permissions.
class TReadOnlyFolder {
  public:
    explicit TReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
        asRoot_ = geteuid() == 0;
        if (asRoot_)
            ready_ = unshare(CLONE_NEWNS) == 0 &&
                     mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        else
            ready_ = true;
    }
    ~TReadOnlyFolder() { Restore(); }

    bool Ready() const { return ready_; }

    // True when nothing can be made in the folder any more.
    bool Apply() {
        if (asRoot_) {
            mounted_ = mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
            if (mounted_)
                mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        } else {
            chmod(folder_.c_str(), 0555);
        }
        int fd = open((folder_ + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return true;
        close(fd);
        unlink((folder_ + "/probe").c_str());
        return false;
    }

    void Restore() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
        mounted_ = false;
        if (!asRoot_) chmod(folder_.c_str(), 0755);
    }

  private:
    std::string folder_;
    bool asRoot_ = false, ready_ = false, mounted_ = false;
};

TEST_F(KodraProgram, ARenameThatFailsLeavesNoHiddenCopy) {
    fs::create_directory(Out("ro"));
    TReadOnlyFolder readOnly(Out("ro"));
    ASSERT_TRUE(readOnly.Ready()) << "no mount namespace: " << std::strerror(errno);
    const std::string go = Out("go");
    TFakeRun run(FakeFfmpeg(Out("fake"), go), Out("ro/a.m4a"));
    ASSERT_FALSE(run.child.Exited()) << run.child.Err();
    ASSERT_EQ(WorkFiles(Out("ro")).size(), 1u);

    // The folder turns read-only just before the conversion ends.
    ASSERT_TRUE(readOnly.Apply());
    WriteAll(go, "");
    ASSERT_TRUE(run.child.WaitExit(5000));
    run.child.Pump(1000);
    EXPECT_NE(run.child.Code(), 0);
    const std::string& err = run.child.Err();
    EXPECT_EQ(err.rfind("kodra: cannot write the output", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_FALSE(fs::exists(Out("ro/a.m4a")));
    // What the folder would not let go of holds nothing of the conversion.
    for (const auto& [name, size] : WorkFiles(Out("ro"))) EXPECT_EQ(size, 0u) << name;

    // Writable again, the next run into the folder clears what was left.
    readOnly.Restore();
    TResult next =
        RunKodra({"-y", "-i", TMedia::Clip(), "-acodec", "aac", "-vn", "-t", "1", Out("ro/b.m4a")});
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_EQ(Listing(Out("ro")), std::set<std::string>{"b.m4a"});
}

TEST_F(KodraProgram, KillingKodraTakesFfmpegWithIt) {
    TRunning run(Out("killed.mp4"));
    ASSERT_FALSE(run.child.Exited()) << run.child.Err();
    ASSERT_GT(run.ffmpeg, 0);
    int pidFd = PidFdOpen(run.ffmpeg);
    ASSERT_GE(pidFd, 0);
    kill(run.child.Pid(), SIGKILL);
    ASSERT_TRUE(run.child.WaitExit(3000));
    pollfd p{pidFd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 3000), 1) << "ffmpeg outlived kodra";
    close(pidFd);
}

}  // namespace
