// The shared objects of the integration tests over a program folder, with
// the real runner and process list, a pump that really sleeps (the real
// encoder runs meanwhile), recorded message boxes and the log in a folder
// of the test's own.
#pragma once

#include <memory>
#include <string>

#include "AdvanceSystem.h"
#include "Forms.h"
#include "FuncObjects.h"
#include "PortDoubles.h"
#include "ProcessTable.h"
#include "Unit_CommonLib.h"
#include "config/UnitCustomProc.h"
#include "convert/ConvertingLogic.h"

namespace integration {

class TIntegrationWorld {
  public:
    TIntegrationWorld(const std::string& programFolder, const std::string& logFolder,
                      int chunkPauseMs = TAdvanceSystem::kChunkPauseMs)
        : runner(programFolder, chunkPauseMs) {
        TAppFunc::SetAppPath(logFolder);
        InitFuncObjects();
        ports.Pump = &pump;
        ports.Messages = &messages;
        ports.Runner = &runner;
        ports.Processes = &processes;
        lib = std::make_unique<TCommonLib>(programFolder, ports);
        proc = std::make_unique<TCustomProc>(*lib, forms);
        logic = std::make_unique<TConvertingLogic>(*proc);
        proc->ConvertingLogic = logic.get();
        proc->FillAllLists();
        proc->ApplyProfile();
    }
    ~TIntegrationWorld() { TAppFunc::SetAppPath(""); }
    TIntegrationWorld(const TIntegrationWorld&) = delete;
    TIntegrationWorld& operator=(const TIntegrationWorld&) = delete;

    TSleepingPump pump;
    TRecordingMessages messages;
    TAdvanceSystem runner;
    TProcessTable processes;
    TPorts ports;
    TForms forms;
    std::unique_ptr<TCommonLib> lib;
    std::unique_ptr<TCustomProc> proc;
    std::unique_ptr<TConvertingLogic> logic;
};

}  // namespace integration
