/*
 * Tests the shared helper objects that InitFuncObjects sets up: string and path splitting, folder
 * listing, picking an unused output name, and an append-only log in the program folder. The global
 * pointers FileFunc, AppFunc, StrFunc and SysFunc are used only after InitFuncObjects has run, so
 * the fixture and each shared test call it first. Folder tests get a fresh temporary folder from
 * the fixture. Log tests point the application path at that folder, and TearDown sets the path
 * back to empty. Checks that depend on permissions run in a child process that drops root, because
 * root ignores them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuncObjects.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards; the log points back at the
// program folder when the test ends.
class FuncObjectsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // FileFunc and AppFunc are dereferenced by every fixture test, so they must exist before
        // any test body runs.
        InitFuncObjects();
        std::string pattern = (fs::temp_directory_path() / "orv-func-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's own buffer, so after success pattern
        // holds the name of the folder it created.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The trailing "/" lets tests join names directly and pass dir_ as a folder path to
        // GetFileList and SetAppPath.
        dir_ = pattern + "/";
    }
    void TearDown() override {
        TAppFunc::SetAppPath("");
        std::error_code ec;
        // The error_code overloads keep a failed cleanup from throwing in TearDown; owner_all is
        // added to the top folder so its entries can be removed.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // One byte is written so the file exists with some content; the content itself is never
    // checked.
    void Touch(const std::string& name) { std::ofstream(dir_ + name) << "x"; }
    void MakeDir(const std::string& name, fs::perms perms = fs::perms::owner_all) {
        fs::create_directory(dir_ + name);
        // This replaces the mode the folder was created with, so a narrower perms value leaves the
        // folder without owner write.
        fs::permissions(dir_ + name, perms);
    }
    std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Takes the list by value and sorts the copy, because the order of a folder listing is not
    // fixed.
    std::vector<std::string> Sorted(std::vector<std::string> list) {
        std::sort(list.begin(), list.end());
        return list;
    }
    std::string dir_;
};

// The table pins the edge cases: a text with no separator comes back whole, a trailing separator
// gives an empty part, a separator may be several characters long, and an empty separator returns
// the text unchanged.
TEST(FuncObjectsStrings, GetLastPartTakesTheTextAfterTheLastSeparator) {
    TStrFunc f;
    const struct {
        std::string text, separator, part;
    } cases[] = {
        {"my.clip.avi", ".", "avi"}, {"clip_12", "_", "12"}, {"clip", "_", "clip"},
        {"clip.", ".", ""},          {"", ".", ""},          {"a--b--c", "--", "c"},
        {"abc", "", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.GetLastPart(c.text, c.separator), c.part) << c.text << " / " << c.separator;
    // The char overload splits at the last "_" only, so "clip_3_1" gives "1" and not "3_1".
    EXPECT_EQ(f.GetLastPart("clip_3_1", '_'), "1");
}

TEST(FuncObjectsStrings, PathPartsUseSlashAloneAsSeparator) {
    TFileFunc f;
    const struct {
        std::string path, folder, baseName;
    } cases[] = {
        {"/v/clip.avi", "/v/", "clip"},
        {"/v/my.clip.avi", "/v/", "my.clip"},
        {"/v/clip.", "/v/", "clip"},
        {"/v/.avi", "/v/", ""},
        {"/v/clip", "/v/", "clip"},
        {"/v.d/clip", "/v.d/", "clip"},      // a dot in the folder is no extension
        {"/v/C:clip.avi", "/v/", "C:clip"},  // ":" may stand in a file name
        {"clip.avi", "", "clip"},
        {"/", "/", ""},
    };
    // The folder keeps its trailing "/", a path with no "/" has an empty folder, and only the last
    // "." after the last "/" starts the extension.
    for (const auto& c : cases) {
        EXPECT_EQ(f.GetFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(f.GetFileNameNoExt(c.path), c.baseName) << c.path;
    }
}

TEST_F(FuncObjectsFolder, ListsFilesLinksAndMarkedFoldersButNotPlainFolders) {
    Touch("a.mp4");
    Touch("a.MP4");
    Touch("noext");
    // "plain" and ".hidden" both get full owner permissions. The expected list has ".hidden" for
    // its leading dot, "readonly" for its missing write bit, and leaves "plain" out.
    MakeDir("plain");
    MakeDir(".hidden");
    MakeDir("readonly", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(dir_ + "plain", dir_ + "link");
    // A FIFO under the name must show up in the listing like a file, and listing it must not open
    // it.
    ASSERT_EQ(mkfifo((dir_ + "pipe").c_str(), 0600), 0);

    EXPECT_EQ(Sorted(FileFunc->GetFileList(dir_, "")),
              Sorted({dir_ + ".hidden", dir_ + "a.MP4", dir_ + "a.mp4", dir_ + "link",
                      dir_ + "noext", dir_ + "pipe", dir_ + "readonly"}));
    // The extension filter compares letter case, so "a.MP4" is not matched by ".mp4".
    EXPECT_EQ(FileFunc->GetFileList(dir_, ".mp4"), std::vector<std::string>{dir_ + "a.mp4"});
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(FileFunc->GetFileList(dir_ + "missing/", "").empty());
}

TEST_F(FuncObjectsFolder, UniqueNameCountsUpPastEveryTakenBaseName) {
    const struct {
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::string requested, expected;
    } cases[] = {
        {{}, {}, "clip.mp4", "clip.mp4"},
        {{"other.mp4", "clip2.mp4"}, {}, "clip.mp4", "clip.mp4"},
        {{"clip.avi"}, {}, "clip.mp4", "clip_1.mp4"},  // the extension plays no part
        {{"clip.mp4", "clip_1.avi", "clip_2.txt"}, {}, "clip.mp4", "clip_3.mp4"},
        {{"clip.avi", "clip_1.avi"}, {}, "clip.mp4", "clip_2.mp4"},
        {{"clip_3.mp4"}, {}, "clip_3.mp4", "clip_3_1.mp4"},  // a requested number stays
        {{"clip_3.mp4", "clip_3_1.m4a"}, {}, "clip_3.mp4", "clip_3_2.mp4"},
        {{"my.clip.avi"}, {}, "my.clip.mp4", "my.clip_1.mp4"},
        {{}, {"clip"}, "clip.mp4", "clip.mp4"},  // a plain folder does not count
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own subfolder, so files from one case never count as taken in
        // another.
        const std::string sub = "case" + std::to_string(n++) + "/";
        MakeDir(sub);
        for (const std::string& name : c.files) Touch(sub + name);
        for (const std::string& name : c.folders) MakeDir(sub + name);
        // Example: with clip.mp4, clip_1.avi and clip_2.txt present, the base names clip, clip_1
        // and clip_2 are taken whatever their extension, so the result is clip_3.mp4.
        EXPECT_EQ(FileFunc->GetUniqueFileName(dir_ + sub + c.requested), dir_ + sub + c.expected)
            << "case " << sub;
    }
}

TEST_F(FuncObjectsFolder, UniqueNameTreatsAMarkedFolderAsTaken) {
    MakeDir("clip", fs::perms::owner_read | fs::perms::owner_exec);
    // Unlike the plain folder in the table above, a folder without owner write counts as a taken
    // base name.
    EXPECT_EQ(FileFunc->GetUniqueFileName(dir_ + "clip.mp4"), dir_ + "clip_1.mp4");
}

TEST_F(FuncObjectsFolder, UniqueNameInAMissingFolderIsTheRequestItself) {
    // With nothing to list, nothing is taken, so the requested path comes back unchanged.
    EXPECT_EQ(FileFunc->GetUniqueFileName(dir_ + "missing/clip.mp4"), dir_ + "missing/clip.mp4");
}

TEST_F(FuncObjectsFolder, UniqueNameStartsAfreshForEachRequest) {
    Touch("clip.mp4");
    Touch("movie.mp4");
    EXPECT_EQ(FileFunc->GetUniqueFileName(dir_ + "clip.mp4"), dir_ + "clip_1.mp4");
    // If counting carried over from the first call, movie would start past _1.
    EXPECT_EQ(FileFunc->GetUniqueFileName(dir_ + "movie.mp4"), dir_ + "movie_1.mp4");
    // FBaseName holds the base name of the last request, with no folder and no "_N" suffix.
    EXPECT_EQ(FileFunc->FBaseName, "movie");
}

// A clash the folder listing cannot show (on a case-blind memory card the
// listed name differs in case; here the folder may be entered but not read)
// still takes the name, so the encoder never overwrites that file.
TEST_F(FuncObjectsFolder, UniqueNameSkipsAnEntryTheListingDoesNotShow) {
    MakeDir("dropbox");
    Touch("dropbox/clip.mp4");
    // The subfolder gets write and search bits but no read bit, so clip.mp4 can be opened by name
    // but cannot be listed.
    fs::permissions(dir_ + "dropbox", fs::perms::owner_write | fs::perms::owner_exec |
                                          fs::perms::others_write | fs::perms::others_exec);
    // others_exec lets the child, once it runs as "nobody", pass through the test folder into the
    // subfolder.
    fs::permissions(dir_, fs::perms::others_exec, fs::perm_options::add);
    const std::string requested = dir_ + "dropbox/clip.mp4";
    // The child exits with 2 if it cannot drop root, 3 if the listing is not empty, and 1 if the
    // clash went unnoticed.
    const std::string expected = dir_ + "dropbox/clip_1.mp4";

    // Root reads every folder, so the check runs as an ordinary user.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            if (!FileFunc->GetFileList(dir_ + "dropbox/", "").empty()) _exit(3);
            _exit(FileFunc->GetUniqueFileName(requested) == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The date and time texts of an entry written between two clock readings.
std::vector<std::string> StampsBetween(std::time_t first, std::time_t last) {
    // One entry for each second from first to last, both included. The second of the log stamp is
    // unknown, so any of them is accepted; if both readings fall in the same second there is just
    // one entry.
    std::vector<std::string> stamps;
    for (std::time_t t = first; t <= last; ++t) {
        char date[64], time[64];
        // %x and %X give the locale's date and time, which is the form the log line is matched
        // against.
        std::strftime(date, sizeof date, "%x", std::localtime(&t));
        std::strftime(time, sizeof time, "%X", std::localtime(&t));
        stamps.push_back(std::string(date) + " " + time);
    }
    return stamps;
}

TEST_F(FuncObjectsFolder, LogAppendsOneStampedCrLfLinePerEntry) {
    TAppFunc::SetAppPath(dir_);
    EXPECT_EQ(AppFunc->GetAppPath(), dir_);
    // Binary mode stops the CR LF from being translated, so the file starts with exactly these 13
    // bytes.
    std::ofstream(dir_ + "log.txt", std::ios::binary) << "earlier run\r\n";

    const std::time_t before = std::time(nullptr);
    AppFunc->WriteLog("x");
    AppFunc->WriteLog("parameter: kodra -y -i \"a b.avi\"");
    const std::time_t after = std::time(nullptr);

    std::string text = ReadFile(dir_ + "log.txt");
    ASSERT_EQ(text.rfind("earlier run\r\n", 0), 0u) << "the log only grows";
    // 13 is the length of "earlier run\r\n": 11 characters plus CR and LF.
    text.erase(0, 13);
    const std::vector<std::string> messages = {"x", "parameter: kodra -y -i \"a b.avi\""};
    for (const std::string& message : messages) {
        // Each entry has to end in CR LF; the quotes and spaces in the second message must come
        // through unchanged.
        const size_t end = text.find("\r\n");
        ASSERT_NE(end, std::string::npos) << text;
        const std::string line = text.substr(0, end);
        text.erase(0, end + 2);
        bool matched = false;
        // The expected line is the fixed prefix, a space, a stamp, "|" and then the message
        // exactly as given.
        for (const std::string& stamp : StampsBetween(before, after))
            matched |= line == "Castemir Soft " + stamp + "|" + message;
        EXPECT_TRUE(matched) << line;
    }
    // Nothing may follow the two new entries.
    EXPECT_EQ(text, "");
}

TEST_F(FuncObjectsFolder, LogCreatesTheFileOnTheFirstEntry) {
    // No trailing "/" is given, and log.txt must still land inside the folder instead of next to
    // it as "<folder>log.txt".
    TAppFunc::SetAppPath(dir_.substr(0, dir_.size() - 1));  // the "/" is added
    AppFunc->WriteLog("first");
    const std::string text = ReadFile(dir_ + "log.txt");
    EXPECT_EQ(text.rfind("Castemir Soft ", 0), 0u);
    // 8 is the length of "|first\r\n".
    EXPECT_EQ(text.substr(text.size() - 8), "|first\r\n");
}

// A file name may hold any byte but "/" and NUL: a line break in one must
// not forge a log entry, and the escaped text must still say exactly what
// the message held.
TEST_F(FuncObjectsFolder, LogEntryIsOneLineWhateverTheMessageHolds) {
    const struct {
        const char* name;
        std::string message;
        // The escaped form expected in the file. Example from the last case: backslash then line
        // feed becomes "\\" for the backslash, because an "n" follows it once escaped, then "\n"
        // for the line feed. A backslash is doubled only when the next byte would make it read as
        // an escape.
        std::string written;
    } cases[] = {
        {"line feed", "parameter: a\nCastemir Soft forged|x",
         "parameter: a\\nCastemir Soft forged|x"},
        {"carriage return and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"other control bytes", std::string("a\x01") + '\0' + "\x1b\x7f", "a\\x01\\x00\\x1B\\x7F"},
        {"UTF-8 stays", "Vid\xc3\xa9o \xe2\x80\x94 1", "Vid\xc3\xa9o \xe2\x80\x94 1"},
        {"a plain backslash stays", "a\\b\\ c\\", "a\\b\\ c\\"},
        {"a backslash that would read as an escape is doubled", "C:\\new\\x1\\\\",
         "C:\\\\new\\\\x1\\\\\\"},
        {"a backslash before a control character", "a\\\n", "a\\\\\\n"},
    };
    TAppFunc::SetAppPath(dir_);
    // All cases go into one log, so the split below also proves that no message added an extra
    // line.
    for (const auto& c : cases) AppFunc->WriteLog(c.message);

    const std::string text = ReadFile(dir_ + "log.txt");
    std::vector<std::string> written;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        const std::string line = text.substr(start, end - start);
        // A lone CR or LF inside an entry would let a message start a line of its own.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        // The text is taken after the first "|", because the first message itself contains a "|".
        written.push_back(line.substr(line.find('|') + 1));
        start = end + 2;
    }
    // The file has to end exactly at the last CR LF, with no partial line.
    EXPECT_EQ(start, text.size());
    ASSERT_EQ(written.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(written[i], cases[i].written) << cases[i].name;
}

TEST_F(FuncObjectsFolder, LogThatCannotBeWrittenReportsOneLineAndCarriesOn) {
    // A regular file can never be a folder, so both the program folder and the XDG_CONFIG_HOME
    // fallback fail for any user, root included.
    Touch("plainfile");
    // A folder under a regular file fails for root as well, both as the
    // program folder and as the user's own folder it then turns to.
    TAppFunc::SetAppPath(dir_ + "plainfile/");
    ::setenv("XDG_CONFIG_HOME", (dir_ + "plainfile").c_str(), 1);
    ::testing::internal::CaptureStderr();
    // The failed write must not throw; the test only checks what is printed to stderr.
    EXPECT_NO_THROW(AppFunc->WriteLog("lost"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("XDG_CONFIG_HOME");
    // One newline means one error line, even though two places were tried.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The error names the fallback path under XDG_CONFIG_HOME, that is, the last place tried.
    EXPECT_NE(err.find(dir_ + "plainfile/orvanel/log.txt"), std::string::npos) << err;
}

TEST_F(FuncObjectsFolder, LogThatIsAPipeWithoutReaderDoesNotHang) {
    // Opening a FIFO for writing with no reader would block, so the test finishing at all shows
    // WriteLog does not wait on it.
    ASSERT_EQ(mkfifo((dir_ + "log.txt").c_str(), 0600), 0);
    TAppFunc::SetAppPath(dir_);
    ::testing::internal::CaptureStderr();
    AppFunc->WriteLog("nobody listens");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("log.txt"), std::string::npos);
}

TEST(FuncObjectsShared, AppPathIsTheProgramFolder) {
    InitFuncObjects();
    // /proc/self/exe is the Linux link to the running binary; the expected path is its folder with
    // a trailing "/".
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(AppFunc->GetAppPath(), exe.parent_path().string() + "/");
}

TEST(FuncObjectsShared, InitAgainKeepsTheSameInstances) {
    InitFuncObjects();
    TFileFunc* const fileFunc = FileFunc;
    TAppFunc* const appFunc = AppFunc;
    // A second call must keep the existing objects rather than replace them, so pointers taken
    // earlier stay valid.
    InitFuncObjects();
    EXPECT_EQ(FileFunc, fileFunc);
    EXPECT_EQ(AppFunc, appFunc);
    EXPECT_NE(SysFunc, nullptr);
    EXPECT_NE(StrFunc, nullptr);
}

}  // namespace
