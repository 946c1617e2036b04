// What the batch costs on top of the encoder, measured against the encoder
// alone in the same run:
//  1. the wall time of a batch of three short clips, minus the time kodra
//     takes for the same three lines when started directly;
//  2. the CPU time of the program's own thread while one encode of about
//     30 s runs (the runner's waiting, the chunk callbacks, the parser).
// Usage: orv_batch_bench [encode seconds, default 30]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AdvanceSystem.h"
#include "FuncObjects.h"
#include "PortDoubles.h"
#include "ProcessTable.h"
#include "config/UnitCustomProc.h"
#include "convert/ArgumentRules.h"
#include "convert/ConvertingLogic.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs a program with its output discarded and waits for it; its exit status.
int Run(const std::string& program, const std::vector<std::string>& args, bool searchPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                   : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeClip(const std::string& path, int seconds) {
    const std::string d = std::to_string(seconds);
    return Run("ffmpeg",
               {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                "testsrc=duration=" + d + ":size=320x240:rate=25", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=" + d, "-c:v", "mpeg4", "-c:a", "aac", "-shortest",
                path},
               true) == 0;
}

// A long clip made from copies of a short one, without encoding anything.
bool RepeatClip(const std::string& clip, int copies, const std::string& path) {
    const std::string list = path + ".txt";
    {
        std::ofstream out(list);
        for (int i = 0; i < copies; ++i) out << "file '" << clip << "'\n";
    }
    return Run("ffmpeg",
               {"-v", "error", "-nostdin", "-y", "-f", "concat", "-safe", "0", "-i", list, "-c",
                "copy", path},
               true) == 0;
}

// The real runner, with the lines it ran and the thread's cost while it ran.
class MeasuringRunner : public IProcessRunner {
  public:
    explicit MeasuringRunner(const std::string& folder) : runner_(folder) {}
    TRunResult RunProcess(const std::string& program, const std::string& line,
                          const std::function<void(const std::string&)>& callback) override {
        const double cpu = ThreadCpuSeconds();
        const auto start = Clock::now();
        const TRunResult result = runner_.RunProcess(program, line, [&](const std::string& c) {
            ++chunks;
            callback(c);
        });
        cpuSeconds += ThreadCpuSeconds() - cpu;
        wallSeconds += Seconds(Clock::now() - start);
        lines.push_back(line);
        return result;
    }
    std::vector<std::string> lines;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    int chunks = 0;

  private:
    TAdvanceSystem runner_;
};

struct TBatchRun {
    double wallSeconds = 0;
    std::vector<std::string> lines;
    double runnerCpuSeconds = 0;
    double runnerWallSeconds = 0;
    int chunks = 0;
    bool ok = false;
};

// One batch over the clips with the designed pauses.
TBatchRun ConvertBatch(const std::string& appDir, const std::string& work,
                       const std::vector<std::string>& clips, int clipSeconds) {
    TSleepingPump pump;
    MeasuringRunner runner(appDir);
    TProcessTable processes;
    TPorts ports;
    ports.Pump = &pump;
    ports.Runner = &runner;
    ports.Processes = &processes;
    TForms forms;
    TAppFunc::SetAppPath(work);
    InitFuncObjects();
    TCommonLib lib(appDir, ports);
    TCustomProc proc(lib, forms);
    TConvertingLogic logic(proc);
    proc.ConvertingLogic = &logic;
    proc.FillAllLists();
    proc.ApplyProfile();
    forms.FrmMainForm.edtOutputFolder.SetText(work + "batch out");
    forms.FrmMainForm.chkShowOutputDirectory.SetChecked(false);
    for (const std::string& clip : clips)
        forms.FrmMainForm.dxTreeSourceFileInfo.Append(
            {"True", clip, "", "", "00:00:00", TCommonLib::SecondsToTimeText(clipSeconds), ""});

    const auto start = Clock::now();
    proc.ConvertFiles(forms.FrmMainForm.dxTreeSourceFileInfo);
    TBatchRun run;
    run.wallSeconds = Seconds(Clock::now() - start);
    run.lines = runner.lines;
    run.runnerCpuSeconds = runner.cpuSeconds;
    run.runnerWallSeconds = runner.wallSeconds;
    run.chunks = runner.chunks;
    run.ok = run.lines.size() == clips.size();
    TAppFunc::SetAppPath("");
    return run;
}

// kodra alone on one of the batch's lines; its wall time, or a negative value.
double KodraAlone(const std::string& encoder, const std::string& line) {
    const TLeadingProgram lead = LeadingToken(line, encoder);
    const auto start = Clock::now();
    if (Run(encoder, SplitArguments(line.substr(lead.Rest)), false) != 0) return -1;
    return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    const double encodeGoal = argc > 1 ? std::atof(argv[1]) : 30.0;
    const std::string appDir = ORV_APP_DIR;
    const std::string encoder = appDir + kEncoderName;
    if (!IsExecutableFile(encoder)) {
        std::fprintf(stderr, "no encoder at %s\n", encoder.c_str());
        return 1;
    }
    std::string pattern = (fs::temp_directory_path() / "orv bench XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const std::string work = pattern + "/";
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{work};

    // 1. Three short clips: the batch against kodra alone on the same lines.
    const int clipSeconds = 4;
    std::vector<std::string> clips;
    for (int i = 1; i <= 3; ++i) {
        clips.push_back(work + "clip " + std::to_string(i) + ".mkv");
        if (!MakeClip(clips.back(), clipSeconds)) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", clips.back().c_str());
            return 1;
        }
    }
    const TBatchRun batch = ConvertBatch(appDir, work, clips, clipSeconds);
    if (!batch.ok) {
        std::fprintf(stderr, "the batch did not run every clip\n");
        return 1;
    }
    double alone = 0;
    for (const std::string& line : batch.lines) {
        const double t = KodraAlone(encoder, line);
        if (t < 0) {
            std::fprintf(stderr, "kodra alone failed on: %s\n", line.c_str());
            return 1;
        }
        alone += t;
    }
    const double perFile = (batch.wallSeconds - alone) / 3.0;
    // The runner's own rhythm (500 ms after every chunk, and one more pass
    // with its pause once kodra has ended) is part of the overhead but not
    // of the batch's steps; both figures are shown.
    const double runnerPerFile = (batch.runnerWallSeconds - alone) / 3.0;
    const double stepsPerFile = (batch.wallSeconds - batch.runnerWallSeconds) / 3.0;
    const double designed =
        (TBatchPauses::kBeforeEncoderMs + TBatchPauses::kAfterEncoderMs) / 1000.0;
    std::printf("batch of 3 clips of %d s: %.2f s; kodra alone on the same lines: %.2f s\n",
                clipSeconds, batch.wallSeconds, alone);
    std::printf(
        "overhead per file: %.2f s = the runner's chunk pauses %.2f s + the batch's "
        "steps %.2f s\n",
        perFile, runnerPerFile, stepsPerFile);
    std::printf(
        "batch's steps per file: %.2f s (designed pauses %.1f s, goal at most %.1f s): "
        "%s\n",
        stepsPerFile, designed, designed + 0.3,
        stepsPerFile <= designed + 0.3 ? "ok" : "OVER GOAL");

    // 2. One encode of about encodeGoal seconds: the thread's CPU time while
    // the runner waits for it. Short clips overstate kodra's start-up, so
    // its speed is taken from kodra alone on a clip of ten copies.
    const int calibrationCopies = 10;
    const std::string calibrationClip = work + "calibration clip.mkv";
    if (!RepeatClip(clips[0], calibrationCopies, calibrationClip)) {
        std::fprintf(stderr, "ffmpeg could not join the calibration clip\n");
        return 1;
    }
    std::vector<std::string> args = SplitArguments(batch.lines[0]);
    args.erase(args.begin());  // the program
    args[2] = calibrationClip;
    args.back() = work + "calibration.mp4";
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-t") args[i + 1] = std::to_string(calibrationCopies * clipSeconds);
    const auto calibrationStart = Clock::now();
    if (Run(encoder, args, false) != 0) {
        std::fprintf(stderr, "kodra alone failed on the calibration clip\n");
        return 1;
    }
    // Seconds of clip per second of encoding.
    const double speed = calibrationCopies * clipSeconds / Seconds(Clock::now() - calibrationStart);
    const int copies = std::max(1, static_cast<int>(std::ceil(encodeGoal * speed / clipSeconds)));
    const std::string longClip = work + "long clip.mkv";
    if (!RepeatClip(clips[0], copies, longClip)) {
        std::fprintf(stderr, "ffmpeg could not join the long clip\n");
        return 1;
    }
    const TBatchRun encode = ConvertBatch(appDir, work, {longClip}, copies * clipSeconds);
    if (!encode.ok) {
        std::fprintf(stderr, "the long encode did not run\n");
        return 1;
    }
    const double share = 100.0 * encode.runnerCpuSeconds / encode.runnerWallSeconds;
    std::printf(
        "encode of a %d s clip: %.1f s, %d chunks; thread CPU %.1f ms = %.3f %% of one "
        "core (goal under 2 %%): %s\n",
        copies * clipSeconds, encode.runnerWallSeconds, encode.chunks,
        encode.runnerCpuSeconds * 1000, share, share < 2.0 ? "ok" : "OVER GOAL");
    return 0;
}
