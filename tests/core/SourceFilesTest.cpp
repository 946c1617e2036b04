// The source list: adding probed files, the duplicate and extension tests,
// removing rows with the focus rule, the dialog's filter and the remembered
// folder. Durations come from a scripted probe; sizes from real files.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "Forms.h"
#include "PortDoubles.h"
#include "Ports.h"
#include "Unit_CommonLib.h"
#include "config/UnitCustomProc.h"

namespace {

namespace fs = std::filesystem;

// Text of the box each refused file raises; the recorded boxes read as this text after a "1 "
// prefix.
const std::string kWarning = "Files reading error! Please check your files.";

// Probe double: it records every path before anything else, so a throwing probe still counts as
// probed, then throws when Throws is set, else returns the scripted duration or -1 for a path
// without one.
class ScriptedProbe : public IMediaProbe {
  public:
    std::map<std::string, int64_t> Durations;  // missing: cannot be probed
    std::vector<std::string> Probed;
    bool Throws = false;
    int64_t DurationMs(const std::string& path) override {
        Probed.push_back(path);
        if (Throws) throw std::runtime_error("probe failed");
        auto it = Durations.find(path);
        return it == Durations.end() ? -1 : it->second;
    }
};

// Dialog double: each OpenFiles call records the folder and filters it was given and hands out the
// next scripted answer in order; once the answers run out it returns nothing, as a cancel does.
class ScriptedDialogs : public IFileDialogs {
  public:
    std::vector<std::vector<std::string>> Answers;  // one per use; empty: cancel
    std::vector<std::string> InitialFolders;
    std::vector<TFileFilter> LastFilters;
    std::vector<std::string> OpenFiles(const std::string& initialFolder,
                                       const std::vector<TFileFilter>& filters) override {
        InitialFolders.push_back(initialFolder);
        LastFilters = filters;
        if (Answers.empty()) return {};
        auto answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
};

// A preview that is always playing, so each stop is seen.
class StopCountingPlayer : public TScriptedPlayer {
  public:
    bool IsActive() const override { return true; }
};

// Listener double that keeps removal and repaint notices in order, so a test can see deletions
// happen inside a suspend and resume pair; AboutToReset can be made to throw so that a clear
// fails.
class UpdateJournal : public ISourceListListener {
  public:
    std::vector<std::string> Events;
    bool ThrowOnReset = false;
    // Only the first row index is kept, which shows the index each deletion used.
    void RowsAboutToBeRemoved(int first, int) override {
        Events.push_back("delete " + std::to_string(first));
    }
    void UpdatesSuspended(bool suspended) override {
        Events.push_back(suspended ? "suspend" : "resume");
    }
    void AboutToReset() override {
        if (ThrowOnReset) throw std::runtime_error("view refused");
    }
};

// A binary read keeps the CRLF line ends as written; a file that cannot be opened yields an empty
// string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fresh temporary tree per test: app/Config for the settings file, media/ for the probed files,
// and home/ set as HOME so the fallback folder lies inside the tree.
class SourceFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder's path.
        char pattern[] = "/tmp/orv-sources-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        appPath_ = root_ + "/app/";
        media_ = root_ + "/media/";
        fs::create_directories(appPath_ + "Config");
        fs::create_directories(media_);
        fs::create_directories(root_ + "/home");
        // HOME is saved here and restored, or unset if it was absent, in TearDown, so no test
        // leaks its fake home to the next.
        const char* home = getenv("HOME");
        if (home) savedHome_ = home;
        setenv("HOME", (root_ + "/home").c_str(), 1);

