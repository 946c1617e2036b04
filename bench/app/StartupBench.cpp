// Start-up with many custom profiles: the main window's first show (every
// list filled through its bound combo box, the splash shortened, the first
// paint) with a small and a large number of custom profiles, against the
// same window without custom profiles as the baseline, all in one run. The
// growth of the profiles' share from small to large shows the order of the
// filling: about the ratio of the counts when linear, its square when
// quadratic.
//
// Usage: orv_startup_bench [small] [large]   (default 1000 10000; offscreen)
// Exit status 1 when the large start-up takes 3 s or more, or the profiles'
// share grows more than twice as fast as their number.
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "FuncObjects.h"
#include "MediaFixtures.h"
#include "PortDoubles.h"
#include "Unit_Convert.h"

namespace {

namespace fs = std::filesystem;

constexpr double kGoalLargeMs = 3000.0;
constexpr double kGoalGrowthFactor = 2.0;  // times the ratio of the counts
constexpr int kRuns = 5;
// A first show varies by a few milliseconds from run to run; a share below
// this is noise, and the growth is measured from this floor.
constexpr double kNoiseMs = 5.0;

// One program folder per count, with the sibling libraries and the profiles.
std::string MakeFolder(const TempFolder& root, int profiles) {
    const std::string folder = root.path + std::to_string(profiles) + "/";
    fs::create_directories(folder + "Config");
    for (const char* name : {"libAssets.so", "libPanes.so"})
        fs::copy_file(std::string(ORV_APP_DIR) + name, folder + name);
    std::ofstream out(folder + "Config/UserProfileInfo.ini", std::ios::binary);
    for (int i = 0; i < profiles; ++i) {
        const std::string name = "Profile " + std::to_string(i + 1);
        out << "\r\n[" << name << "]\r\n" << name << "=1|4|2|5|1|2\r\n";
    }
    return folder;
}

// The fastest of a few first shows; -1 when the window came up wrong.
double StartUpMs(const std::string& folder, int profiles) {
    double best = -1;
    for (int run = 0; run < kRuns; ++run) {
        // A start-up that shows a box would not be the start-up measured.
        TRecordingMessages messages;
        TPorts ports;
        ports.Messages = &messages;
        TForms forms;
        TAppFunc::SetAppPath(folder);
        auto form = std::make_unique<TFrmMainForm>(forms, ports, folder);
        form->SplashTimings = {1, 1};
        const double start = NowMs();
        form->show();
        QApplication::processEvents();
        const double ms = NowMs() - start;
        const bool right = form->cbbProfile->count() == 5 + profiles &&
                           form->cbbProfile->currentText() == "Normal Quality" &&
                           messages.Count() == 0;
        form.reset();
        TAppFunc::SetAppPath("");
        if (!right) return -1;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int small = ArgOr(argc, argv, 1, 1000);
    const int large = std::max(small + 1, ArgOr(argc, argv, 2, 10000));

    TempFolder root("orv-startup-bench-");
    const double base = StartUpMs(MakeFolder(root, 0), 0);
    const double smallMs = StartUpMs(MakeFolder(root, small), small);
    const double largeMs = StartUpMs(MakeFolder(root, large), large);
    if (base < 0 || smallMs < 0 || largeMs < 0) {
        std::fprintf(stderr, "a start-up did not fill the lists as expected\n");
        return 2;
    }
    // The profiles' share: the start-up less the one without profiles.
    const double smallShare = std::max(smallMs - base, kNoiseMs);
    const double largeShare = std::max(largeMs - base, kNoiseMs);
    const double countRatio = static_cast<double>(large) / small;
    const double growth = largeShare / smallShare;

    std::printf("start-up, first show, best of %d (offscreen):\n", kRuns);
    std::printf("  no custom profiles (baseline): %9.1f ms\n", base);
    std::printf("  %6d custom profiles:         %9.1f ms (profiles' share %8.1f ms)\n", small,
                smallMs, smallMs - base);
    std::printf("  %6d custom profiles:         %9.1f ms (profiles' share %8.1f ms)\n", large,
                largeMs, largeMs - base);
    std::printf(
        "growth of the share (from at least %.0f ms): %.1fx for %.0fx the profiles (linear: %.0fx, "
        "quadratic: "
        "%.0fx)\n",
        kNoiseMs, growth, countRatio, countRatio, countRatio * countRatio);
    const bool met = largeMs < kGoalLargeMs && growth <= kGoalGrowthFactor * countRatio;
    std::printf("goal (%d profiles < %.0f ms, growth <= %.0fx): %s\n", large, kGoalLargeMs,
                kGoalGrowthFactor * countRatio, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
