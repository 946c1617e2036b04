// A settings file that cannot be read never stops start-up: the built-in
// lists are filled, the file is skipped with one message that names it and
// the reason, and Convert works.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EngineTestKit.h"
#include "Unprivileged.h"
#include "config/IniFiles32.h"
#include "config/Unit_ConfigInfo.h"

namespace {

namespace fs = std::filesystem;
using engine_test::Journal;
using engine_test::TEngineWorld;

struct TBrokenKind {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
    bool unprivileged;  // root reads regardless of the file's mode
};

const std::vector<TBrokenKind>& BrokenKinds() {
    static const std::vector<TBrokenKind> kinds = {
        {"no read permission",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "\r\n[P]\r\nP=1|1|1|1|1|1\r\n";
             ASSERT_EQ(::chmod(path.c_str(), 0), 0);
         },
         "Permission denied", true},
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "Not a regular file", false},
        {"a device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
         "Not a regular file", false},
        {"a folder", [](const std::string& path) { fs::create_directory(path); }, "Is a directory",
         false},
        {"a huge file",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "\r\n[P]\r\nP=1|1|1|1|1|1\r\n";
             ASSERT_EQ(::truncate(path.c_str(), TIniFile32::kMaxFileSize + 1), 0);
         },
         "File too large", false},
    };
    return kinds;
}

// The first show of the main window, as the program runs it.
void StartUp(TEngineWorld& w) {
    TMainFormModel& main = w.forms.FrmMainForm;
    TOptionFormModel& o = w.forms.frmOption;
    for (TSettingsList* list :
         {&main.cbbOutputFiletype, &main.cbbProfile, &o.cbbAspectratio, &o.cbbVideoBitrate,
          &o.cbbAudioBitrate, &o.cbbAudioChannels, &o.cbbFramerate, &o.cbbAudioSample,
          &o.cbbAudioVolumeGain, &o.cbbVideoSize})
        list->Clear();
    w.proc->FillAllLists();
    w.proc->ApplyProfile();
}

TEST(UnreadableSettings, ProfileFileNeverStopsStartUpAndConvertWorks) {
    for (const TBrokenKind& kind : BrokenKinds()) {
        SCOPED_TRACE(kind.name);
        TEngineWorld w;
        const std::string path = w.appDir + "Config/UserProfileInfo.ini";
        kind.make(path);
        {
            std::optional<TUnprivileged> unprivileged;
            if (kind.unprivileged) {
                // The way to the file stays open; only the file is locked.
                fs::permissions(w.appDir, fs::perms(0755));
                unprivileged.emplace();
                ASSERT_TRUE(TUnprivileged::Effective());
            }
            StartUp(w);
        }

        std::vector<std::string> qualities = GetQualityList();
        qualities.pop_back();
        EXPECT_EQ(w.forms.FrmMainForm.cbbProfile.Items(), qualities);
        EXPECT_EQ(w.forms.FrmMainForm.cbbProfile.SelectedText(), "Normal Quality");
        EXPECT_EQ(w.forms.FrmMainForm.cbbOutputFiletype.ItemIndex(), 0);
        const TOptionFormModel& o = w.forms.frmOption;
        EXPECT_EQ(o.cbbVideoSize.SelectedText(), "320x240");
        EXPECT_EQ(o.cbbVideoBitrate.SelectedText(), "768");
        EXPECT_EQ(o.cbbAudioVolumeGain.SelectedText(), "200");
        EXPECT_EQ(o.cbbAudioChannels.SelectedText(), "2 channels, Stereo");
        const Journal message = {"msg 1 Cannot open file \"" + path + "\". " + kind.reason +
                                 ".\nThe file is skipped."};
        EXPECT_EQ(w.Events({"msg"}), message);

        // Convert reads the file again for every row, and is not stopped.
        w.AddRow("/clips/a.avi");
        w.AddRow("/clips/b.avi");
        w.proc->CurIndex = 0;
        w.proc->ConvertFiles(w.Rows());
        EXPECT_EQ(w.runner.lines.size(), 2u);
        if (!kind.unprivileged) {
            EXPECT_EQ(w.Events({"msg"}), message);
        }
    }
}

}  // namespace
