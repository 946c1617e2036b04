// What the main window's look for the handheld's Memory Stick costs: one
// read of the mount table and the search for a FAT volume with a PSP/
// folder, as tmrDevice does every 2 s, against Qt's list of mounted volumes
// (QStorageInfo::mountedVolumes, which asks every volume for its sizes),
// measured in the same run, alternating block by block. And the parse of a
// table of 10 000 mounts, against one of 1 000: the cost grows with the
// table, no faster.
//
// Usage: orv_device_look_bench [looks]   (default 2000)
// Exit status 1 when one look costs 1 ms of CPU time or more (0.05 % of a
// core at one look every 2 s).
#include <sys/resource.h>

#include <QStorageInfo>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MountTable.h"
#include "device/DeviceLogic.h"

namespace {

constexpr double kGoalUs = 1000.0;
constexpr int kBlocks = 10;
constexpr double kLookIntervalS = 2.0;

double CpuUs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval& t) {
        return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec);
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

// A table of n mounts as the kernel writes it, every tenth a FAT stick.
std::string SyntheticTable(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        const std::string id = std::to_string(100 + i);
        text += id + " 28 0:" + id + " / /media/anna/disk\\040" + id + " rw,relatime shared:" + id +
                " - " + (i % 10 == 0 ? "vfat" : "ext4") + " /dev/sd" + id +
                " rw,errors=remount-ro\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int looks = argc > 1 ? std::max(kBlocks, std::atoi(argv[1])) : 2000;
    const int perBlock = looks / kBlocks;
    TMountTable table;
    size_t sink = 0;
    double ours = 0, qt = 0;
    for (int block = 0; block < kBlocks; ++block) {
        double start = CpuUs();
        for (int i = 0; i < perBlock; ++i) sink += FindHandheld(table.MountedVolumes()).has_value();
        ours += CpuUs() - start;
        start = CpuUs();
        for (int i = 0; i < perBlock; ++i) sink += QStorageInfo::mountedVolumes().size();
        qt += CpuUs() - start;
    }
    const int done = perBlock * kBlocks;
    const double oursUs = ours / done, qtUs = qt / done;
    std::printf("mount table here: %zu volumes\n", table.MountedVolumes().size());
    std::printf("one look (mount table + stick search): %8.1f us CPU\n", oursUs);
    std::printf("QStorageInfo::mountedVolumes:           %8.1f us CPU  (ratio %.2f)\n", qtUs,
                qtUs / oursUs);
    std::printf("at one look every %.0f s: %.5f %% of one core\n", kLookIntervalS,
                oursUs / (kLookIntervalS * 1e6) * 100);

    double parse[2] = {0, 0};
    const int sizes[2] = {1000, 10000};
    for (int k = 0; k < 2; ++k) {
        const std::string text = SyntheticTable(sizes[k]);
        const int rounds = 200000 / sizes[k];
        const double start = CpuUs();
        for (int i = 0; i < rounds; ++i) sink += ParseMountInfo(text).size();
        parse[k] = (CpuUs() - start) / rounds;
    }
    std::printf("parse 1 000 mounts: %8.1f us; 10 000 mounts: %8.1f us (ratio %.2f for 10x)\n",
                parse[0], parse[1], parse[1] / parse[0]);
    std::printf("(entries counted in all: %zu)\n", sink);
    const bool ok = oursUs < kGoalUs;
    std::printf("goal: a look under %.0f us: %s\n", kGoalUs, ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
