// Probing damaged media: for every accepted container a clip whose first
// half is intact and whose tail is zeros up to a large size (a download
// that preallocated its file and stopped), made at run time as a sparse
// file. Per file: the probe with its bounds, the same probe without bounds
// (what an unbounded probe costs the window), and ffprobe on the same file
// as the baseline, all in the same run. The worst file of each counts.
//
// Usage: orv_damaged_probe_bench [tail MiB]   (default 1024)
// Exit status 1 when the bounded probe takes 2.5 s or more on any file.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"

namespace {

constexpr double kGoalWorstMs = 2500.0;

struct TTimed {
    double ms = 0;
    long long result = 0;
};

TTimed Probe(TMediaProbe& probe, const std::string& path) {
    const double start = NowMs();
    const long long result = probe.DurationMs(path);
    return {NowMs() - start, result};
}

TTimed FfProbe(const std::string& path) {
    const double start = NowMs();
    const auto [status, output] = RunCapture(
        {"ffprobe", "-v", "quiet", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    const double ms = NowMs() - start;
    const double seconds = status == 0 ? std::atof(output.c_str()) : -1;
    return {ms, seconds > 0 ? static_cast<long long>(seconds * 1000) : -1};
}

}  // namespace

int main(int argc, char** argv) {
    const long long tailMiB = argc > 1 && std::atoll(argv[1]) > 0 ? std::atoll(argv[1]) : 1024;
    const off_t size = static_cast<off_t>(tailMiB) << 20;
    TempFolder folder("orv-damaged-bench-");

    TMediaProbe bounded;
    TMediaProbe unbounded({std::chrono::hours(1), std::numeric_limits<int64_t>::max()});
    std::printf("%-6s %22s %22s %22s\n", "file", "probe, bounded", "probe, unbounded",
                "ffprobe (baseline)");
    TTimed worst[3];
    std::string worstFile[3];
    for (const ClipKind& kind : AcceptedClipKinds()) {
        const std::string path = folder.path + "damaged" + kind.ext;
        if (MakeClip(path, "160x128", "3", kind.output).first != 0) {
            std::fprintf(stderr, "ffmpeg could not write %s\n", path.c_str());
            return 2;
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || ::truncate(path.c_str(), st.st_size / 2) != 0 ||
            ::truncate(path.c_str(), size) != 0) {
            std::perror(path.c_str());
            return 2;
        }
        // Warm the page cache's view of the header for every side alike.
        bounded.DurationMs(path);
        const TTimed timed[3] = {Probe(bounded, path), Probe(unbounded, path), FfProbe(path)};
        std::printf("%-6s", kind.ext);
        for (int i = 0; i < 3; ++i) {
            std::printf(" %9.1f ms -> %7lld ms", timed[i].ms, timed[i].result);
            if (timed[i].ms > worst[i].ms) {
                worst[i] = timed[i];
                worstFile[i] = kind.ext;
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("(-> the duration found; -1: cannot be probed, the file gets the reading error)\n");
    std::printf("tail of zeros: %lld MiB\n", tailMiB);
    const char* names[3] = {"probe, bounded:  ", "probe, unbounded:", "ffprobe:         "};
    for (int i = 0; i < 3; ++i)
        std::printf("worst file, %s %9.1f ms (%s)\n", names[i], worst[i].ms, worstFile[i].c_str());
    std::printf("ffprobe / bounded probe, worst files: %.1fx\n", worst[2].ms / worst[0].ms);
    const bool met = worst[0].ms < kGoalWorstMs;
    std::printf("goal (bounded worst < %.0f ms): %s\n", kGoalWorstMs, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
