// The names a FAT volume accepts, and which volume holds a folder; the
// output name on a FAT volume, with the mount table scripted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineTestKit.h"
#include "device/FileSystemNames.h"

namespace fs = std::filesystem;
using engine_test::EngineFixture;

namespace {

TEST(FatNames, TheFatFamilyIsKnownByItsTypeNames) {
    const struct {
        const char* type;
        bool fat;
    } cases[] = {
        {"vfat", true},          {"msdos", true},       {"exfat", true},
        {"fuse.fusefat", true},  {"fuse.exfat", true},  {"fuseblk", true},
        {"fuseblk.exfat", true}, {"ext4", false},       {"tmpfs", false},
        {"btrfs", false},        {"fuse.sshfs", false}, {"nfs4", false},
        {"fusectl", false},      {"fuse", false},       {"", false},
        {"VFAT", false},  // the table writes types in small letters
    };
    for (const auto& c : cases) EXPECT_EQ(IsFatFamily(c.type), c.fat) << c.type;
}

TEST(FatNames, EachRefusedCharacterBecomesAnUnderscore) {
    const struct {
        std::string name, fat, ascii;
    } cases[] = {
        {"clip", "clip", "clip"},
        {"Q&A: why?", "Q&A_ why_", "Q&A_ why_"},
        {"a*b\"c<d>e|f\\g", "a_b_c_d_e_f_g", "a_b_c_d_e_f_g"},
        {"tab\there\nline\x7f", "tab_here_line_", "tab_here_line_"},
        // What FAT takes stays: blanks, dots, brackets, quotes, and the
        // characters beyond ASCII (kernel FAT keeps them as they are).
        {"Anna's party [2] (final), 3+4=7 #1 ~%.v2", "Anna's party [2] (final), 3+4=7 #1 ~%.v2",
         "Anna's party [2] (final), 3+4=7 #1 ~%.v2"},
        {"K\xc3\xb6ln: Dom", "K\xc3\xb6ln_ Dom", "K_ln_ Dom"},
        {"\xe6\x97\xa5\xe6\x9c\xac?", "\xe6\x97\xa5\xe6\x9c\xac_", "___"},
        // Bytes that are no UTF-8 are one character each.
        {"a\xff\x80z", "a\xff\x80z", "a__z"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FatSafeName(c.name), c.fat) << c.name;
        EXPECT_EQ(PlainAsciiName(FatSafeName(c.name)), c.ascii) << c.name;
    }
}

TEST(FatNames, TheVolumeOfAFolderIsTheDeepestMountThatHoldsIt) {
    const std::vector<TVolume> table = {
        {"/", "ext4"},
        {"/media/anna/STICK/", "vfat"},
        {"/media/anna/STICK2/", "exfat"},
        {"/home/", "btrfs"},
        {"/media/anna/STICK/", "fuse.fusefat"},  // mounted again on top
    };
    const struct {
        const char* path;
        const char* type;  // nullptr: no volume
    } cases[] = {
        {"/media/anna/STICK/VIDEO/", "fuse.fusefat"},
        {"/media/anna/STICK", "fuse.fusefat"},
        {"/media/anna/STICK2/MUSIC", "exfat"},
        {"/media/anna/STICKS/", "ext4"},  // a longer name is no folder inside
        {"/home/anna/orvanel", "btrfs"},
        {"/tmp/x", "ext4"},
        {"relative/path", nullptr},
    };
    for (const auto& c : cases) {
        const TVolume* volume = VolumeOf(table, c.path);
        if (!c.type) {
            EXPECT_EQ(volume, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(volume, nullptr) << c.path;
        EXPECT_EQ(volume->FileSystemType, c.type) << c.path;
    }
    EXPECT_EQ(VolumeOf({}, "/x"), nullptr);
}

// The output name as BuildParameters makes it, on a folder the table says
// is FAT or not. The folder itself takes any name, so only the table's
// word changes the name here.
class FatOutputName : public EngineFixture {
  protected:
    void SetUp() override { fs::create_directories(outDir); }
    std::string OutputOf(const std::string& source) {
        AddRow(source);
        const std::string line = proc->BuildParameters(source);
        const size_t open = line.rfind(" \"");
        return line.substr(open + 2 + outDir.size() + 1,
                           line.size() - open - 3 - outDir.size() - 1);
    }
};

TEST_F(FatOutputName, OnAFatVolumeTheRefusedCharactersBecomeUnderscores) {
    const struct {
        const char* type;
        const char* source;
        const char* output;
    } cases[] = {
        {"vfat", "/clips/Q&A: why?.avi", "Q&A_ why_.mp4"},
        {"fuse.fusefat", "/clips/a<b>|c*\"d\".avi", "a_b__c__d_.mp4"},
        {"ext4", "/clips/Q&A: why?.avi", "Q&A: why?.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        volumes.volumes = {{"/", "ext4"}, {outDir + "/", c.type}};
        Rows().Clear();
        EXPECT_EQ(OutputOf(c.source), c.output);
        EXPECT_EQ(lib->ConvertParam.OutputBaseName,
                  std::string(c.output).substr(0, std::string(c.output).size() - 4));
    }
}

// The replaced name is the one made free: an earlier output of the same
// name, or a file that already has it, gives the next number.
TEST_F(FatOutputName, TheReplacedNameStaysFree) {
    volumes.volumes = {{outDir, "vfat"}};
    std::ofstream(outDir + "/a_b.mp4") << "earlier";
    std::ofstream(outDir + "/a_b_1.THM") << "earlier";
    EXPECT_EQ(OutputOf("/clips/a:b.avi"), "a_b_2.mp4");
    // A link to the volume's folder is the same folder.
    const std::string link = folder.path + "link";
    fs::create_directory_symlink(outDir, link);
    forms.FrmMainForm.edtOutputFolder.SetText(link);
    AddRow("/clips/c?d.avi");
    EXPECT_NE(proc->BuildParameters("/clips/c?d.avi").find(link + "/c_d.mp4\""), std::string::npos);
}

}  // namespace
