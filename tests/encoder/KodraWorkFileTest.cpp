// kodra's working files: which names are working files, and that only
// files nobody holds locked are cleared, whatever process id their name
// carries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "KodraWorkFile.h"

namespace fs = std::filesystem;

namespace {

TEST(KodraWorkFile, NamesOfWorkingFiles) {
    struct Case {
        const char* name;
        bool working;
    };
    const Case cases[] = {
        {".kodra-1234-0.mp4", true},
        {".kodra-1-99.m4a", true},
        {".kodra-1234-0", true},
        {".kodra-1234-0.", true},
        {".kodra-1-0.abcdefghijklmno", true},
        {".kodra-1-0.abcdefghijklmnop", false},  // longer than any working file's
        {".kodra-1234-0.mp4.part", false},
        {".kodra--0.mp4", false},
        {".kodra-1234-.mp4", false},
        {".kodra-12a4-0.mp4", false},
        {".kodra-1234-0x.mp4", false},
        {"kodra-1234-0.mp4", false},
        {".kodra-1234", false},
        {"clip.mp4", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWorkFileName(c.name), c.working) << c.name;
}

class KodraWorkFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kodra-work-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (int fd : held_) close(fd);
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    void Touch(const std::string& name) { std::ofstream(Path(name)) << "partial"; }

    // Holds the file locked as a running kodra does, until the test ends.
    void HoldLocked(const std::string& name) {
        int fd = open(Path(name).c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        held_.push_back(fd);
    }

    // Whether someone else holds the file locked.
    bool LockedElsewhere(const std::string& path) const {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return locked;
    }

    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }

    std::string dir_;
    std::vector<int> held_;
};

TEST_F(KodraWorkFolder, OnlyFilesNobodyHoldsAreCleared) {
    Touch(".kodra-123-0.mp4");  // a killed run's
    Touch(".kodra-5-0");
    // The id of a live process (this one) proves nothing: unlocked, it goes.
    Touch(".kodra-" + std::to_string(getpid()) + "-1.mp4");
    Touch(".kodra-77-2.mp4");  // a running kodra's
    HoldLocked(".kodra-77-2.mp4");
    Touch("clip.mp4");
    Touch(".kodra-x-1.mp4");
    // Named like working files, but no files of kodra's.
    Touch("target.mp4");
    fs::create_symlink(Path("target.mp4"), Path(".kodra-9-9.mp4"));
    fs::create_directory(Path(".kodra-8-8.mp4"));

    EXPECT_EQ(RemoveLeftOverWorkFiles(dir_), 3);
    EXPECT_EQ(Listing(), (std::set<std::string>{".kodra-77-2.mp4", "clip.mp4", ".kodra-x-1.mp4",
                                                "target.mp4", ".kodra-9-9.mp4", ".kodra-8-8.mp4"}));
}

TEST_F(KodraWorkFolder, AWorkingFileIsHeldUntilItsOwnerEnds) {
    Touch(".kodra-123-0.mp4");
    std::string path;
    {
        TWorkFile work;
        ASSERT_EQ(work.Create(dir_, ".mp4"), "");
        path = work.Path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir_));
        EXPECT_TRUE(IsWorkFileName(fs::path(path).filename().string())) << path;
        EXPECT_FALSE(fs::exists(Path(".kodra-123-0.mp4"))) << "making one clears left-overs";
        EXPECT_TRUE(LockedElsewhere(path));
        EXPECT_EQ(RemoveLeftOverWorkFiles(dir_), 0);
        EXPECT_TRUE(fs::exists(path));
    }
    // Its owner ended without removing it, as a killed kodra does.
    EXPECT_FALSE(LockedElsewhere(path));
    EXPECT_EQ(RemoveLeftOverWorkFiles(dir_), 1);
    EXPECT_TRUE(Listing().empty());
}

}  // namespace
