/*
 * Provides the do-nothing port doubles that a fresh TPorts starts with. The constructor builds one
 * TNullPorts per set and points every port at its member. Replacing a port only swaps that
 * pointer, and the double stays alive behind it. Copies of a set share its doubles through the
 * shared pointer, so their pointers stay valid even after the original set is gone. Each double
 * answers as a cancelled dialog, a refusal or an unknown value would.
 */
#include "Ports.h"

namespace {

// Doubles that do nothing, so a test wires only the ports it looks at.
class NullPump : public IEventPump {
  public:
    void ProcessMessages() override {}
    void Sleep(int) override {}
};

class NullMessages : public IMessages {
  public:
    // True exactly for the kinds that would show a box, keeping the rule that another kind returns
    // false.
    bool ShowMsg(const std::string&, int kind) override { return kind >= 0 && kind <= 3; }
    int ShowInfoMsg(const std::string&, int kind) override {
        // Answers as a user who declines: OK where it is the only button, No where a choice is
        // offered, and mbNone for an unknown kind.
        return kind == 1 ? mbOK : (kind == 2 || kind == 3) ? mbNo : mbNone;
    }
    bool AskYesNo(const std::string&) override { return false; }
    // False means cancelled, and value is left as the caller passed it.
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    void ShowError(const std::string&) override {}
};

class NullDialogs : public IFileDialogs {
  public:
    std::vector<std::string> OpenFiles(const std::string&,
                                       const std::vector<TFileFilter>&) override {
        // An empty list is how a cancelled dialog reads.
        return {};
    }
    std::optional<std::string> ChooseFolder(const std::string&) override { return std::nullopt; }
};

class NullRunner : public IProcessRunner {
  public:
    TRunResult RunProcess(const std::string&, const std::string&,
                          const std::function<void(const std::string&)>&) override {
        // The default TRunResult has Started false and StartError 0, so the caller sees that
        // nothing could be started and the callback is never called.
        return {};
    }
};

class NullProcesses : public IProcessTable {
  public:
    // An empty list, so any lookup of a running process finds none.
    std::vector<TProcessEntry> Snapshot() override { return {}; }
    bool Terminate(const TProcessEntry&, bool) override { return false; }
};

class NullDesktop : public IDesktop {
  public:
    void OpenFolder(const std::string&) override {}
    void OpenAddress(const std::string&) override {}
    void OpenLocalFile(const std::string&) override {}
};

class NullShutdown : public IShutdown {
  public:
    bool PowerOff(std::string& reason) override {
        // Callers read reason when the request fails, so it is always filled.
        reason = "no shutdown here";
        return false;
    }
};

class NullMemory : public IMemoryTrim {
  public:
    void TrimWorkingSet() override {}
};

class NullProbe : public IMediaProbe {
  public:
    // A negative value is the interface's "cannot be probed".
    int64_t DurationMs(const std::string&) override { return -1; }
};

class NullPlayer : public IPlayer {
  public:
    // Failing to load keeps IsActive false, as the interface requires after a failure.
    bool Open(const std::string&) override { return false; }
    bool IsActive() const override { return false; }
    void Run() override {}
    void Pause() override {}
    void Stop() override {}
    void Close() override {}
    int64_t PositionMs() const override { return 0; }
    int64_t DurationMs() const override { return 0; }
    void SeekMs(int64_t) override {}
};

class NullWindows : public IConvertWindows {
  public:
    // The only double that keeps state, so the visibility checks around the progress window still
    // behave consistently.
    void ShowProgressWindow() override { visible_ = true; }
    void HideProgressWindow() override { visible_ = false; }
    bool ProgressWindowVisible() const override { return visible_; }
    void SetMainWindowEnabled(bool) override {}
    void EndProgram() override {}

  private:
    bool visible_ = false;
};

class NullVolumes : public IVolumes {
  public:
    std::vector<TVolume> MountedVolumes() override { return {}; }
    // -1 means the free space cannot be learnt.
    int64_t FreeBytes(const std::string&) override { return -1; }
};

}  // namespace

// The do-nothing doubles of one set of ports.
struct TNullPorts {
    NullPump pump;
    NullMessages messages;
    NullDialogs dialogs;
    NullRunner runner;
    NullProcesses processes;
    NullDesktop desktop;
    NullShutdown shutdown;
    NullMemory memory;
    NullProbe probe;
    NullPlayer player;
    NullWindows windows;
    NullVolumes volumes;
};

// Each constructed set gets fresh doubles, so changes one test makes to them, such as window
// visibility, never reach another set.
TPorts::TPorts() : nulls_(std::make_shared<TNullPorts>()) {
    Pump = &nulls_->pump;
    Messages = &nulls_->messages;
    Dialogs = &nulls_->dialogs;
    Runner = &nulls_->runner;
    Processes = &nulls_->processes;
    Desktop = &nulls_->desktop;
    Shutdown = &nulls_->shutdown;
    Memory = &nulls_->memory;
    Probe = &nulls_->probe;
    Player = &nulls_->player;
    Windows = &nulls_->windows;
    Volumes = &nulls_->volumes;
}
