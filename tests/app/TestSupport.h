// Shared pieces of the window tests: the suite registry, scripted seams and
// a temporary program folder. The doubles of the ports all tests share are
// in PortDoubles.h.
#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PortDoubles.h"
#include "Ports.h"

// Suites register themselves; the test program runs the one named on its
// command line, or all of them.
using TSuiteFactory = std::function<std::unique_ptr<QObject>()>;
std::map<std::string, TSuiteFactory>& Suites();

#define ORV_TEST_SUITE(Class)                                                  \
    static const bool kRegistered##Class = [] {                                \
        Suites()[#Class] = [] { return std::unique_ptr<QObject>(new Class); }; \
        return true;                                                           \
    }()

// The built program folder (ORV_APP_DIR), ending in "/".
std::string BuiltAppDir();

struct TScriptedDesktop : IDesktop {
    std::vector<std::string> Opened;  // "folder:", "address:" or "file:" and the target
    void OpenFolder(const std::string& folder) override { Opened.push_back("folder:" + folder); }
    void OpenAddress(const std::string& address) override {
        Opened.push_back("address:" + address);
    }
    void OpenLocalFile(const std::string& path) override { Opened.push_back("file:" + path); }
};

// The mount table as the test writes it; one free space for every volume.
struct TScriptedVolumes : IVolumes {
    std::vector<TVolume> Volumes;
    int64_t Free = -1;
    std::vector<TVolume> MountedVolumes() override { return Volumes; }
    int64_t FreeBytes(const std::string&) override { return Free; }
};

// A temporary program folder holding copies of the chosen sibling files.
class TProgramFolder {
  public:
    TProgramFolder();
    bool IsValid() const { return dir_.isValid(); }
    // The folder, ending in "/".
    std::string Path() const;
    // Copies a file of the built program folder into this one.
    bool CopyFromBuild(const std::string& name);
    // Copies any file in under a name.
    bool CopyAs(const std::string& source, const std::string& name);
    bool Write(const std::string& name, const std::string& content);

  private:
    QTemporaryDir dir_;
};
