// Whole batches through the real process runner and process list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AdvanceSystem.h"
#include "FileText.h"
#include "FuncObjects.h"
#include "IntegrationWorld.h"
#include "MediaFixtures.h"
#include "ProcessTable.h"
#include "config/UnitCustomProc.h"
#include "convert/ArgumentRules.h"
#include "convert/ConvertingLogic.h"

namespace fs = std::filesystem;

namespace {

// The integration objects, and a shutdown that is refused.
class BatchWorld : public integration::TIntegrationWorld {
  public:
    BatchWorld(const std::string& programFolder, const std::string& logFolder,
               int chunkPauseMs = TAdvanceSystem::kChunkPauseMs)
        : TIntegrationWorld(programFolder, logFolder, chunkPauseMs) {
        // The port holds only a pointer, so the scripted shutdown is kept as a member, and it
        // lives as long as every batch the world runs.
        ports.Shutdown = &shutdown;
    }
    void AddRow(const std::string& path, const std::string& start, const std::string& end) {
        // The row has seven cells: the checked flag, the path, two left empty, the start and end
        // times, and one more empty. A row from 00:00:00 to 00:02:00 becomes "-ss 00:00:00 -t 120"
        // in the path test below.
        forms.FrmMainForm.dxTreeSourceFileInfo.Append({"True", path, "", "", start, end, ""});
    }
    void Convert() {
        // The batch is started with CurIndex at 0, the first row of the list.
        proc->CurIndex = 0;
        proc->ConvertFiles(forms.FrmMainForm.dxTreeSourceFileInfo);
    }
    // Looks for any process in the real process list that carries the encoder's name; none should
    // outlive a finished batch.
    bool EncoderRunning() {
        for (const TProcessEntry& e : processes.Snapshot())
            if (e.Name == kEncoderName) return true;
        return false;
    }

    TScriptedShutdown shutdown;
};

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Each search starts one past the last hit, so overlapping hits count too: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The designed pauses, the real encoder and two generated clips, one of
// them trimmed to its second second.
TEST(IntegrationBatch, ConvertsTwoClipsWithTheRealEncoder) {
    const char* appDir = std::getenv("ORV_APP_DIR");
    ASSERT_NE(appDir, nullptr);
    // The encoder name is appended directly, so ORV_APP_DIR must end in a slash.
    ASSERT_TRUE(IsExecutableFile(std::string(appDir) + kEncoderName)) << appDir;
    TempFolder tmp("orv batch ");
    // One name has a blank and the other has single quotes, so the arguments must carry the paths
    // unchanged.
    const std::vector<std::string> clips = {tmp.path + "clip one.mkv", tmp.path + "clip 'two'.mkv"};
    for (const std::string& clip : clips) {
        const auto [status, out] =
            MakeClip(clip, "320x240", "3", {"-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
        ASSERT_EQ(status, 0) << "ffmpeg could not make " << clip;
    }

    BatchWorld w(appDir, tmp.path);
    // The test never creates this folder, which has a blank in its name, yet the outputs are
    // expected in it.
    w.forms.FrmMainForm.edtOutputFolder.SetText(tmp.path + "out put");
    w.AddRow(clips[0], "00:00:00", "00:00:03");
    w.AddRow(clips[1], "00:00:01", "00:00:02");
    w.Convert();

    // On success the vector is empty and front() is never called, because gtest only streams the
    // message when the expectation fails.
    EXPECT_TRUE(w.messages.Texts().empty()) << w.messages.Texts().front();
    EXPECT_FALSE(w.EncoderRunning());
    // Each encoder call is logged as a parameter line that starts with the program folder, so two
    // rows give exactly two such lines.
    EXPECT_EQ(CountOf(ReadAll(tmp.path + "log.txt"), "|parameter: " + std::string(appDir)), 2);
    // Progress lines of the encoder reached the window.
    EXPECT_NE(w.forms.frmConverting.statState.Text().find("time="), std::string::npos);

    const struct {
        std::string path;
        double seconds;
    } outputs[] = {{tmp.path + "out put/clip one.mp4", 3.0},
                   {tmp.path + "out put/clip 'two'.mp4", 1.0}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.path);
        ASSERT_TRUE(fs::is_regular_file(o.path));
        const auto [status, probe] = ProbeEntries(o.path, "stream=codec_name:format=duration");
        ASSERT_EQ(status, 0) << probe;
        EXPECT_NE(probe.find("codec_name=mpeg4"), std::string::npos) << probe;
        EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
        const size_t at = probe.find("duration=");
        ASSERT_NE(at, std::string::npos) << probe;
        // at + 9 skips the nine characters of "duration=", and stod reads the number that follows.
        // The tolerance is 0.3 s.
        EXPECT_NEAR(std::stod(probe.substr(at + 9)), o.seconds, 0.3) << probe;
    }
}

// Blanks, quotes, backslashes and shell characters in the program folder,
// the sources and the output folder: the encoder receives every path
// exactly, and no shell ever sees one.
TEST(IntegrationPaths, ReachTheEncoderExactlyWhateverTheyHold) {
    TempFolder tmp("orv paths ");
    // If a shell saw this folder, the semicolon would split the command and $HOME would expand.
    const std::string appDir = tmp.path + "my app; $HOME/";
    fs::create_directories(appDir);
    fs::copy_file(ORV_ARGV_ENCODER, appDir + kEncoderName);
    const std::string argvLog = tmp.path + "argv.log";
    setenv("ORV_ARGV_LOG", argvLog.c_str(), 1);

    const std::string src = tmp.path + "src/";
    const std::vector<std::string> names = {
        "say \"hi\".avi",        "$(touch pwned) & ; | * ? `id`.avi", "back\\\"slash.avi",
        "ends in a backslash\\", "three   blanks\tand a tab.avi",     "\"\".avi"};
    BatchWorld w(appDir, tmp.path, 10);
    w.proc->Pauses = {10, 10, 10};
    // The folder ends in a backslash; the expected output path still joins it to the name with
    // "/".
    const std::string outFolder = tmp.path + "out \"q\" $x\\";
    w.forms.FrmMainForm.edtOutputFolder.SetText(outFolder);
    for (const std::string& name : names) w.AddRow(src + name, "00:00:00", "00:02:00");
    w.Convert();
    unsetenv("ORV_ARGV_LOG");

    EXPECT_TRUE(w.messages.Texts().empty()) << w.messages.Texts().front();
    const std::string log = ReadAll(argvLog);
    std::vector<std::vector<std::string>> calls;
    std::istringstream lines(log);
    for (std::string record; std::getline(lines, record);) {
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t end = record.find('\0'); end != std::string::npos;
             end = record.find('\0', start)) {
            args.push_back(record.substr(start, end - start));
            start = end + 1;
        }
        calls.push_back(args);
    }
    // There must be one encoder call per row, in row order.
    ASSERT_EQ(calls.size(), names.size()) << log;
    const std::vector<std::string> options = {
        "-vcodec", "mpeg4", "-acodec", "aac",   "-b",  "768",      "-s",   "320x240",
        "-r",      "25",    "-aspect", "4:3",   "-ab", "128",      "-vol", "200",
        "-ac",     "2",     "-ar",     "44100", "-ss", "00:00:00", "-t",   "120"};
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::vector<std::string> expected = {"-y", "-i", src + names[i]};
        expected.insert(expected.end(), options.begin(), options.end());
        const size_t dot = names[i].rfind('.');
        expected.push_back(outFolder + "/" + names[i].substr(0, dot) + ".mp4");
        EXPECT_EQ(calls[i], expected);
    }
    // If a shell had run "$(touch pwned)", an empty file named pwned would appear in the working
    // folder; both likely folders are checked.
    EXPECT_FALSE(fs::exists(appDir + "pwned"));
    EXPECT_FALSE(fs::exists(tmp.path + "pwned"));
}

