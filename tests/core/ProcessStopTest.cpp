/*
 * Tests how the common library stops encoder processes, looks them up by name and kills them,
 * using a scripted process table and a counting message pump. Each test adds entries to the table
 * and calls one library method. It then checks the recorded signals, the entries left, the pump's
 * sleep total and passes, and the messages written to log.txt in a fresh temporary app folder.
 * SetUp must run before any library call, because it wires the table and the pump into the ports
 * the library was built with.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FuncObjects.h"
#include "PortDoubles.h"
#include "Ports.h"
#include "Unit_CommonLib.h"

namespace fs = std::filesystem;

namespace {

// How a scripted process answers the signals it gets.
enum class Reaction { EndsOnTerm, EndsOnKill, NeverEnds };

struct TScriptedProcess {
    TProcessEntry Entry;
    Reaction Answer = Reaction::EndsOnTerm;
};

// A process list whose members end as their script says; every signal is
// recorded as "term PID" or "kill PID".
class ScriptedTable : public IProcessTable {
  public:
    // Counts every call so a test can tell how often the list was read. It returns copies of the
    // entries, so erasing from processes later leaves an earlier snapshot as it was.
    std::vector<TProcessEntry> Snapshot() override {
        ++snapshots;
        std::vector<TProcessEntry> list;
        for (const auto& p : processes) list.push_back(p.Entry);
        return list;
    }
    // The signal is recorded before the lookup, so an unknown pid still shows in signals. An
    // EndsOnKill process answers true to a plain term yet stays listed, so the caller finds it
    // again in its next snapshot. NeverEnds answers false to both signals and is never removed.
    bool Terminate(const TProcessEntry& process, bool force) override {
        signals.push_back((force ? "kill " : "term ") + std::to_string(process.Pid));
        auto it = std::find_if(processes.begin(), processes.end(), [&](const TScriptedProcess& p) {
            return p.Entry.Pid == process.Pid;
        });
        if (it == processes.end()) return false;
        if (it->Answer == Reaction::NeverEnds) return false;
        if (it->Answer == Reaction::EndsOnTerm || force) processes.erase(it);
        return true;
    }
    std::vector<TScriptedProcess> processes;
    std::vector<std::string> signals;
    int snapshots = 0;
};

class StopEncoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitFuncObjects();
        // mkdtemp rewrites the XXXXXX in place, which is why the pattern's own buffer is passed.
        // The app path ends in a slash so that dir_ + "log.txt" is where LogMessages reads the
        // log.
        std::string pattern = (fs::temp_directory_path() / "orv-stop-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
        TAppFunc::SetAppPath(dir_);
        ports_.Processes = &table_;
        ports_.Pump = &pump_;
    }
    void TearDown() override {
        // The app path is cleared before the folder goes. The error_code overload keeps a failed
        // removal from throwing out of TearDown.
        TAppFunc::SetAppPath("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Add(int pid, const std::string& name, Reaction answer = Reaction::EndsOnTerm) {
        table_.processes.push_back({{pid, name}, answer});
    }
    // The messages of log.txt, without their time stamps.
    std::vector<std::string> LogMessages() {
        std::ifstream in(dir_ + "log.txt", std::ios::binary);
        std::vector<std::string> messages;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // A line without '|' gives npos, and npos + 1 wraps to 0, so such a line is kept
            // whole. A trailing '\r' from a CRLF file is dropped first.
            messages.push_back(line.substr(line.find('|') + 1));
        }
        return messages;
    }
    int LogCount(const std::string& message) {
        const auto log = LogMessages();
        return static_cast<int>(std::count(log.begin(), log.end(), message));
    }

    std::string dir_;
    ScriptedTable table_;
    TCountingPump pump_;
    TPorts ports_;
    // Members are built in declaration order, so ports_ exists before lib_ is given it. Its
    // Processes and Pump pointers are only filled in SetUp.
    TCommonLib lib_{"/opt/orvanel/", ports_};
};

TEST_F(StopEncoderTest, NothingRunningReturnsAtOnceWithTwoFailedLookups) {
    Add(5, "bash");
    // Only bash runs, so the lookups for the path's name and the encoder's name both miss. The
    // result is two lookup errors, no signal and no sleep.
    lib_.StopEncoder("kodra");
    EXPECT_TRUE(table_.signals.empty());
    EXPECT_EQ(pump_.SleptMs, 0);
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{"Get Process id error.", "Get Process id error."}));
}

TEST_F(StopEncoderTest, EveryEncoderOfTheNameIsAskedToEnd) {
    Add(10, "kodra");
    Add(11, "ffmpeg");
    Add(12, "kodra");
    Add(13, "Kodra");  // another program: names are case-sensitive
    // The name taken is the path's last part, spaces in the folder notwithstanding. 10 and 12 end
    // on their first term, leaving 11 and 13, after one 100 ms pause and one pump pass.
    lib_.StopEncoder("/opt/my app/kodra");
    EXPECT_EQ(table_.signals, (std::vector<std::string>{"term 10", "term 12"}));
    ASSERT_EQ(table_.processes.size(), 2u);
    EXPECT_EQ(pump_.SleptMs, 100);
    EXPECT_EQ(pump_.Passes, 1);
}

TEST_F(StopEncoderTest, OtherNameIsStoppedFirstThenTheEncoder) {
    Add(20, "kodra");
    Add(21, "worker");
    lib_.StopEncoder("/usr/lib/worker");
    EXPECT_EQ(table_.signals, (std::vector<std::string>{"term 21", "term 20"}));
    EXPECT_TRUE(table_.processes.empty());
}

TEST_F(StopEncoderTest, EncoderDeafToTermIsKilledAfterAboutThreeSeconds) {
    Add(30, "kodra", Reaction::EndsOnKill);
    lib_.StopEncoder("kodra");
    ASSERT_FALSE(table_.signals.empty());
    EXPECT_EQ(table_.signals.back(), "kill 30");
    const auto terms = std::count(table_.signals.begin(), table_.signals.end(), "term 30");
    // With 100 ms between terms, 25 to 35 plain terms mean the kill came after about 2.5 to 3.5
    // seconds. The encoder then ends, so no stop error is logged.
    EXPECT_GE(terms * 100, 2500);
    EXPECT_LE(terms * 100, 3500);
    EXPECT_TRUE(table_.processes.empty());
    EXPECT_EQ(LogCount("Stop encoder error. ->kodra"), 0);
}

TEST_F(StopEncoderTest, UnstoppableEncoderIsGivenUpAfterAboutTenSecondsInAll) {
    Add(40, "kodra", Reaction::NeverEnds);
    // The path's name and the encoder's name are the same here: the two
    // lookups share one bound rather than waiting it out twice.
    lib_.StopEncoder("/opt/orvanel/kodra");
    // Ten seconds is 10000 ms of pump sleep, allowed one second either way.
    EXPECT_GE(pump_.SleptMs, 9000);
    EXPECT_LE(pump_.SleptMs, 11000);
    EXPECT_EQ(LogCount("Stop encoder error. ->kodra"), 1);
    EXPECT_GT(LogCount("Terminate process error."), 0);
    EXPECT_NE(std::find(table_.signals.begin(), table_.signals.end(), "kill 40"),
              table_.signals.end());
}

TEST_F(StopEncoderTest, MessagesAreProcessedBetweenAttempts) {
    // A handler running inside the stop may start another encoder: it is
    // stopped too before StopEncoder returns.
    Add(50, "kodra");
    bool started = false;
    // OnPass runs on each pump pass. The flag adds 51 only once, on the first pass after 50 has
    // been asked to end.
    pump_.OnPass = [&](int) {
        if (!started) Add(51, "kodra");
        started = true;
    };
    lib_.StopEncoder("kodra");
    EXPECT_EQ(table_.signals, (std::vector<std::string>{"term 50", "term 51"}));
    EXPECT_TRUE(table_.processes.empty());
}

TEST_F(StopEncoderTest, LookupTakesTheLaterMatchAndLogsOnlyAMiss) {
    Add(7, "kodra");
    Add(3, "kodra");
    Add(9, "other");
    // 7 is added before 3 and 3 is returned, so the later entry of the snapshot wins, not the
    // higher pid.
    EXPECT_EQ(lib_.GetProcessIdByName("kodra"), 3);
    EXPECT_EQ(LogCount("Get Process id error."), 0);
    EXPECT_EQ(lib_.GetProcessIdByName("KODRA"), 0);
    EXPECT_EQ(LogCount("Get Process id error."), 1);

    EXPECT_EQ(SysFunc->ProcessExists(ports_, "kodra"), 3);
    EXPECT_EQ(SysFunc->ProcessExists(ports_, "missing"), 0);
    EXPECT_EQ(LogCount("Get Process id error."), 1);  // ProcessExists logs nothing
    TPorts unwired;
    unwired.Processes = nullptr;
    // With no process table wired, the lookup gives 0 rather than failing.
    EXPECT_EQ(SysFunc->ProcessExists(unwired, "kodra"), 0);
}

TEST_F(StopEncoderTest, KillReportsTheLastMatchAndLogsAFailure) {
    Add(60, "kodra");
    Add(61, "/opt/app/kodra");  // an image name with a folder matches by its file name
    Add(62, "kodra", Reaction::NeverEnds);
    // Every match gets a term, 61 through its file name. The result follows the last match: 62
    // never ends, so the call returns false.
    EXPECT_FALSE(lib_.KillProcessByName("kodra"));
    EXPECT_EQ(table_.signals, (std::vector<std::string>{"term 60", "term 61", "term 62"}));
    EXPECT_EQ(LogCount("Terminate process error."), 1);

    table_.signals.clear();
    table_.processes = {{{70, "kodra"}, Reaction::NeverEnds},
                        {{71, "kodra"}, Reaction::EndsOnTerm}};
    EXPECT_TRUE(lib_.KillProcessByName("kodra"));
    EXPECT_FALSE(lib_.KillProcessByName("nothing"));
    // The count rises by one over these two calls. 70's failure is not logged when the later 71
    // ends, while the miss on "nothing" is.
    EXPECT_EQ(LogCount("Terminate process error."), 2);
}

}  // namespace
