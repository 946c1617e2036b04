// The output folder chooser, with the folder browser scripted, over real
// folders in a temporary place.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "PortDoubles.h"
#include "Ports.h"
#include "Unit_CommonLib.h"
#include "Unprivileged.h"
#include "sources/OutputFolder.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the file dialogs. Each folder pick records the title it was asked for and returns
// the scripted choice, and any open-files call fails the test.
class ScriptedBrowser : public IFileDialogs {
  public:
    std::vector<std::string> OpenFiles(const std::string&,
                                       const std::vector<TFileFilter>&) override {
        ADD_FAILURE() << "unexpected open dialog";
        return {};
    }
    std::optional<std::string> ChooseFolder(const std::string& title) override {
        titles.push_back(title);
        return choice;
    }
    // nullopt plays a cancelled browser.
    std::optional<std::string> choice;
    std::vector<std::string> titles;
};

class OutputFolder : public ::testing::Test {
  protected:
    OutputFolder() {
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer. A
        // null result aborts the fixture by throwing.
        std::string pattern = (fs::temp_directory_path() / "orv-folders-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        root = pattern;
        // Reachable for the unprivileged user of the read-only cases.
        fs::permissions(root, fs::perms(0755));
        // Default current folder for tests that set none of their own. Nothing creates it here.
        current = root + "/orvanel";
        ports.Dialogs = &browser;
        ports.Messages = &messages;
    }
    // Folders that tests made read-only get owner rights back first, or remove_all could not
    // delete inside them. Errors go to ec and are ignored.
    ~OutputFolder() override {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(root, ec))
            if (entry.is_directory())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // Scripts the browser's answer and returns what SelectOutputFolder gives back for the current
    // text.
    std::string Choose(const std::optional<std::string>& choice) {
        browser.choice = choice;
        return lib.SelectOutputFolder(current);
    }

    std::string root;
    std::string current;
    ScriptedBrowser browser;
    TRecordingMessages messages;
    TPorts ports;
    // Declared after the doubles and ports, so those members already exist when it is built. The
    // ports' pointers are set later, in the constructor body.
    TCommonLib lib{"/nonexistent/", ports};
};

TEST_F(OutputFolder, CancelKeepsTheTextAndMakesItsFolderExist) {
    current = root + "/first/start/orvanel";

    // A cancelled browser returns the current text unchanged. Its folder, three levels deep, is
    // then created without any message box.
    EXPECT_EQ(Choose(std::nullopt), current);

    EXPECT_TRUE(fs::is_directory(current));
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_EQ(browser.titles, std::vector<std::string>{"Please select output folder:"});
}

TEST_F(OutputFolder, WritableChoiceIsTakenAndLeavesNoProbeBehind) {
    fs::create_directories(root + "/plain");
    fs::create_directories(root + "/slash");
    // A "test" folder of the user's own is neither needed nor touched.
    fs::create_directories(root + "/owned/test");
    std::ofstream(root + "/owned/test/keep.txt") << "mine";

    const struct {
        std::string chosen;
        bool probeExisted;
    } cases[] = {{root + "/plain", false}, {root + "/slash/", false}, {root + "/owned", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(Choose(c.chosen), c.chosen);
        EXPECT_EQ(fs::exists(OutputProbeFolder(c.chosen)), c.probeExisted);
    }
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_TRUE(fs::exists(root + "/owned/test/keep.txt"));
}

TEST_F(OutputFolder, RefusedChoiceWarnsAndKeepsThePreviousFolder) {
    const std::string invalid = "1 The path is invalid.";
    const std::string readOnly = "1 This is a read-only path.";
    fs::create_directories(root + "/blocked");
    std::ofstream(root + "/blocked/test") << "a file, not a folder";
    std::ofstream(root + "/file.txt") << "x";
    fs::create_directories(root + "/locked");
    fs::create_directories(root + "/lockedtest/test");
    // 0555 removes write rights, but these only bind a user without root rights, hence the
    // unprivileged cases.
    fs::permissions(root + "/locked", fs::perms(0555));
    fs::permissions(root + "/lockedtest", fs::perms(0555));

    const struct {
        std::string chosen;
        std::string message;
        bool needsUnprivileged;
    } cases[] = {
        {root + "/vanished", invalid, false}, {"", invalid, false},
        {root + "/file.txt", invalid, false}, {root + "/blocked", readOnly, false},
        {root + "/locked", readOnly, true},   {root + "/lockedtest", readOnly, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        messages.Calls.clear();
        // The optional lives for one loop pass, so the drop of rights covers only the locked case
        // it was made for. If Effective() returns false, the rest of the test is skipped.
        std::optional<TUnprivileged> unprivileged;
        if (c.needsUnprivileged) {
            unprivileged.emplace();
            if (!TUnprivileged::Effective())
                GTEST_SKIP() << "cannot drop root's rights, so no folder is read-only";
        }
        EXPECT_EQ(Choose(c.chosen), current);
        EXPECT_EQ(messages.Boxes(), std::vector<std::string>{c.message});
    }
    // After all cases, nothing has been created for the refused choices, and the existing test
    // file and test folder are left as they were.
    EXPECT_FALSE(fs::exists(root + "/vanished"));
    EXPECT_TRUE(fs::is_regular_file(root + "/blocked/test"));
    EXPECT_FALSE(fs::exists(root + "/locked/test"));
    EXPECT_TRUE(fs::is_directory(root + "/lockedtest/test"));
}

TEST(OutputFolderProbe, AddsTestWithoutDoublingTheSeparator) {
    const struct {
        const char* folder;
        const char* probe;
    } cases[] = {{"/", "/test"}, {"/media/usb/", "/media/usb/test"}, {"/home/u", "/home/u/test"}};
    for (const auto& c : cases) EXPECT_EQ(OutputProbeFolder(c.folder), c.probe) << c.folder;
}

}  // namespace
