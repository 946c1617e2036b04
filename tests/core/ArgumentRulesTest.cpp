/*
 * Checks the converter's command-line rules. SplitArguments breaks a line into arguments by
 * blanks, quotes and backslashes. EscapeQuotedArgument prepares a text so that, split inside
 * quotes, it comes back unchanged. FindLeadingProgram and LeadingToken find where the program at
 * the head of a line ends, giving Rest as the offset where the arguments begin. FindLeadingProgram
 * consults the real file system, so its cases run in a temporary folder holding an executable
 * under a path with a blank, beside a non-executable file and a folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/ArgumentRules.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// A backslash run matters only when a quote follows it: each pair gives one backslash and an odd
// one left over makes the quote literal, so a\\\"b becomes a\"b; a quote after an even run opens
// or closes a group instead.
TEST(ArgumentRulesSplit, FollowsTheQuoteAndBackslashRules) {
    const struct {
        const char* text;
        Args expected;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  a   b  ", {"a", "b"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(x"a b"y)", {"xa by"}},
        {R"("" a "")", {"", "a", ""}},
        {R"(a\b\\c)", {R"(a\b\\c)"}},   // backslashes not before a quote are literal
        {R"(a\"b)", {R"(a"b)"}},        // 1 -> literal quote
        {R"(a\\"b c")", {R"(a\b c)"}},  // 2 -> one backslash, quote opens a group
        {R"(a\\\"b)", {R"(a\"b)"}},     // 3 -> one backslash and a literal quote
        {R"("C:\dir\\" next)", {R"(C:\dir\)", "next"}},  // even run closes the group
        {R"("open)", {"open"}},                          // an unclosed group runs to the end
        {R"("a""b")", {"ab"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitArguments(c.text), c.expected) << "text: " << c.text;
    }
}

// Each path is escaped and quoted twice in a line shaped like an encoder call; splitting must
// return the six arguments with the path byte for byte, including the empty path, shell
// metacharacters, trailing backslashes and non-ASCII bytes.
TEST(ArgumentRulesEscape, QuotedEscapedPathComesBackExactly) {
    const std::string paths[] = {
        R"(/home/u/a "quoted" name.avi)",
        R"(/x/ends with quote")",
        R"(/x/back\"slash)",
        R"(/x/two\\"slashes)",
        R"(/x/trailing\)",
        R"(/x/trailing\\)",
        R"(/x/"")",
        R"(/x/$(rm -rf ~) `id`; -y)",
        "/x/\xc3\xa9t\xc3\xa9 \xff.mp4",
        "",
    };
    for (const std::string& path : paths) {
        const std::string line = "-y -i \"" + EscapeQuotedArgument(path) + "\" -f psp \"" +
                                 EscapeQuotedArgument(path) + "\"";
        EXPECT_EQ(SplitArguments(line), (Args{"-y", "-i", path, "-f", "psp", path})) << path;
    }
}

TEST(ArgumentRulesEscape, OrdinaryPathIsUnchanged) {
    EXPECT_EQ(EscapeQuotedArgument("/home/u/My Videos/a b.avi"), "/home/u/My Videos/a b.avi");
    EXPECT_EQ(EscapeQuotedArgument(R"(/x/a\b)"), R"(/x/a\b)");
}

// A program folder with a blank in its path, holding executables and look-alikes.
class ArgumentRulesProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place and returns null on failure, which the
        // ASSERT turns into a failed test; root_ keeps a trailing slash so names append directly.
        std::string pattern = (fs::temp_directory_path() / "orv-args-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern + "/";
        fs::create_directory(root_ + "my app");
        MakeFile("my app/kodra", true);
        MakeFile("plain", false);
        fs::create_directory(root_ + "folder");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void MakeFile(const std::string& name, bool executable) {
        // The temporary stream writes and closes at the end of the statement, before the
        // permissions are set; owner_read alone leaves the file readable but not executable.
        std::ofstream(root_ + name) << "#!/bin/sh\n";
        fs::permissions(root_ + name, executable ? fs::perms::owner_all : fs::perms::owner_read);
    }
    std::string root_;
};

// Without quotes the line is cut at each blank in turn: root_ plus my names nothing, so the next
// prefix, ending after kodra, is taken.
TEST_F(ArgumentRulesProgram, UnquotedLineTriesPrefixesUpToEachBlank) {
    const std::string line = root_ + "my app/kodra -y -i \"a b\"";
    const auto found = FindLeadingProgram(line, "");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Token, root_ + "my app/kodra");
    EXPECT_EQ(found->File, root_ + "my app/kodra");
    EXPECT_EQ(SplitArguments(line.substr(found->Rest)), (Args{"-y", "-i", "a b"}));
}

TEST_F(ArgumentRulesProgram, ShortestExecutablePrefixWins) {
    // Once my exists and is executable, the first prefix already matches, so app/kodra becomes the
    // first argument.
    MakeFile("my", true);
    const auto found = FindLeadingProgram(root_ + "my app/kodra -y", "");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->File, root_ + "my");
    EXPECT_EQ(SplitArguments((root_ + "my app/kodra -y").substr(found->Rest)),
              (Args{"app/kodra", "-y"}));
}

TEST_F(ArgumentRulesProgram, QuotedTokenAndRelativeNameAreFound) {
    const auto quoted = FindLeadingProgram("\"" + root_ + "my app/kodra\" -y", "");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->Token, root_ + "my app/kodra");
    EXPECT_EQ(SplitArguments(("\"" + root_ + "my app/kodra\" -y").substr(quoted->Rest)),
              (Args{"-y"}));

    // A relative name is looked up in the base folder given as second argument; Token keeps the
    // text as written while File holds the full path.
    const auto relative = FindLeadingProgram("kodra -y", root_ + "my app/");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->Token, "kodra");
    EXPECT_EQ(relative->File, root_ + "my app/kodra");
}

TEST_F(ArgumentRulesProgram, LineWithoutAnExecutableFindsNothing) {
    const std::string lines[] = {
        "",
        "   ",
        root_ + "plain -y",   // not executable
        root_ + "folder -y",  // a folder
        root_ + "missing -y",
        "\"" + root_ + "my\" app/kodra",  // quoted text is taken as it stands
        "kodra -y",                       // relative, and not in the base folder
    };
    for (const std::string& line : lines) {
        EXPECT_FALSE(FindLeadingProgram(line, root_)) << line;
    }
}

TEST(ArgumentRulesKnownProgram, ProgramWithBlanksIsTheFirstToken) {
    const std::string program = "/opt/my app/kodra";
    const struct {
        std::string line;
        std::string token;
        Args rest;
    } cases[] = {
        {program + " -y -i \"a\"", program, {"-y", "-i", "a"}},
        {program, program, {}},
        {"\"" + program + "\" -y", program, {"-y"}},
        {"kodra -y", "kodra", {"-y"}},
    };
    for (const auto& c : cases) {
        // With the program given, no file system is needed: this path is never created, File is
        // always the given program, and Token is the text as it stands in the line, short name or
        // quoted path.
        const TLeadingProgram lead = LeadingToken(c.line, program);
        EXPECT_EQ(lead.Token, c.token) << c.line;
        EXPECT_EQ(lead.File, program);
        EXPECT_EQ(SplitArguments(c.line.substr(lead.Rest)), c.rest) << c.line;
    }
}

}  // namespace