// A file the encoder refuses is named at the end with the encoder's own
// reason, which came through the same pipe as its progress, and so is the
// log entry; the other files convert.
TEST(IntegrationFailures, CarryTheEncodersReason) {
    TempFolder tmp("orv fail ");
    const std::string appDir = tmp.path + "app/";
    fs::create_directories(appDir);
    fs::copy_file(ORV_ARGV_ENCODER, appDir + kEncoderName);
    setenv("ORV_ARGV_FAIL_IF", "broken", 1);

    BatchWorld w(appDir, tmp.path, 10);
    w.proc->Pauses = {10, 10, 10};
    w.forms.FrmMainForm.edtOutputFolder.SetText(tmp.path + "out");
    w.forms.FrmMainForm.chkShowOutputDirectory.SetChecked(false);
    const std::string good = tmp.path + "good.avi";
    const std::string broken = tmp.path + "broken a=b=c=d=5.avi";
    w.AddRow(good, "00:00:00", "00:00:10");
    w.AddRow(broken, "00:00:00", "00:00:10");
    w.Convert();
    unsetenv("ORV_ARGV_FAIL_IF");

    const std::string reason =
        "kodra: cannot read \"" + broken + "\": Invalid data found when processing input";
    EXPECT_EQ(w.messages.Texts(),
              std::vector<std::string>{"Files converting error! Please check these files:\n" +
                                       broken + "\n" + reason});
    const std::string log = ReadAll(tmp.path + "log.txt");
    EXPECT_EQ(CountOf(log, "|Convert error. ->"), 1) << log;
    // The log entry joins path and reason with " ->" and ends in CRLF.
    EXPECT_NE(log.find("|Convert error. ->" + broken + " ->" + reason + "\r\n"), std::string::npos)
        << log;
    EXPECT_FALSE(w.EncoderRunning());
}

}  // namespace
