// The whole road onto the handheld, through the real windows: the built
// program, driven by the scripted user of tests/driver, converts three clips
// to the H.264 type onto a FAT "Memory Stick" mounted through FUSE in the
// test's own mount namespace. Each lands under VIDEO/ as H.264 the handheld
// plays, with its thumbnail beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "FatVolume.h"
#include "MediaFixtures.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Starts the program with exactly the environment given and waits for its
// end; its standard output, and its exit status in *status.
std::string RunWithEnvironment(const std::string& program, const std::vector<std::string>& env,
                               int* status) {
    *status = -1;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (spawned != 0) return "not started";
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// ffprobe's "key=value" lines for the entries of the chosen streams, as a map.
std::map<std::string, std::string> Probe(const std::string& path, const std::string& streams,
                                         const std::string& entries) {
    std::map<std::string, std::string> values;
    std::istringstream lines(
        RunCapture({"ffprobe", "-v", "error", "-select_streams", streams, "-show_entries", entries,
                    "-of", "default=noprint_wrappers=1", path})
            .second);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// The frame markers of a JPEG before its picture data: SOF0 alone is the
// baseline a handheld's list shows.
std::vector<int> FrameMarkers(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> frames;
    if (bytes.size() < 4 || bytes.compare(0, 2, "\xff\xd8") != 0) return frames;
    for (size_t at = 2; at + 4 <= bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) != 0xff) break;
        const int marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xda) break;  // the picture data follows
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            frames.push_back(marker);
        at += 2 + (static_cast<unsigned char>(bytes[at + 2]) << 8) +
              static_cast<unsigned char>(bytes[at + 3]);
    }
    return frames;
}

TEST(HandheldEndToEnd, ThreeClipsThroughTheWindowsOntoTheStickPlayThere) {
    const std::string why = TFatVolume::FuseUnavailable();
    if (!why.empty()) GTEST_SKIP() << "SKIPPED: no FUSE volume can be mounted here: " << why;
    const char* built = std::getenv("ORV_APP_DIR");
    ASSERT_NE(built, nullptr);

    TempFolder tmp("orv handheld ");
    // A copy of the program folder: its log and Config/ stay in the test's folder.
    const std::string program = tmp.path + "program/";
    fs::copy(built, program, fs::copy_options::recursive);
    const std::string home = tmp.path + "home/";
    fs::create_directories(home + "run");
    fs::permissions(home + "run", fs::perms::owner_all);

    TFatVolume stick(tmp.path);
    ASSERT_TRUE(stick.Mounted()) << stick.Error;
    ASSERT_TRUE(fs::create_directories(stick.Root + "PSP/GAME"));

    // A wide clip, a 4:3 one named as FAT will not take it, and an
    // anamorphic one (720x480 shown 16:9).
    struct Clip {
        std::string name, size;
        std::vector<std::string> options;
        std::string output;  // base name on the stick
    };
    const std::vector<Clip> clips = {
        {"Beach, day 2.mov",
         "640x360",
         {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"},
         "Beach, day 2"},
        {"Q&A: part 2?.avi", "320x240", {"-c:v", "mpeg4", "-c:a", "mp3"}, "Q&A_ part 2_"},
        {"Anna's party.mp4",
         "720x480",
         {"-vf", "setsar=32/27", "-c:v", "mpeg4", "-c:a", "aac"},
         "Anna's party"},
    };
    std::string drops;
    std::string waits;
    for (const Clip& clip : clips) {
        std::vector<std::string> options = clip.options;
        options.push_back("-shortest");
        const auto [status, out] = MakeClip(tmp.path + clip.name, clip.size, "3", options);
        ASSERT_EQ(status, 0) << "ffmpeg could not make " << clip.name;
        drops += "drop " + tmp.path + clip.name + "\n";
        // The thumbnail comes last for each file.
        waits += "file " + stick.Root + "VIDEO/" + clip.output + ".THM\n";
    }

    // As a user: the handheld's own type, the stick, three files, Convert.
    const std::string steps =
        "main\n"
        "pick cbbOutputFiletype 4\n"
        "click btnSendToPSP\n"
        "click chkShowOutputDirectory\n" +
        drops + "rows 3\nclick btnConvert\nshown frmConverting\n" + waits +
        "hidden frmConverting\nclick btnWindowClose\n";
    const std::vector<std::string> env = {
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + ".config",
        "XDG_RUNTIME_DIR=" + home + "run",
        "LANG=C.UTF-8",
        "QT_QPA_PLATFORM=offscreen",
        "ORVANEL_MESSAGES=stdout",
        "ORVANEL_PAUSES_MS=20",
        "QT_PLUGIN_PATH=" + fs::path(ORV_DRIVER).parent_path().parent_path().string(),
        "QT_QPA_GENERIC_PLUGINS=orvdriver",
        "ORV_DRIVE=" + steps,
    };
    int status = -1;
    const std::string output = RunWithEnvironment(program + "orvanel", env, &status);
    ASSERT_EQ(status, 0) << output;
    // No message at all: no failed file, no question about the room.
    EXPECT_EQ(output.find("ShowMsg"), std::string::npos) << output;
    EXPECT_EQ(output.find("AskYesNo"), std::string::npos) << output;

    std::vector<std::string> expected;
    for (const Clip& clip : clips) {
        expected.push_back(clip.output + ".THM");
        expected.push_back(clip.output + ".mp4");
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(stick.Root + "VIDEO"))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);

    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.name);
        const std::string video = stick.Root + "VIDEO/" + clip.output + ".mp4";
        auto picture = Probe(video, "v:0",
                             "stream=codec_name,profile,level,has_b_frames,refs,width,height,"
                             "pix_fmt,display_aspect_ratio:format_tags=major_brand");
        const std::map<std::string, std::string> wanted = {
            {"codec_name", "h264"},
            {"profile", "Main"},
            {"level", "21"},
            {"has_b_frames", "0"},
            {"width", "480"},
            {"height", "272"},
            {"pix_fmt", "yuv420p"},
            {"display_aspect_ratio", "16:9"},
            {"TAG:major_brand", "MSNV"},
        };
        for (const auto& [key, value] : wanted) EXPECT_EQ(picture[key], value) << key;
        EXPECT_LE(std::atoi(picture["refs"].c_str()), 2);
        EXPECT_GE(std::atoi(picture["refs"].c_str()), 1);
        auto sound = Probe(video, "a:0", "stream=codec_name,profile");
        EXPECT_EQ(sound["codec_name"], "aac");
        EXPECT_EQ(sound["profile"], "LC");

        const std::string thumbnail = stick.Root + "VIDEO/" + clip.output + ".THM";
        auto thm = Probe(thumbnail, "v:0", "stream=codec_name,width,height");
        EXPECT_EQ(thm["codec_name"], "mjpeg");
        EXPECT_EQ(thm["width"], "160");
        EXPECT_EQ(thm["height"], "120");
        EXPECT_EQ(FrameMarkers(thumbnail), std::vector<int>{0xc0});
    }
}

}  // namespace
