// The rig of the preview and trim tests. Message boxes must never appear
// in the preview and the trimming.
#pragma once

#include "Forms.h"
#include "PortDoubles.h"
#include "Ports.h"
#include "config/UnitCustomProc.h"
#include "preview/PreviewLogic.h"
#include "preview/TrimLogic.h"

namespace previewtest {

// The preview and the trim handlers wired to a scripted player and
// recorded message boxes, over an empty list.
struct PlayerRig {
    TPorts ports;
    TScriptedPlayer player;
    TRecordingMessages messages;
    TCommonLib lib{"/nonexistent/", ports};
    TForms forms;
    TCustomProc proc{lib, forms};
    TPreviewLogic preview{proc};
    TTrimLogic trim{proc};

    PlayerRig() {
        ports.Player = &player;
        ports.Messages = &messages;
    }
    TMainFormModel& Form() { return forms.FrmMainForm; }
    TSourceList& List() { return forms.FrmMainForm.dxTreeSourceFileInfo; }
    TTrimStrip& Strip() { return forms.FrmMainForm.Panel1; }
};

}  // namespace previewtest