        ports_.Probe = &probe_;
        ports_.Messages = &messages_;
        ports_.Dialogs = &dialogs_;
        ports_.Pump = &pump_;
        ports_.Player = &player_;
        lib_.AppPath = appPath_;
        lib_.DataPath = appPath_;
    }
    void TearDown() override {
        if (savedHome_)
            setenv("HOME", savedHome_->c_str(), 1);
        else
            unsetenv("HOME");
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root_, ec);
    }

    // A file of the given size in the media folder that probes to ms.
    std::string Media(const std::string& name, int64_t ms, size_t bytes = 100) {
        // The size column comes from the real file written here, the duration from the script for
        // this exact path.
        const std::string path = media_ + name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        probe_.Durations[path] = ms;
        return path;
    }

    TSourceList& List() { return forms_.FrmMainForm.dxTreeSourceFileInfo; }
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (int r = 0; r < List().RowCount(); ++r) paths.push_back(List().Text(r, colFileName));
        return paths;
    }
    std::string SettingsFile() const { return appPath_ + "Config/UserSettings.ini"; }

    std::string root_, appPath_, media_;
    std::optional<std::string> savedHome_;
    ScriptedProbe probe_;
    TRecordingMessages messages_;
    ScriptedDialogs dialogs_;
    TCountingPump pump_;
    StopCountingPlayer player_;
    // Members are built in declaration order, so the doubles and ports_ exist before lib_ is built
    // with ports_, and lib_ and forms_ before proc_.
    TPorts ports_;
    TForms forms_;
    TCommonLib lib_{"", ports_};
    TCustomProc proc_{lib_, forms_};
};

// --- Adding

