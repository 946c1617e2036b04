// Where log.txt and Config/ live: in a writable program folder as ever, in
// the user's own folder when the program folder is an installed, read-only
// one; the encoder is still taken from the program folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "FileText.h"
#include "Forms.h"
#include "FuncObjects.h"
#include "PortDoubles.h"
#include "Ports.h"
#include "Unit_CommonLib.h"
#include "Unprivileged.h"
#include "config/OptionLogic.h"
#include "config/UnitCustomProc.h"

namespace {

namespace fs = std::filesystem;

// Keeps the permission bits and the setuid, setgid and sticky bits through the 07777 mask. It
// returns 0 when stat fails, so a folder that was never made fails the 0700 checks instead of
// passing them.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Only an unwritable program folder moves the data. A trailing slash on the setting is not doubled
// ("/cfg/" gives "/cfg/orvanel/"). A null, empty or relative setting falls back to home plus
// ".config/". No home at all gives "/.config/orvanel/".
TEST(DataFolderRule, ChoosesTheProgramFolderOrTheUsersConfigFolder) {
    const struct {
        bool writable;
        const char* configHome;
        const char* home;
        std::string folder;
    } cases[] = {
        {true, "/cfg", "/home/ann", "/opt/app/"},
        {false, "/cfg", "/home/ann", "/cfg/orvanel/"},
        {false, "/cfg/", "/home/ann", "/cfg/orvanel/"},
        {false, nullptr, "/home/ann", "/home/ann/.config/orvanel/"},
        {false, "", "/home/ann/", "/home/ann/.config/orvanel/"},
        // A relative setting is no setting.
        {false, "cfg", "/home/ann", "/home/ann/.config/orvanel/"},
        {false, nullptr, nullptr, "/.config/orvanel/"},
        {false, nullptr, "/", "/.config/orvanel/"},
    };
    for (const auto& c : cases) {
        // Labels each case by its two settings, printing "(unset)" for a null pointer, since a
        // std::string cannot be built from nullptr.
        SCOPED_TRACE(std::string(c.configHome ? c.configHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(ChooseDataFolder("/opt/app/", c.writable, c.configHome, c.home), c.folder);
    }
}

// An installed program folder (root/lib/orvanel/, no Config/ in it, not
// writable for the user) and a home of the user's own; the test acts as
// that user ("nobody" when it runs as root).
class InstalledProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so the std::string's own buffer ends up
        // holding the created folder's path.
        std::string pattern = (fs::temp_directory_path() / "orv-data-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern + "/";
        program_ = root_ + "lib/orvanel/";
        configHome_ = root_ + "home/cfg";
        fs::create_directories(program_);
        fs::create_directories(root_ + "home");
        std::ofstream(program_ + "kodra") << "#!/bin/true\n";
        // root and lib stay traversable for the other user. The program folder at 0555 can be read
        // and entered but not written, which is what makes it count as installed.
        fs::permissions(root_, fs::perms(0755));
        fs::permissions(root_ + "lib", fs::perms(0755));
        fs::permissions(program_, fs::perms(0555));
        if (::geteuid() == 0) {
            // As root, the home is handed to uid and gid 65534, so the user the test becomes can
            // make its config folder there.
            ASSERT_EQ(::chown((root_ + "home").c_str(), 65534, 65534), 0);
        }
        // The old value is copied into an optional before setenv, because later environment
        // changes may invalidate the pointer getenv returned.
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        if (saved) savedConfigHome_ = saved;
        ::setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
        InitFuncObjects();
    }
    void TearDown() override {
        // The user identity is dropped first, ahead of restoring the environment and removing
        // files.
        unprivileged_.reset();
        TAppFunc::SetAppPath("");
        if (savedConfigHome_)
            ::setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        // The program folder is made writable again so remove_all can delete kodra inside it. The
        // error_code overloads keep TearDown from throwing.
        fs::permissions(program_, fs::perms(0755), ec);
        fs::remove_all(root_, ec);
    }
    // From here on the test is the user who cannot write the program folder.
    bool BecomeUser() {
        unprivileged_.emplace();
        // Tells whether the identity switch made by the emplace actually took effect.
        return TUnprivileged::Effective();
    }
    std::string UserFolder() const { return configHome_ + "/orvanel/"; }

    std::string root_, program_, configHome_;
    std::optional<std::string> savedConfigHome_;
    std::optional<TUnprivileged> unprivileged_;
};

TEST_F(InstalledProgram, LogGoesToTheUsersFolderWhichIsMadeOnTheFirstEntry) {
    ASSERT_TRUE(BecomeUser());
    TAppFunc::SetAppPath(program_);
    EXPECT_EQ(AppFunc->GetDataPath(), UserFolder());
    // Asking for the data path alone must not create anything on disk.
    EXPECT_FALSE(fs::exists(configHome_)) << "nothing is made before it is needed";

    AppFunc->WriteLog("first");
    AppFunc->WriteLog("second");
    const std::string text = ReadAll(UserFolder() + "log.txt");
    // rfind with position 0 checks that the text starts with the prefix. Each entry is a prefix,
    // then '|', the message and CRLF.
    EXPECT_EQ(text.rfind("Castemir Soft ", 0), 0u) << text;
    EXPECT_NE(text.find("|first\r\nCastemir Soft "), std::string::npos) << text;
    // "|second\r\n" is exactly 9 characters, so this checks that the last entry closes the file.
    EXPECT_EQ(text.substr(text.size() - 9), "|second\r\n");
    // Only the user may look into a folder made for the user's data.
    EXPECT_EQ(ModeOf(configHome_), 0700u);
    EXPECT_EQ(ModeOf(UserFolder()), 0700u);
    EXPECT_FALSE(fs::exists(program_ + "log.txt"));
}

TEST_F(InstalledProgram, ProfilesAreKeptInTheUsersFolderAndTheEncoderInTheProgramFolder) {
    ASSERT_TRUE(BecomeUser());
    TAppFunc::SetAppPath(program_);
    TRecordingMessages messages;
    // The single scripted input answer becomes the profile "Travel", which is listed ahead of
    // "Home".
    messages.InputAnswers = {"Travel"};
    // Any ShowError call, such as one for a Config/ folder that could not be written, fails the
    // test.
    messages.OnCall = [](const TRecordingMessages::Call& call) {
        if (call.Method == "ShowError") ADD_FAILURE() << call.Text;
    };
    TPorts ports;
    ports.Messages = &messages;
    TForms forms;
    TCommonLib lib(program_, ports);
    TCustomProc proc(lib, forms);
    TOptionLogic logic(proc);
    proc.FillAllLists();
    proc.ApplyProfile();
    EXPECT_EQ(lib.AppPath, program_);
    EXPECT_EQ(lib.DataPath, UserFolder());

    // A fresh user has no Config/ yet: nothing is listed, nothing fails.
    logic.FormShow();
    EXPECT_TRUE(forms.frmOption.cbbCustomProfile.Items().empty());

    logic.btnAddClick();
    forms.frmOption.cbbCustomProfile.UserTyped("Home");
    logic.btnSaveClick();
    EXPECT_EQ(ReadAll(UserFolder() + "Config/UserProfileCount.ini"), "\r\n[count]\r\ncount=1\r\n");
    const std::string profiles = ReadAll(UserFolder() + "Config/UserProfileInfo.ini");
    EXPECT_NE(profiles.find("[Travel]"), std::string::npos) << profiles;
    EXPECT_NE(profiles.find("[Home]"), std::string::npos) << profiles;
    EXPECT_EQ(ModeOf(UserFolder() + "Config"), 0700u);
    EXPECT_EQ(forms.frmOption.cbbCustomProfile.Items(),
              (std::vector<std::string>{"Travel", "Home"}));
    EXPECT_FALSE(fs::exists(program_ + "Config"));

    forms.FrmMainForm.edtOutputFolder.SetText(root_ + "home/out");
    // Even with the data moved, the command line starts with the program folder's kodra followed
    // by a space.
    EXPECT_EQ(proc.BuildParameters("/clips/a.avi").rfind(program_ + "kodra ", 0), 0u);
}

TEST_F(InstalledProgram, AWritableProgramFolderKeepsTheDataAsBefore) {
    // Writable and already holding Config/, and the test never becomes the user, so the data stays
    // put.
    fs::permissions(program_, fs::perms(0755));
    fs::create_directory(program_ + "Config");
    TAppFunc::SetAppPath(program_);
    EXPECT_EQ(AppFunc->GetDataPath(), program_);
    AppFunc->WriteLog("here");
    EXPECT_TRUE(fs::exists(program_ + "log.txt"));
    TPorts ports;
    TCommonLib lib(program_, ports);
    EXPECT_EQ(lib.DataPath, program_);
    EXPECT_FALSE(fs::exists(configHome_));
}

TEST_F(InstalledProgram, AUserFolderThatCannotBeMadeLosesTheEntryWithOneLine) {
    ASSERT_TRUE(BecomeUser());
    TAppFunc::SetAppPath(program_);
    // A file where the folder should be.
    std::ofstream(configHome_) << "x";
    ::testing::internal::CaptureStderr();
    AppFunc->WriteLog("lost");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The failure costs exactly one stderr line, and that line names the log path.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(UserFolder() + "log.txt"), std::string::npos) << err;
}

}  // namespace
