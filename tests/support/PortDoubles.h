// Scripted doubles of the ports, shared by the tests and the benchmarks.
// Each records what the code under test asked of it and answers from the
// test's script; a hook lets a test act at the moment of a call. A double
// that must do something only one test needs is a small subclass there.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Ports.h"

// Message boxes recorded instead of shown, answered with each box's first
// button (OK, Yes) unless the test says otherwise.
class TRecordingMessages : public IMessages {
  public:
    struct Call {
        std::string Method;  // "ShowMsg", "ShowInfoMsg", "AskYesNo", "InputQuery", "ShowError"
        std::string Text;    // an input box's is its caption and prompt: "caption|prompt"
        int Kind = 0;
    };
    struct Prompt {
        std::string Caption, Text, Proposed;
    };

    // Script.
    bool ShowMsgAnswer = true;  // what a box of a listed kind reports
    bool YesNoAnswer = true;
    // One answer for each input box: a text to confirm, or nothing for
    // Cancel. With none left the box is cancelled.
    std::deque<std::optional<std::string>> InputAnswers;
    // Runs at each call, after it is recorded: a test's own reaction.
    std::function<void(const Call&)> OnCall;

    // What happened.
    std::vector<Call> Calls;
    std::vector<Prompt> Prompts;

    bool ShowMsg(const std::string& text, int kind) override {
        Record({"ShowMsg", text, kind});
        return kind >= 0 && kind <= 3 && ShowMsgAnswer;
    }
    int ShowInfoMsg(const std::string& text, int kind) override {
        Record({"ShowInfoMsg", text, kind});
        return kind == 1 ? mbOK : kind == 2 || kind == 3 ? mbYes : mbNone;
    }
    bool AskYesNo(const std::string& text) override {
        Record({"AskYesNo", text, 0});
        return YesNoAnswer;
    }
    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override {
        Prompts.push_back({caption, prompt, value});
        Record({"InputQuery", caption + "|" + prompt, 0});
        if (InputAnswers.empty()) return false;
        const std::optional<std::string> answer = InputAnswers.front();
        InputAnswers.pop_front();
        if (!answer) return false;
        value = *answer;
        return true;
    }
    void ShowError(const std::string& text) override { Record({"ShowError", text, 0}); }

    int Count() const { return static_cast<int>(Calls.size()); }
    int Count(const std::string& method) const {
        int n = 0;
        for (const Call& call : Calls) n += call.Method == method;
        return n;
    }
    // The texts of the messages, information boxes and error reports, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Call& call : Calls)
            if (call.Method == "ShowMsg" || call.Method == "ShowInfoMsg" ||
                call.Method == "ShowError")
                texts.push_back(call.Text);
        return texts;
    }
    // Each message as "kind text", in order.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const Call& call : Calls)
            if (call.Method == "ShowMsg")
                boxes.push_back(std::to_string(call.Kind) + " " + call.Text);
        return boxes;
    }
    // The values each input box proposed, in order.
    std::vector<std::string> Proposed() const {
        std::vector<std::string> proposed;
        for (const Prompt& p : Prompts) proposed.push_back(p.Proposed);
        return proposed;
    }

  private:
    void Record(const Call& call) {
        Calls.push_back(call);
        if (OnCall) OnCall(call);
    }
};

// A pump whose passes and sleeps return at once and are counted; a hook
// runs what the user or other handlers do during a pass.
class TCountingPump : public IEventPump {
  public:
    int Passes = 0;
    int SleptMs = 0;
    std::function<void(int pass)> OnPass;
    std::function<void(int ms)> OnSleep;

    void ProcessMessages() override {
        ++Passes;
        // A copy: the hook may replace or clear itself.
        if (OnPass) {
            auto hook = OnPass;
            hook(Passes);
        }
    }
    void Sleep(int ms) override {
        SleptMs += ms;
        if (OnSleep) OnSleep(ms);
    }
};

// A pump that really sleeps, for tests and benchmarks where a real process
// runs meanwhile.
class TSleepingPump : public IEventPump {
  public:
    void ProcessMessages() override {}
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// A media player that keeps the state a real one would, records the calls
// that act on a file ("Open path", "Run", "Pause", "Stop", "Seek ms"),
// counts the stops, and fails where the test says.
class TScriptedPlayer : public IPlayer {
  public:
    enum class State { Closed, Stopped, Running, Paused };

    // Script.
    std::set<std::string> Unplayable;  // Open reports failure
    bool OpenThrows = false;
    bool RunThrows = false;
    bool PauseThrows = false;
    bool StopThrows = false;
    int64_t Position = 0;
    int64_t Duration = 0;

    // What happened.
    State Now = State::Closed;
    std::string Loaded;
    std::vector<std::string> Calls;
    std::vector<int64_t> Seeks;
    int Stops = 0;

    bool Open(const std::string& path) override {
        Calls.push_back("Open " + path);
        Unload();
        if (OpenThrows) throw std::runtime_error("no decoder");
        if (Unplayable.count(path)) return false;
        Loaded = path;
        Now = State::Stopped;
        return true;
    }
    bool IsActive() const override { return Now != State::Closed; }
    void Run() override {
        Calls.push_back("Run");
        if (RunThrows) throw std::runtime_error("cannot run");
        Now = State::Running;
    }
    void Pause() override {
        Calls.push_back("Pause");
        if (PauseThrows) throw std::runtime_error("cannot pause");
        Now = State::Paused;
    }
    void Stop() override {
        Calls.push_back("Stop");
        ++Stops;
        if (StopThrows) throw std::runtime_error("cannot stop");
        Now = State::Stopped;
    }
    void Close() override { Unload(); }
    int64_t PositionMs() const override { return Position; }
    int64_t DurationMs() const override { return Duration; }
    void SeekMs(int64_t ms) override {
        Calls.push_back("Seek " + std::to_string(ms));
        Seeks.push_back(ms);
        Position = ms;
    }

  private:
    void Unload() {
        Now = State::Closed;
        Loaded.clear();
    }
};

// A process list as the test writes it: a process leaves it when it is
// terminated, unless it is stubborn.
class TListedProcesses : public IProcessTable {
  public:
    std::vector<TProcessEntry> Entries;
    std::set<int> Stubborn;  // ids a signal reaches but never ends
    int Terminations = 0;

    std::vector<TProcessEntry> Snapshot() override { return Entries; }
    bool Terminate(const TProcessEntry& process, bool) override {
        ++Terminations;
        if (Stubborn.count(process.Pid)) return true;
        const auto before = Entries.size();
        std::erase_if(Entries, [&](const TProcessEntry& e) { return e.Pid == process.Pid; });
        return Entries.size() != before;
    }
    bool Has(int pid) const {
        return std::any_of(Entries.begin(), Entries.end(),
                           [pid](const TProcessEntry& e) { return e.Pid == pid; });
    }
};

// The request to switch the computer off, refused unless the test accepts
// it; never the real one.
class TScriptedShutdown : public IShutdown {
  public:
    bool Accepted = false;
    std::string Refusal;  // the reason given when refused
    int Requests = 0;
    std::function<void()> OnRequest;

    bool PowerOff(std::string& reason) override {
        ++Requests;
        if (OnRequest) OnRequest();
        if (!Accepted) reason = Refusal;
        return Accepted;
    }
};
