// The handheld's Memory Stick as a destination, with the mount table
// scripted over real folders: found, chosen, followed by the output type,
// given up when it goes; and the room a batch needs on it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "EngineTestKit.h"
#include "Unprivileged.h"
#include "device/DeviceLogic.h"

namespace fs = std::filesystem;
using engine_test::EngineFixture;

namespace {

// Folders that stand for mounted volumes: a stick with a "PSP" folder, a
// second one, and a card without it.
class DeviceTest : public EngineFixture {
  protected:
    void SetUp() override {
        fs::create_directories(stick + "PSP/GAME");
        fs::create_directories(second + "PSP");
        fs::create_directories(card + "DCIM");
        fs::create_directories(outDir);
        device = std::make_unique<TDeviceLogic>(*proc);
    }
    void Plug() { volumes.volumes = {{"/", "ext4"}, {stick, "vfat"}}; }
    void Unplug() { volumes.volumes = {{"/", "ext4"}}; }
    void ChooseType(int type) {
        forms.FrmMainForm.cbbOutputFiletype.SetItemIndex(type);
        proc->ApplyProfile();
        device->OutputTypeChanged();
    }
    const TMainFormModel& Main() const { return forms.FrmMainForm; }
    std::string Folder() const { return Main().edtOutputFolder.Text(); }

