// A row trimmed with the markers, through the strip's handlers, converts
// through the real encoder to a file of just the chosen range.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AdvanceSystem.h"
#include "FuncObjects.h"
#include "IntegrationWorld.h"
#include "MediaFixtures.h"
#include "ProcessTable.h"
#include "config/UnitCustomProc.h"
#include "convert/ArgumentRules.h"
#include "convert/ConvertingLogic.h"
#include "preview/TrimLogic.h"

namespace fs = std::filesystem;

namespace {

TEST(IntegrationTrim, MarkersSetTheRangeTheEncoderConverts) {
    const char* appDirText = std::getenv("ORV_APP_DIR");
    ASSERT_NE(appDirText, nullptr);
    const std::string appDir = appDirText;
    ASSERT_TRUE(IsExecutableFile(appDir + kEncoderName)) << appDir;
    TempFolder tmp("orv trim ");
    const std::string clip = tmp.path + "ten seconds.mkv";
    const auto [made, madeText] =
        MakeClip(clip, "160x120", "10", {"-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
    ASSERT_EQ(made, 0) << madeText;

    integration::TIntegrationWorld w(appDir, tmp.path, 10);
    w.proc->Pauses = {10, 10, 10};
    w.forms.FrmMainForm.edtOutputFolder.SetText(tmp.path + "out");

    TSourceList& list = w.forms.FrmMainForm.dxTreeSourceFileInfo;
    const int row = list.Append({"True", clip, "", "00:00:10", "00:00:00", "00:00:10", "00:00:10"});
    list.FocusAndSelect(row);
    TTrimLogic trim(*w.proc);
    TTrimStrip& strip = w.forms.FrmMainForm.Panel1;
    trim.actDxTreeListOnClickExecute();
    // The start marker dragged 50 pixels in: 50 * 121 div 260 = 23 %, 2 s.
    strip.SetPanel2Width(51);
    trim.Splitter1Moved();
    // The end marker nudged 90 pixels back with Shift and the right button:
    // 217 - 91 = 126, 126 * 121 div 260 = 58 %, 5 s.
    for (int i = 0; i < 9; ++i) trim.Panel3MouseDown(TMouseButton::Right, ssShift | ssRight);
    EXPECT_EQ(list.Text(row, colStartTime), "00:00:02");
    EXPECT_EQ(list.Text(row, colEndTime), "00:00:05");
    EXPECT_EQ(list.Text(row, colCutTime), "00:00:03");

    w.proc->CurIndex = 0;
    w.proc->ConvertFiles(list);

    EXPECT_TRUE(w.messages.Texts().empty()) << w.messages.Texts().front();
    const std::string output = tmp.path + "out/ten seconds.mp4";
    ASSERT_TRUE(fs::is_regular_file(output));
    const auto [probed, probe] = ProbeEntries(output, "format=duration", false);
    ASSERT_EQ(probed, 0) << probe;
    EXPECT_NEAR(std::stod(probe), 3.0, 0.3) << probe;
}

}  // namespace
