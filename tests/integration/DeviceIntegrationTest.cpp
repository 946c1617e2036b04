// The handheld's Memory Stick for real: a FAT image mounted through FUSE in
// the test's own mount namespace, found in the kernel's mount table, chosen
// as the output folder, and a batch converted onto it by the real encoder
// under names FAT accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "AdvanceSystem.h"
#include "FatVolume.h"
#include "FuncObjects.h"
#include "IntegrationWorld.h"
#include "MediaFixtures.h"
#include "MountTable.h"
#include "ProcessTable.h"
#include "config/UnitCustomProc.h"
#include "convert/ArgumentRules.h"
#include "convert/ConvertingLogic.h"
#include "device/DeviceLogic.h"

namespace fs = std::filesystem;

namespace {

// The integration objects with the real mount table, and short pauses:
// the batch's rhythm is not what this test looks at.
class DeviceWorld : public integration::TIntegrationWorld {
  public:
    DeviceWorld(const std::string& programFolder, const std::string& logFolder)
        : TIntegrationWorld(programFolder, logFolder) {
        ports.Volumes = &volumes;
        // The user says no to the question whether a batch too large may start.
        messages.YesNoAnswer = false;
        proc->Pauses = {};
        proc->Pauses.BeforeEncoderMs = 10;
        proc->Pauses.AfterEncoderMs = 10;
        proc->Pauses.ProcessPollMs = 10;
        device = std::make_unique<TDeviceLogic>(*proc);
    }
    void AddRow(const std::string& path, const std::string& end) {
        forms.FrmMainForm.dxTreeSourceFileInfo.Append({"True", path, "", "", "00:00:00", end, ""});
    }

    TMountTable volumes;
    std::unique_ptr<TDeviceLogic> device;
};

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(IntegrationDevice, ConvertsOntoAFatStickUnderNamesItAccepts) {
    const std::string why = TFatVolume::FuseUnavailable();
    if (!why.empty()) GTEST_SKIP() << "SKIPPED: no FUSE volume can be mounted here: " << why;
    const char* appDir = std::getenv("ORV_APP_DIR");
    ASSERT_NE(appDir, nullptr);
    ASSERT_TRUE(IsExecutableFile(std::string(appDir) + kEncoderName)) << appDir;

    TempFolder tmp("orv device ");
    TFatVolume stick(tmp.path);
    ASSERT_TRUE(stick.Mounted()) << stick.Error;
    const std::vector<std::string> clips = {tmp.path + "Q&A: why?.mkv",
                                            tmp.path + "K\xc3\xb6ln, \"Dom\".mkv"};
    for (const std::string& clip : clips) {
        const auto [status, out] =
            MakeClip(clip, "320x240", "2", {"-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
        ASSERT_EQ(status, 0) << "ffmpeg could not make " << clip;
    }

    DeviceWorld w(appDir, tmp.path);
    const std::string home = tmp.path + "orvanel";
    w.forms.FrmMainForm.edtOutputFolder.SetText(home);
    const TMainFormModel& main = w.forms.FrmMainForm;

    // No "PSP" folder yet: a FAT volume like any other.
    w.device->Refresh();
    EXPECT_FALSE(main.DeviceFound.Checked());
    ASSERT_TRUE(fs::create_directory(stick.Root + "PSP"));
    w.device->Refresh();
    ASSERT_TRUE(main.DeviceFound.Checked());
    EXPECT_EQ(main.DeviceRoot.Text(), stick.Root);
    w.device->btnSendToPSPClick();
    ASSERT_EQ(main.edtOutputFolder.Text(), stick.Root + "VIDEO");
    EXPECT_TRUE(fs::is_directory(stick.Root + "VIDEO"));

    // An hour of video does not fit on 64 MB: the user is asked (and says no).
    w.AddRow(clips[0], "01:00:00");
    EXPECT_FALSE(w.device->RoomConfirmed());
    ASSERT_EQ(w.messages.Texts().size(), size_t(0));  // a question, not a message
    w.forms.FrmMainForm.dxTreeSourceFileInfo.Delete(0);

    w.AddRow(clips[0], "00:00:02");
    w.AddRow(clips[1], "00:00:02");
    ASSERT_TRUE(w.device->RoomConfirmed());
    w.proc->ConvertFiles(w.forms.FrmMainForm.dxTreeSourceFileInfo);

    EXPECT_TRUE(w.messages.Texts().empty()) << w.messages.Texts().front();
    // Each video with its thumbnail, and nothing else: no working file.
    EXPECT_EQ(Entries(stick.Root + "VIDEO"),
              (std::vector<std::string>{"K_ln, _Dom_.THM", "K_ln, _Dom_.mp4", "Q&A_ why_.THM",
                                        "Q&A_ why_.mp4"}));
    for (const std::string name : {"K_ln, _Dom_.mp4", "Q&A_ why_.mp4"}) {
        const auto [status, duration] =
            ProbeEntries(stick.Root + "VIDEO/" + name, "format=duration", false);
        EXPECT_EQ(status, 0) << name;
        EXPECT_NEAR(std::atof(duration.c_str()), 2.0, 0.3) << name;
    }
}

}  // namespace
