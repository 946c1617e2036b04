/*
 * Tests the system-facing calls of TCommonLib: message boxes, memory trimming, shutdown and
 * opening a folder. Every double writes into one shared journal, so each test checks both which
 * effects happened and their order. Members are built in declaration order, so the doubles exist
 * before ports_ and lib_, and the constructor then points the ports at them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortDoubles.h"
#include "Ports.h"
#include "Unit_CommonLib.h"

namespace {

using Journal = std::vector<std::string>;

class JournalMemory : public IMemoryTrim {
  public:
    explicit JournalMemory(Journal& j) : journal(j) {}
    void TrimWorkingSet() override { journal.push_back("trim"); }
    Journal& journal;
};

class JournalDesktop : public IDesktop {
  public:
    explicit JournalDesktop(Journal& j) : journal(j) {}
    void OpenFolder(const std::string& folder) override { journal.push_back("folder " + folder); }
    void OpenAddress(const std::string&) override {}
    void OpenLocalFile(const std::string&) override {}
    Journal& journal;
};

class SystemActionsTest : public ::testing::Test {
  protected:
    SystemActionsTest() {
        // Only ShowMsg calls enter the journal, as the kind followed by the text.
        messages_.OnCall = [this](const TRecordingMessages::Call& call) {
            if (call.Method == "ShowMsg")
                journal_.push_back("msg " + std::to_string(call.Kind) + " " + call.Text);
        };
        pump_.OnPass = [this](int) { journal_.push_back("pump"); };
        pump_.OnSleep = [this](int ms) { journal_.push_back("sleep " + std::to_string(ms)); };
        shutdown_.OnRequest = [this] { journal_.push_back("power off"); };
        ports_.Messages = &messages_;
        ports_.Pump = &pump_;
        ports_.Memory = &memory_;
        ports_.Shutdown = &shutdown_;
        ports_.Desktop = &desktop_;
    }
    Journal journal_;
    TRecordingMessages messages_;
    TCountingPump pump_;
    JournalMemory memory_{journal_};
    TScriptedShutdown shutdown_;
    JournalDesktop desktop_{journal_};
    TPorts ports_;
    TCommonLib lib_{"/opt/orvanel/", ports_};
};

TEST_F(SystemActionsTest, MessageKindsOutsideTheTableShowNothing) {
    const struct {
        int kind;
        bool shown;
    } cases[] = {{-1, false}, {0, true}, {1, true}, {2, true}, {3, true}, {4, false}};
    // Kinds 0 to 3 show a box and return true; -1 and 4 show nothing and return false.
    for (const auto& c : cases) {
        journal_.clear();
        EXPECT_EQ(lib_.ShowMsg("The path is invalid.", c.kind), c.shown) << c.kind;
        const Journal expected =
            c.shown ? Journal{"msg " + std::to_string(c.kind) + " The path is invalid."}
                    : Journal{};
        EXPECT_EQ(journal_, expected) << c.kind;
    }

    messages_.ShowMsgAnswer = false;  // a box that could not be shown
    // The result follows whether the box was shown, not only whether the kind is valid.
    EXPECT_FALSE(lib_.ShowMsg("x", 1));
}

TEST_F(SystemActionsTest, ClearMemoryTrimsThenLetsMessagesThrough) {
    lib_.ClearMemory();
    // Trimming comes before the message pass.
    EXPECT_EQ(journal_, (Journal{"trim", "pump"}));
}

TEST_F(SystemActionsTest, ShutdownAsksOnceAndSaysWhyItWasRefused) {
    const struct {
        bool accepted;
        const char* refusal;
        const char* reason;
    } cases[] = {
        {true, "", ""},
        {false, "Access denied", "Access denied"},
        {false, "", "no reason was given"},
    };
    // The reason is always overwritten: empty on success, the refusal text, or a fixed phrase when
    // the refusal is empty; each call asks for power off exactly once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        journal_.clear();
        shutdown_.Accepted = c.accepted;
        shutdown_.Refusal = c.refusal;
        std::string reason = "stale";
        EXPECT_EQ(lib_.ShutDownComputer(reason), c.accepted);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(journal_, Journal{"power off"});
    }
}

TEST_F(SystemActionsTest, FolderIsPassedOnUnchanged) {
    // Spaces and quotes pass through as given, and a folder that does not exist is still passed
    // on.
    lib_.OpenFolder("/home/u/my videos/\"out\"/");
    lib_.OpenFolder("/does/not/exist/");
    EXPECT_EQ(journal_, (Journal{"folder /home/u/my videos/\"out\"/", "folder /does/not/exist/"}));
}

}  // namespace