TEST_F(SourceFilesTest, NewRowHoldsItsSevenTexts) {
    // 1536 bytes show as 1.5 KB and 95,000 ms as 00:01:35; a fresh row starts at 00:00:00, ends at
    // the full duration, and its last text repeats the duration.
    const std::string path = Media("talk.avi", 95'000, 1536);
    proc_.WMDropFiles({path});
    ASSERT_EQ(List().RowCount(), 1);
    const TSourceList::Row expected{"True",     path,       "1.5 KB",  "00:01:35",
                                    "00:00:00", "00:01:35", "00:01:35"};
    EXPECT_EQ(List().RowAt(0), expected);
    EXPECT_TRUE(messages_.Boxes().empty());
}

TEST_F(SourceFilesTest, ProbeResultDecidesBetweenRowAndWarning) {
    struct Case {
        int64_t ms;
        const char* duration;  // nullptr: refused with the warning
    };
    // Under 1000 ms is refused; from there the milliseconds are cut to whole seconds, so 1900 ms
    // shows 00:00:01 and 3,725,000 ms, that is 3725 s, shows 1 h 2 min 5 s.
    const Case cases[] = {
        {-1, nullptr},      {0, nullptr},       {500, nullptr},          {999, nullptr},
        {1000, "00:00:01"}, {1900, "00:00:01"}, {3'725'000, "01:02:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // The list is cleared each time, so reusing the one clip.mp4 path is not skipped as a
        // duplicate.
        List().Clear();
        messages_.Calls.clear();
        proc_.WMDropFiles({Media("clip.mp4", c.ms)});
        if (c.duration) {
            ASSERT_EQ(List().RowCount(), 1);
            EXPECT_EQ(List().Text(0, colDuration), c.duration);
            EXPECT_EQ(List().Text(0, colEndTime), c.duration);
            EXPECT_TRUE(messages_.Boxes().empty());
        } else {
            EXPECT_EQ(List().RowCount(), 0);
            EXPECT_EQ(messages_.Boxes(), std::vector<std::string>{"1 " + kWarning});
        }
    }
}

TEST_F(SourceFilesTest, EachUnreadableFileWarnsOnItsOwnAndTheOthersAreAdded) {
    const std::string bad1 = Media("bad1.avi", -1);
    const std::string good = Media("good.avi", 5000);
    const std::string bad2 = Media("bad2.wmv", -1);
    // 400 ms is under the one-second floor, so it is refused like the two paths that cannot be
    // probed; each refusal raises its own box.
    const std::string bad3 = Media("bad3.mov", 400);
    proc_.WMDropFiles({bad1, good, bad2, bad3});
    EXPECT_EQ(Paths(), std::vector<std::string>{good});
    EXPECT_EQ(messages_.Boxes(), std::vector<std::string>(3, "1 " + kWarning));
}

TEST_F(SourceFilesTest, ProbeThatThrowsCountsAsUnreadable) {
    probe_.Throws = true;
    // The thrown error does not reach the caller: the drop ends normally with the warning.
    proc_.WMDropFiles({Media("odd.flv", 5000)});
    EXPECT_EQ(List().RowCount(), 0);
    EXPECT_EQ(messages_.Boxes(), std::vector<std::string>{"1 " + kWarning});
}

// The probe says yes, but the size cannot be read: no row, same warning,
// and nothing opened that could block.
TEST_F(SourceFilesTest, FileWhoseSizeCannotBeReadGetsNoRow) {
    const std::string gone = media_ + "gone.mp4";
    const std::string fifo = media_ + "pipe.mp4";
    const std::string folder = media_ + "folder.avi";
    // Opening this pipe for reading would wait for a writer that never comes, so the test would
    // hang if the size step opened it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    for (const auto& path : {gone, fifo, folder}) probe_.Durations[path] = 5000;

    proc_.WMDropFiles({gone, fifo, folder});
    EXPECT_EQ(List().RowCount(), 0);
    EXPECT_EQ(messages_.Boxes(), std::vector<std::string>(3, "1 " + kWarning));
    // -1 marks a size that cannot be read, while a real empty file gives 0, so an empty file is
    // told apart from a missing one.
    EXPECT_EQ(lib_.GetSourceFileSize(gone), -1);
    EXPECT_EQ(lib_.GetSourceFileSize(Media("empty.mp4", 0, 0)), 0);
}

// Each probe may take a while: between probed files the window repaints,
// showing the rows so far, and a path that a handler added meanwhile is
// not added a second time.
TEST_F(SourceFilesTest, WindowRepaintsBetweenProbedFiles) {
    const std::string a = Media("a.avi", 5000);
    const std::string bad = Media("bad.avi", -1);
    const std::string b = Media("b.avi", 5000);
    const std::string c = Media("c.avi", 5000);
    std::vector<std::string> passes;
    pump_.OnPass = [&](int pass) {
        passes.push_back(std::to_string(List().RowCount()) + " rows, " +
                         std::to_string(probe_.Probed.size()) + " probed");
        if (pass == 2) proc_.WMDropFiles({b});  // another drop, handled meanwhile
    };
    // Expected: one pass after a and one after bad, none for the skipped notes.txt and none after
    // c, the last file; b, added by the drop made on pass 2, is neither probed nor listed again by
    // the outer drop.
    proc_.WMDropFiles({a, media_ + "notes.txt", bad, b, c});
    EXPECT_EQ(passes, (std::vector<std::string>{"1 rows, 1 probed", "1 rows, 2 probed"}));
    EXPECT_EQ(Paths(), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(probe_.Probed, (std::vector<std::string>{a, bad, b, c}));
    EXPECT_EQ(messages_.Boxes(), std::vector<std::string>{"1 " + kWarning});
}

TEST_F(SourceFilesTest, UnacceptedNamesAreSkippedSilentlyWithoutProbing) {
    const std::string folder = media_ + "Videos";
    fs::create_directory(folder);
    // A folder, names without an accepted extension, an extension hidden behind .txt and a
    // trailing dot: none is probed and none warns.
    const std::vector<std::string> paths = {
        folder,
        Media("notes.txt", 5000),
        Media("movie.mkv", 5000),
        Media("README", 5000),
        Media("clip.avi.txt", 5000),
        Media("clip.", 5000),
    };
    proc_.WMDropFiles(paths);
    EXPECT_EQ(List().RowCount(), 0);
    EXPECT_TRUE(messages_.Boxes().empty());
    EXPECT_TRUE(probe_.Probed.empty());
}

TEST(SourceFilesExtension, AcceptedWithoutRegardToLetterCase) {
    // a.b.avi passes because only the last extension counts, and /v.avi/clip fails because a
    // folder's extension does not; a.r and a.mpeg4 fail because the whole extension must match,
    // and a trailing space fails too.
    const std::pair<const char*, bool> cases[] = {
        {"/v/a.3gp", true},   {"/v/a.3G2", true},  {"/v/a.AVI", true},
        {"/v/a.M4v", true},   {"/v/a.mp4", true},  {"/v/a.MPEG", true},
        {"/v/a.mpg", true},   {"/v/a.asf", true},  {"/v/a.MOV", true},
        {"/v/a.wmv", true},   {"/v/a.Vob", true},  {"/v/a.rm", true},
        {"/v/a.RMVB", true},  {"/v/a.flv", true},  {"/v/a.SWF", true},
        {"/v/a.b.avi", true}, {"/v/a.mkv", false}, {"/v/a.avi.bak", false},
        {"/v/a.mp4 ", false}, {"/v/avi", false},   {"/v.avi/clip", false},
        {"", false},          {"/v/a.r", false},   {"/v/a.mpeg4", false},
    };
    for (const auto& [path, accepted] : cases) {
        EXPECT_EQ(TCommonLib::IsAcceptedSourceFile(path), accepted) << path;
    }
}

TEST_F(SourceFilesTest, OddCharactersInPathsAreKeptExactly) {
    // Quotes, shell characters and non-ASCII bytes must reach the row unchanged; 2048 bytes show
    // as a whole 2 KB, with no decimal.
    const std::string odd = Media("a b 'q' \"dq\" $(x);&|*? \xC3\xA9\xE6\x97\xA5.mp4", 3000, 2048);
    proc_.WMDropFiles({odd});
    ASSERT_EQ(List().RowCount(), 1);
    EXPECT_EQ(List().Text(0, colFileName), odd);
    EXPECT_EQ(List().Text(0, colFileSize), "2 KB");
}

TEST_F(SourceFilesTest, LongDroppedPathIsTakenWhole) {
    // Two 200-character folder names make a path of over 400 characters, checking that it is not
    // cut short.
    const std::string deep = media_ + std::string(200, 'd') + "/" + std::string(200, 'e');
    fs::create_directories(deep);
    const std::string path = deep + "/clip.mp4";
    std::ofstream(path) << "x";
    probe_.Durations[path] = 2000;
    ASSERT_GT(path.size(), 400u);
    proc_.WMDropFiles({path});
    EXPECT_EQ(Paths(), std::vector<std::string>{path});
}

// --- Duplicates

TEST_F(SourceFilesTest, DropKeepsOneRowPerPathAndLetterCaseMakesAnother) {
    const std::string a = Media("clip.avi", 4000);
    const std::string upper = Media("Clip.avi", 4000);
    const std::string b = Media("other.mp4", 4000);

    // Repeats inside one drop collapse to the first copy, in order: a, b.
    proc_.WMDropFiles({a, a, b, a});
    EXPECT_EQ(Paths(), (std::vector<std::string>{a, b}));
    // b and a are already listed; only Clip.avi is new, since paths are compared with letter case.
    proc_.WMDropFiles({b, upper, a});
    EXPECT_EQ(Paths(), (std::vector<std::string>{a, b, upper}));
    EXPECT_TRUE(messages_.Boxes().empty());
    // A path already in the list is not probed again.
    EXPECT_EQ(probe_.Probed, (std::vector<std::string>{a, b, upper}));
}

TEST_F(SourceFilesTest, DialogKeepsOneRowPerPath) {
    const std::string a = Media("clip.avi", 4000);
    const std::string b = Media("other.mp4", 4000);
    // The first answer repeats a, the second holds only b, which is already listed.
    dialogs_.Answers = {{a, b, a}, {b}};
    proc_.btnOpenFileClick();
    EXPECT_EQ(Paths(), (std::vector<std::string>{a, b}));
    proc_.btnOpenFileClick();
    EXPECT_EQ(Paths(), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(messages_.Boxes().empty());
}

TEST(SourceFilesDuplicates, ExactRepeatsLeaveInFirstOrder) {
    // The first copy of each string stays, in first-seen order; B differs from b, and the empty
    // string is deduplicated like any other.
    EXPECT_EQ(TCommonLib::RemoveDuplicates({"b", "a", "B", "b", "a", "", ""}),
              (std::vector<std::string>{"b", "a", "B", ""}));
    EXPECT_TRUE(TCommonLib::RemoveDuplicates({}).empty());
}

// --- The dialog

TEST_F(SourceFilesTest, DialogGetsTheElevenFiltersInOrder) {
    // An empty answer cancels, so only what the dialog was given is checked.
    dialogs_.Answers = {{}};
    proc_.btnOpenFileClick();
    const std::vector<std::string> descriptions = {
        "Supported Files",         "3GP, 3G2 Files (*.3gp,*.3g2)",
        "AVI Files (*.avi)",       "ASF Files (*.asf)",
        "MOV Files (*.mov)",       "FLV ,SWF Flash Video (*.flv,swf)",
        "MP4 File (*.mp4,*.m4v)",  "MPEG Files (*.mpeg,*.mpg)",
        "RM, RMVB (*.rm,*.rmvb)",  "VOB Video Files (*.vob)",
        "WMV Video Files (*.wmv)",
    };
    const auto& filters = dialogs_.LastFilters;
    ASSERT_EQ(filters.size(), descriptions.size());
    for (size_t i = 0; i < filters.size(); ++i) EXPECT_EQ(filters[i].Description, descriptions[i]);
    // Each letter is a bracket of both cases, so a case-sensitive match still accepts either case.
    EXPECT_EQ(filters[1].Patterns, std::vector<std::string>{"*.3[gG][pP]"});
    EXPECT_EQ(filters[5].Patterns, (std::vector<std::string>{"*.[fF][lL][vV]", "*.[sS][wW][fF]"}));
    // Fifteen patterns, as many as the extensions the extension test accepts.
    EXPECT_EQ(filters[0].Patterns.size(), 15u);
}

// The dialog must show every file the extension test accepts, in either
// letter case, and hide the others.
TEST(SourceFilesFilter, SupportedPatternsMatchLikeTheExtensionTest) {
    const auto filters = TCommonLib::SourceFileFilters();
    auto shown = [&](const std::string& name) {
        for (const auto& pattern : filters.at(0).Patterns) {
            // fnmatch with no flags compares letters exactly, so only the bracketed patterns let
            // CLIP.AVI and clip.avi both match.
            if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
        }
        return false;
    };
    for (const char* name : {"CLIP.AVI", "clip.avi", "Clip.Mp4", "x.3GP", "x.3g2", "x.RMVB", "x.rm",
                             "x.MPEG", "x.vob", "x.Swf", "x.mkv", "x.avi.txt", "avi"}) {
        EXPECT_EQ(shown(name), TCommonLib::IsAcceptedSourceFile(name)) << name;
    }
}

TEST_F(SourceFilesTest, CancelAddsNothingAndKeepsTheLastChoice) {
    const std::string a = Media("clip.avi", 4000);
    // The first use picks a, the second cancels: the last choice survives the cancel, and the
    // second dialog opens in a's folder.
    dialogs_.Answers = {{a}, {}};
    proc_.btnOpenFileClick();
    proc_.btnOpenFileClick();
    EXPECT_EQ(Paths(), std::vector<std::string>{a});
    EXPECT_EQ(lib_.DialogFileName, a);
    EXPECT_EQ(dialogs_.InitialFolders.back(), media_);
}

// --- The remembered folder

TEST_F(SourceFilesTest, RememberedFolderOutlivesARestart) {
    // With nothing remembered, the start folder is HOME with a trailing slash.
    EXPECT_EQ(proc_.ReadInitDir(), root_ + "/home/");
    dialogs_.Answers = {{Media("clip.avi", 4000), Media("b.mp4", 4000)}};
    proc_.btnOpenFileClick();
    EXPECT_EQ(dialogs_.InitialFolders, std::vector<std::string>{root_ + "/home/"});
    // The chosen files' folder is stored with its trailing slash under [USRInfo], with CRLF line
    // ends and a leading blank line.
    EXPECT_EQ(ReadBytes(SettingsFile()), "\r\n[USRInfo]\r\nInitDir=" + media_ + "\r\n");

    // A second lib, form and proc over the same app folder stand for a restart: only the settings
    // file carries the folder across.
    TCommonLib lib2(appPath_, ports_);
    TForms forms2;
    TCustomProc proc2(lib2, forms2);
    dialogs_.Answers = {{}};
    proc2.btnOpenFileClick();
    EXPECT_EQ(dialogs_.InitialFolders.back(), media_);
    EXPECT_EQ(forms2.FrmMainForm.dxTreeSourceFileInfo.RowCount(), 0);
}

TEST_F(SourceFilesTest, FolderWithALineBreakIsNotRemembered) {
    lib_.DialogFileName = media_ + "clip.avi";
    proc_.SaveInitDir();
    const std::string before = ReadBytes(SettingsFile());
    // A CR or LF in the folder, including one that would start a new section with its own InitDir,
    // leaves the file byte for byte as before.
    for (const char* folder : {"/v/a\nb/", "/v/a\rb/", "/v/a\r\n[X]\r\nInitDir=/etc/"}) {
        lib_.DialogFileName = std::string(folder) + "clip.avi";
        proc_.SaveInitDir();
        EXPECT_EQ(ReadBytes(SettingsFile()), before);
    }
    EXPECT_EQ(proc_.ReadInitDir(), media_);
}

TEST_F(SourceFilesTest, NameWithoutFolderPartWritesNothing) {
    // A bare name and an empty name have no folder part, so no settings file is created.
    lib_.DialogFileName = "clip.avi";
    proc_.SaveInitDir();
    lib_.DialogFileName.clear();
    proc_.SaveInitDir();
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

// The program never creates Config/: reading falls back to the home folder,
// and the failed write reaches the caller after the files were added.
// A remembered-folder file that cannot be read is skipped, with one
// message: the dialog opens in the home folder, the files are added, and
// the file is left as it is.
TEST_F(SourceFilesTest, UnreadableSettingsFileIsSkippedWithOneMessage) {
    // Each case turns the settings path into something that is not a regular file; symlink_status
    // records its type so the last check shows it was neither replaced nor removed.
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a pipe", [&] { ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0600), 0); },
         "Not a regular file"},
        {"a folder", [&] { fs::create_directory(SettingsFile()); }, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(SettingsFile());
        c.make();
        const auto type = fs::symlink_status(SettingsFile()).type();
        messages_.Calls.clear();
        dialogs_.InitialFolders.clear();
        List().Clear();
        // The files are made again each pass and the list was cleared, so neither is skipped as a
        // duplicate.
        const std::string a = Media("a.avi", 5000);
        const std::string b = Media("b.avi", 5000);
        dialogs_.Answers = {{a}, {b}};
        proc_.btnOpenFileClick();
        proc_.btnOpenFileClick();
        EXPECT_EQ(dialogs_.InitialFolders, std::vector<std::string>(2, root_ + "/home/"));
        EXPECT_EQ(Paths(), (std::vector<std::string>{a, b}));
        // Two dialog uses in one case raise a single message, naming the path and the case's
        // reason.
        EXPECT_EQ(messages_.Boxes(),
                  std::vector<std::string>{"1 Cannot open file \"" + SettingsFile() + "\". " +
                                           c.reason + ".\nThe file is skipped."});
        EXPECT_EQ(fs::symlink_status(SettingsFile()).type(), type);
    }
}

TEST_F(SourceFilesTest, MissingConfigFolder) {
    fs::remove(appPath_ + "Config");
    EXPECT_EQ(proc_.ReadInitDir(), root_ + "/home/");
    dialogs_.Answers = {{Media("clip.avi", 4000)}};
    // The row is added before the write of the remembered folder fails, and that failure leaves as
    // EFCreateError.
    EXPECT_THROW(proc_.btnOpenFileClick(), EFCreateError);
    EXPECT_EQ(List().RowCount(), 1);
}

// --- Removing

struct RemoveCase {
    // One scenario over rows r0 to r4: its label, the focused index with -1 for none, the indexes
    // selected, the names expected to remain and the row expected to end focused.
    const char* name;
    int focused;
    std::vector<int> selected;
    std::vector<std::string> remaining;
    const char* focusedAfter;  // nullptr: no row focused or selected
};

TEST_F(SourceFilesTest, RemoveSelectedRowsFocusesTheRowBeforeTheFocusedOne) {
    // The row remembered is the one just before the focused row, whether or not the focused row
    // goes: focus 4 with rows 0 and 4 selected remembers r3, which after the removal sits at index
    // 2 and is focused. A remembered row that is itself removed, or none at all, leaves nothing
    // focused; with nothing selected nothing changes and r2 keeps the focus.
    const RemoveCase cases[] = {
        {"second and third go, the remembered row with them",
         2,
         {1, 2},
         {"r0", "r3", "r4"},
         nullptr},
        {"third goes, second takes the focus", 2, {2}, {"r0", "r1", "r3", "r4"}, "r1"},
        {"first focused: nothing before it", 0, {0}, {"r1", "r2", "r3", "r4"}, nullptr},
        {"rows before the remembered one shift it", 4, {0, 4}, {"r1", "r2", "r3"}, "r3"},
        {"focused row stays when not selected", 3, {0}, {"r1", "r2", "r3", "r4"}, "r2"},
        {"no focused row", -1, {1, 3}, {"r0", "r2", "r4"}, nullptr},
        {"nothing selected", 2, {}, {"r0", "r1", "r2", "r3", "r4"}, "r2"},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        List().Clear();
        for (int i = 0; i < 5; ++i) List().Append({"True", "r" + std::to_string(i)});
        List().SetFocusedRow(c.focused);
        for (int row : c.selected) List().SetSelected(row, true);

        lib_.RemoveSelectedRows(List());
        EXPECT_EQ(Paths(), c.remaining);
        if (c.focusedAfter) {
            ASSERT_GE(List().FocusedRow(), 0);
            EXPECT_EQ(List().Text(List().FocusedRow(), colFileName), c.focusedAfter);
        } else {
            EXPECT_EQ(List().FocusedRow(), -1);
        }
        // The refocused row is also the only selected one; with no focus, or with nothing
        // selected, nothing is selected afterwards.
        const int expectedSelected = c.selected.empty() || !c.focusedAfter ? 0 : 1;
        EXPECT_EQ(List().SelectedCount(), expectedSelected);
        if (expectedSelected == 1) {
            EXPECT_TRUE(List().IsSelected(List().FocusedRow()));
        }
    }
}

TEST_F(SourceFilesTest, RemovalLetsMessagesThroughWithRepaintingSuspended) {
    UpdateJournal journal;
    for (int i = 0; i < 4; ++i) List().Append({"True", "r" + std::to_string(i)});
    List().SetListener(&journal);
    List().SetSelected(1, true);
    List().SetSelected(3, true);
    pump_.OnPass = [&](int) { journal.Events.push_back("pump"); };

    lib_.RemoveSelectedRows(List());
    // One pass before suspending, then one before each deletion; deletions go upward, so old row 3
    // is deleted at index 2 once row 1 is gone.
    EXPECT_EQ(journal.Events, (std::vector<std::string>{"pump", "suspend", "pump", "delete 1",
                                                        "pump", "delete 2", "resume"}));
    List().SetListener(nullptr);

    // The first removal left nothing selected, so the second makes no pass at all.
    pump_.Passes = 0;
    lib_.RemoveSelectedRows(List());
    EXPECT_EQ(pump_.Passes, 0);
}

// Handlers that run while messages are let through may change the rows;
// the remembered row is still the one that gets the focus.
TEST_F(SourceFilesTest, RowsChangedMeanwhileDoNotMisplaceTheFocus) {
    for (int i = 0; i < 5; ++i) List().Append({"True", "r" + std::to_string(i)});
    List().SetFocusedRow(3);
    List().SetSelected(3, true);
    pump_.OnPass = [&](int pass) {
        // Pass 2 comes just before r3's deletion; dropping row 0 there shifts every index, yet r3
        // is still the row removed and r2 the row focused, so neither goes by indexes taken before
        // the passes.
        if (pass == 2) List().Delete(0);
    };
    lib_.RemoveSelectedRows(List());
    EXPECT_EQ(Paths(), (std::vector<std::string>{"r1", "r2", "r4"}));
    ASSERT_GE(List().FocusedRow(), 0);
    EXPECT_EQ(List().Text(List().FocusedRow(), colFileName), "r2");
}

TEST_F(SourceFilesTest, ErrorDuringRemovalStillFocusesAndResumesRepainting) {
    UpdateJournal journal;
    for (int i = 0; i < 5; ++i) List().Append({"True", "r" + std::to_string(i)});
    List().SetListener(&journal);
    List().SetFocusedRow(3);
    List().SetSelected(0, true);
    List().SetSelected(3, true);
    pump_.OnPass = [&](int pass) {
        // Pass 3 comes after r0 was deleted and before r3 would be, so r3 stays, yet repainting
        // resumes and r2, the row before the focused r3, ends focused and selected before the
        // error leaves.
        if (pass == 3) throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(lib_.RemoveSelectedRows(List()), std::runtime_error);
    List().SetListener(nullptr);
    EXPECT_EQ(Paths(), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
    EXPECT_EQ(journal.Events.back(), "resume");
    ASSERT_GE(List().FocusedRow(), 0);
    EXPECT_EQ(List().Text(List().FocusedRow(), colFileName), "r2");
    EXPECT_TRUE(List().IsSelected(List().FocusedRow()));
}

// --- The user actions that remove rows, and clearing

TEST_F(SourceFilesTest, ActionsRemoveRowsAndStopThePreview) {
    struct Case {
        const char* name;
        std::function<void(TCustomProc&)> act;
        bool removes;
        bool stops;
    };
    // Delete removes like the button and any other key does nothing; a drag ending outside the
    // list removes the selected rows, one ending on the list does not. Each removal stops the
    // preview once.
    const Case cases[] = {
        {"remove button", [](TCustomProc& p) { p.btnRemoveFileClick(); }, true, true},
        {"Delete key",
         [](TCustomProc& p) { p.dxTreeSourceFileInfoKeyDown(TCustomProc::kVkDelete); }, true, true},
        {"another key", [](TCustomProc& p) { p.dxTreeSourceFileInfoKeyDown(45); }, false, false},
        {"dragged out", [](TCustomProc& p) { p.dxTreeSourceFileInfoEndDrag(false); }, true, true},
        {"dropped on the list", [](TCustomProc& p) { p.dxTreeSourceFileInfoEndDrag(true); }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List().Clear();
        for (int i = 0; i < 3; ++i) List().Append({"True", "r" + std::to_string(i)});
        List().SetSelected(1, true);
        player_.Stops = 0;
        c.act(proc_);
        EXPECT_EQ(List().RowCount(), c.removes ? 2 : 3);
        EXPECT_EQ(player_.Stops, c.stops ? 1 : 0);
    }

    SCOPED_TRACE("nothing selected");
    List().ClearSelection();
    player_.Stops = 0;
    // With nothing selected, Delete removes no row but still stops the preview.
    proc_.dxTreeSourceFileInfoKeyDown(TCustomProc::kVkDelete);
    EXPECT_EQ(List().RowCount(), 3);
    EXPECT_EQ(player_.Stops, 1);
    EXPECT_FALSE(TCustomProc::dxTreeSourceFileInfoEditing());
}

TEST_F(SourceFilesTest, ClearingReportsFailureAndStillStopsThePreview) {
    for (int i = 0; i < 3; ++i) List().Append({"True", "r" + std::to_string(i)});
    EXPECT_TRUE(lib_.ClearSourceList(List()));
    EXPECT_EQ(List().RowCount(), 0);

    UpdateJournal journal;
    journal.ThrowOnReset = true;
    List().Append({"True", "r"});
    List().SetListener(&journal);
    // A view that throws on reset makes the clear return false and keep its row; the click then
    // still stops the preview and shows no box.
    EXPECT_FALSE(lib_.ClearSourceList(List()));
    EXPECT_EQ(List().RowCount(), 1);
    proc_.btnClearFileClick();
    List().SetListener(nullptr);
    EXPECT_EQ(player_.Stops, 1);
    EXPECT_TRUE(messages_.Boxes().empty());
}

}  // namespace
