// TCommonLib: the message box, the memory trim, the shutdown request and
// opening a folder, each through its port.
#include "Unit_CommonLib.h"

bool TCommonLib::ShowMsg(const std::string& text, int kind) {
    if (kind < 0 || kind > 3) return false;
    return ports_.Messages->ShowMsg(text, kind);
}

void TCommonLib::ClearMemory() {
    ports_.Memory->TrimWorkingSet();
    ports_.Pump->ProcessMessages();
}

bool TCommonLib::ShutDownComputer(std::string& reason) {
    EnableShutdownPrivilege();
    return PowerOffComputer(reason);
}

// Nothing to adjust: the shutdown request itself asks for the permission.
void TCommonLib::EnableShutdownPrivilege() {}

bool TCommonLib::PowerOffComputer(std::string& reason) {
    reason.clear();
    if (ports_.Shutdown->PowerOff(reason)) return true;
    if (reason.empty()) reason = "no reason was given";
    return false;
}

void TCommonLib::OpenFolder(const std::string& folder) {
    ports_.Desktop->OpenFolder(folder);
}