    std::string stick = folder.path + "stick/";
    std::string second = folder.path + "second/";
    std::string card = folder.path + "card/";
    std::unique_ptr<TDeviceLogic> device;
};

TEST_F(DeviceTest, TheStickIsAFatVolumeWithAPspFolderAtItsRoot) {
    const struct {
        const char* name;
        std::vector<TVolume> table;
        std::string found;  // empty: none
    } cases[] = {
        {"nothing mounted but the system", {{"/", "ext4"}}, ""},
        {"the stick", {{"/", "ext4"}, {stick, "vfat"}}, stick},
        {"through FUSE, its root without a slash",
         {{stick.substr(0, stick.size() - 1), "fuse.fusefat"}},
         stick},
        {"a card without the folder", {{card, "vfat"}}, ""},
        {"a PSP folder on a volume that is no FAT", {{stick, "ext4"}}, ""},
        {"two sticks: the first", {{card, "vfat"}, {second, "exfat"}, {stick, "vfat"}}, second},
        {"hidden by a later mount on its folder", {{stick, "vfat"}, {stick, "tmpfs"}}, ""},
        {"a later mount on another folder hides nothing",
         {{stick, "vfat"}, {card, "tmpfs"}},
         stick},
    };
    for (const auto& c : cases) {
        const std::optional<TVolume> handheld = FindHandheld(c.table);
        EXPECT_EQ(handheld ? handheld->RootPath : std::string(), c.found) << c.name;
        volumes.volumes = c.table;
        device->Refresh();
        EXPECT_EQ(Main().DeviceFound.Checked(), !c.found.empty()) << c.name;
        EXPECT_EQ(Main().DeviceRoot.Text(), c.found) << c.name;
        EXPECT_FALSE(Main().DeviceChosen.Checked()) << c.name;
    }
}

// One click: VIDEO for video, MUSIC for sound, made when missing; the
// folder follows the output type; a second click, or the stick going
// away, brings back the folder shown before.
TEST_F(DeviceTest, ChosenTheOutputFolderFollowsTheTypeAndComesBackWhenTheStickGoes) {
    Plug();
    device->Refresh();
    ASSERT_TRUE(Main().DeviceFound.Checked());
    ChooseType(4);
    device->btnSendToPSPClick();
    EXPECT_EQ(Folder(), stick + "VIDEO");
    EXPECT_TRUE(fs::is_directory(stick + "VIDEO"));
    EXPECT_TRUE(Main().DeviceChosen.Checked());

    ChooseType(3);
    EXPECT_EQ(Folder(), stick + "MUSIC");
    EXPECT_TRUE(fs::is_directory(stick + "MUSIC"));
    ChooseType(1);
    EXPECT_EQ(Folder(), stick + "MUSIC");
    ChooseType(0);
    EXPECT_EQ(Folder(), stick + "VIDEO");

    // A second click goes back.
    device->btnSendToPSPClick();
    EXPECT_EQ(Folder(), outDir);
    EXPECT_FALSE(Main().DeviceChosen.Checked());
    EXPECT_TRUE(Main().DeviceFound.Checked());

    // Chosen again, then unplugged: never an empty mount folder.
    ChooseType(2);
    device->btnSendToPSPClick();
    EXPECT_EQ(Folder(), stick + "MUSIC");
    Unplug();
    device->Refresh();
    EXPECT_EQ(Folder(), outDir);
    EXPECT_FALSE(Main().DeviceFound.Checked());
    EXPECT_FALSE(Main().DeviceChosen.Checked());
    EXPECT_EQ(Main().DeviceRoot.Text(), "");
    EXPECT_TRUE(journal.empty()) << journal.front();
}

// A folder the user chose afterwards is the user's: the type no longer
// moves it, and the stick's going leaves it alone.
TEST_F(DeviceTest, AFolderChosenAfterTheStickIsLeftAlone) {
    Plug();
    device->Refresh();
    device->btnSendToPSPClick();
    ASSERT_EQ(Folder(), stick + "VIDEO");
    forms.FrmMainForm.edtOutputFolder.SetText(card);
    device->Refresh();
    EXPECT_FALSE(Main().DeviceChosen.Checked());
    ChooseType(3);
    EXPECT_EQ(Folder(), card);
    Unplug();
    device->Refresh();
    EXPECT_EQ(Folder(), card);
    // A click on a stick that went since the last look changes nothing.
    device->btnSendToPSPClick();
    EXPECT_EQ(Folder(), card);
    EXPECT_FALSE(Main().DeviceFound.Checked());
}

// While a batch runs it reads the output folder for every file: neither a
// look at the table nor a click changes it.
TEST_F(DeviceTest, NothingChangesWhileABatchRuns) {
    Plug();
    device->Refresh();
    device->btnSendToPSPClick();
    AddRow("/clips/a.avi");
    std::vector<std::string> seen;
    pump.OnPass = [&](int) {
        Unplug();
        device->Refresh();
        device->btnSendToPSPClick();
        seen.push_back(Folder());
    };
    proc->ConvertFiles(Rows());
    pump.OnPass = nullptr;
    ASSERT_FALSE(seen.empty());
    for (const std::string& shown : seen) EXPECT_EQ(shown, stick + "VIDEO");
    EXPECT_NE(runner.lines.at(0).find(stick + "VIDEO/a.mp4"), std::string::npos);
    device->Refresh();
    EXPECT_EQ(Folder(), outDir);
}

TEST_F(DeviceTest, AStickThatCannotBeWrittenIsRefusedWithTheChoosersMessage) {
    fs::permissions(folder.path, fs::perms(0755));
    fs::permissions(stick, fs::perms(0555));
    Plug();
    device->Refresh();
    {
        TUnprivileged nobody;
        ASSERT_TRUE(TUnprivileged::Effective());
        device->btnSendToPSPClick();
    }
    EXPECT_EQ(Folder(), outDir);
    EXPECT_FALSE(Main().DeviceChosen.Checked());
    EXPECT_EQ(journal, (engine_test::Journal{"msg 1 This is a read-only path."}));
    fs::permissions(stick, fs::perms(0755));
}

// Bitrates times converted length, video and sound, for the checked rows
// only, each with the room a file takes beside its streams.
TEST(DeviceEstimate, IsBitratesTimesTheConvertedLengths) {
    constexpr int64_t kFile = TDeviceLogic::kBytesPerFile;
    // Bytes for kbit/s over seconds, with the margin.
    constexpr auto streams = [](int64_t kbits, int64_t seconds) {
        return kbits * 125 * seconds * (100 + TDeviceLogic::kMarginPercent) / 100;
    };
    const struct {
        const char* name;
        int type;
        std::function<void(engine_test::TEngineWorld&)> rows;
        int64_t bytes;
    } cases[] = {
        {"two minutes at normal quality, MPEG-4: (768 + 128) kbit/s", 0,
         [](auto& w) { w.AddRow("/c/a.avi"); }, streams(896, 120) + kFile},
        {"the same as H.264", 4, [](auto& w) { w.AddRow("/c/a.avi"); }, streams(896, 120) + kFile},
        {"sound only: 128 kbit/s", 3, [](auto& w) { w.AddRow("/c/a.avi"); },
         streams(128, 120) + kFile},
        {"trimmed, and an unchecked row", 0,
         [](auto& w) {
             w.AddRow("/c/a.avi", "00:01:00", "00:01:30");
             w.AddRow("/c/b.avi", "00:00:00", "01:00:00", "False");
         },
         streams(896, 30) + kFile},
        {"a file listed twice converts the last row's range twice", 0,
         [](auto& w) {
             w.AddRow("/c/a.avi", "00:00:00", "00:10:00");
             w.AddRow("/c/a.avi", "00:00:00", "00:00:10");
         },
         2 * (streams(896, 10) + kFile)},
        {"an end before its start takes nothing but the file", 0,
         [](auto& w) { w.AddRow("/c/a.avi", "00:02:00", "00:01:00"); }, kFile},
        {"no bitrate selected: the command line's 512 and 64", 0,
         [](auto& w) {
             w.forms.frmOption.cbbVideoBitrate.SetItemIndex(-1);
             w.forms.frmOption.cbbAudioBitrate.SetItemIndex(-1);
             w.AddRow("/c/a.avi");
         },
         streams(576, 120) + kFile},
        {"an empty list", 0, [](auto&) {}, 0},
    };
    for (const auto& c : cases) {
        engine_test::TEngineWorld w;
        w.forms.FrmMainForm.cbbOutputFiletype.SetItemIndex(c.type);
        w.proc->ApplyProfile();
        c.rows(w);
        TDeviceLogic logic(*w.proc);
        EXPECT_EQ(logic.EstimatedBytes(), c.bytes) << c.name;
    }
}

// Asked only for a batch onto the stick that will not fit; "No" starts
// nothing.
TEST_F(DeviceTest, ABatchThatWillNotFitOnTheStickIsAskedAbout) {
    AddRow("/c/a.avi");  // 14 177 536 bytes with the margin and the file's room
    const int64_t needed = device->EstimatedBytes();
    const std::string question =
        "ask The converted files will need about 13.52 MB, but only 9.53 MB is free on the "
        "PSP.\nConvert anyway?";
    const struct {
        const char* name;
        bool onStick;
        int64_t free;
        bool answer;
        bool asked, confirmed;
    } cases[] = {
        {"it will not fit: No", true, 10'000'000, false, true, false},
        {"it will not fit: Yes", true, 10'000'000, true, true, true},
        {"it just fits", true, needed, false, false, true},
        {"free space unknown", true, -1, false, false, true},
        {"another folder", false, 10'000'000, false, false, true},
    };
    for (const auto& c : cases) {
        journal.clear();
        Plug();
        volumes.freeBytes = c.free;
        messages.YesNoAnswer = c.answer;
        forms.FrmMainForm.edtOutputFolder.SetText(c.onStick ? stick + "VIDEO" : outDir);
        EXPECT_EQ(device->RoomConfirmed(), c.confirmed) << c.name;
        EXPECT_EQ(journal, c.asked ? engine_test::Journal{question} : engine_test::Journal{})
            << c.name;
    }
    // The free space asked is the stick's.
    EXPECT_EQ(volumes.freeAsked.front(), stick);
}

}  // namespace
