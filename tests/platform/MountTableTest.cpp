// The mount table as the kernel writes it, and a real FAT volume mounted
// through FUSE in the test's own mount namespace: found as the handheld's
// stick, with its free space, refusing the names FAT refuses.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

#include "FatVolume.h"
#include "MediaFixtures.h"
#include "MountTable.h"
#include "device/DeviceLogic.h"
#include "device/FileSystemNames.h"

namespace fs = std::filesystem;

namespace {

TEST(MountTable, ReadsEachLineOfTheKernelsTable) {
    const std::string table =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        // Optional fields before the separator, a blank and a backslash in
        // the folder's name.
        "90 28 8:17 / /media/anna/PSP\\040STICK rw,nosuid shared:47 master:1 - vfat /dev/sdb1 "
        "rw,fmask=0022,utf8\n"
        "91 28 0:43 / /tmp/a\\134b\\011c rw - fuse.fusefat fusefat rw,user_id=0\n"
        // Not of the table's shape: no separator, too few fields, a
        // relative folder.
        "92 28 0:44 / /mnt/x rw ext4 /dev/x rw\n"
        "93 28\n"
        "94 28 0:45 / relative rw - tmpfs tmpfs rw\n"
        "\n"
        "95 28 0:46 / /mnt/last rw - tmpfs tmpfs rw";
    const std::vector<TVolume> volumes = ParseMountInfo(table);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/proc/", "proc"},
        {"/", "ext4"},
        {"/media/anna/PSP STICK/", "vfat"},
        {"/tmp/a\\b\tc/", "fuse.fusefat"},
        {"/mnt/last/", "tmpfs"},
    };
    ASSERT_EQ(volumes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(volumes[i].RootPath, expected[i].first) << i;
        EXPECT_EQ(volumes[i].FileSystemType, expected[i].second) << i;
    }
}

TEST(MountTable, AMissingTableListsNothing) {
    TMountTable table("/proc/self/no-such-table");
    EXPECT_TRUE(table.MountedVolumes().empty());
    EXPECT_EQ(table.FreeBytes("/no/such/folder"), -1);
}

class RealFatVolume : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = TFatVolume::FuseUnavailable();
        if (!why.empty()) GTEST_SKIP() << "SKIPPED: no FUSE volume can be mounted here: " << why;
        volume_ = std::make_unique<TFatVolume>(tmp_.path);
        ASSERT_TRUE(volume_->Mounted()) << volume_->Error;
    }
    TempFolder tmp_{"orv-fat-"};
    std::unique_ptr<TFatVolume> volume_;
};

TEST_F(RealFatVolume, IsFoundAsTheStickOnceItHoldsAPspFolder) {
    TMountTable table;
    const std::vector<TVolume> before = table.MountedVolumes();
    const TVolume* volume = VolumeOf(before, volume_->Root);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->RootPath, volume_->Root);
    EXPECT_EQ(volume->FileSystemType, "fuse.fusefat");
    EXPECT_FALSE(FindHandheld(before));

    ASSERT_TRUE(fs::create_directory(volume_->Root + "PSP"));
    const std::optional<TVolume> stick = FindHandheld(table.MountedVolumes());
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->RootPath, volume_->Root);

    // Free space as the volume counts it: a little less than its 64 MB.
    const int64_t free = table.FreeBytes(volume_->Root);
    EXPECT_GT(free, 60 * 1024 * 1024);
    EXPECT_LE(free, 64 * 1024 * 1024);
    std::ofstream(volume_->Root + "PSP/fill.bin", std::ios::binary)
        << std::string(4 * 1024 * 1024, 'x');
    EXPECT_LE(table.FreeBytes(volume_->Root + "PSP"), free - 4 * 1024 * 1024);
}

// What the FUSE driver refuses, as a stick on the handheld's FAT does, and
// the names an output gets there.
TEST_F(RealFatVolume, RefusesTheCharactersFatRefusesAndTheOutputNameAvoidsThem) {
    const std::string& root = volume_->Root;
    EXPECT_TRUE(FolderAcceptsName(root, "Anna's party [2], 3+4.mp4"));
    for (const char* refused : {"a:b.mp4", "a?b.mp4", "a*b.mp4", "a|b.mp4", "a\\b.mp4"})
        EXPECT_FALSE(FolderAcceptsName(root, refused)) << refused;
    // Nothing is left behind by the probes.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 0);

    TMountTable table;
    EXPECT_EQ(OutputBaseNameFor(table, root, "Q&A: why?", ".mp4"), "Q&A_ why_");
    // This driver also refuses what is not ASCII, which kernel FAT takes:
    // the folder's own answer decides that.
    EXPECT_FALSE(FolderAcceptsName(root, "K\xc3\xb6ln.mp4"));
    EXPECT_EQ(OutputBaseNameFor(table, root, "K\xc3\xb6ln: Dom", ".mp4"), "K_ln_ Dom");
    for (const std::string name : {"Q&A_ why_.mp4", "K_ln_ Dom.mp4"})
        EXPECT_TRUE(FolderAcceptsName(root, name)) << name;
}

}  // namespace
