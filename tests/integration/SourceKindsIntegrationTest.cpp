// Every kind of file the source list accepts, from the drop to the
// converted file: probed with the real probe, converted by the real encoder
// with the default MP4 profile.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AdvanceSystem.h"
#include "FuncObjects.h"
#include "IntegrationWorld.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "ProcessTable.h"
#include "config/UnitCustomProc.h"
#include "convert/ArgumentRules.h"
#include "convert/ConvertingLogic.h"

namespace fs = std::filesystem;

namespace {

TEST(IntegrationSourceKinds, EveryAcceptedKindIsAddedAndConverted) {
    const char* appDir = std::getenv("ORV_APP_DIR");
    ASSERT_NE(appDir, nullptr);
    ASSERT_TRUE(IsExecutableFile(std::string(appDir) + kEncoderName)) << appDir;
    TempFolder tmp("orv kinds ");

    std::vector<std::string> clips;
    // One clip is made for each accepted kind, named "kind " plus kind.ext without its first
    // character, followed by kind.ext in upper case.
    for (const ClipKind& kind : AcceptedClipKinds()) {
        // Upper-case names: the extension test ignores letter case.
        std::string ext = kind.ext;
        for (char& c : ext) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        const std::string clip = tmp.path + "kind " + (kind.ext + 1) + ext;
        // Each clip is 160x128 and 2 s long, encoded with the options of its kind.
        ASSERT_EQ(MakeClip(clip, "160x128", "2", kind.output).first, 0)
            << "ffmpeg could not make " << clip;
        clips.push_back(clip);
    }

    // The real probe fills in each row's duration when files are dropped; without it the duration
    // check below could not hold.
    TMediaProbe probe;
    TScriptedShutdown shutdown;
    // Pauses of 20 ms keep the batch short.
    integration::TIntegrationWorld w(appDir, tmp.path, 20);
    w.ports.Probe = &probe;
    w.ports.Shutdown = &shutdown;
    w.proc->Pauses = {20, 20, 20};
    const std::string outFolder = tmp.path + "out";
    w.forms.FrmMainForm.edtOutputFolder.SetText(outFolder);
    w.forms.FrmMainForm.chkShowOutputDirectory.SetChecked(false);

    // Dropped all at once, the way a file manager hands them over.
    w.proc->WMDropFiles(clips);
    TSourceList& list = w.forms.FrmMainForm.dxTreeSourceFileInfo;
    // Each dropped file gives one row, in drop order.
    ASSERT_EQ(list.RowCount(), static_cast<int>(clips.size()));
    for (int row = 0; row < list.RowCount(); ++row) {
        EXPECT_EQ(list.Text(row, colFileName), clips[static_cast<size_t>(row)]);
        EXPECT_EQ(list.Text(row, colDuration), "00:00:02") << clips[static_cast<size_t>(row)];
    }

    w.proc->CurIndex = 0;
    w.proc->ConvertFiles(list);

    EXPECT_TRUE(w.messages.Texts().empty()) << w.messages.Texts().front();
    for (const ClipKind& kind : AcceptedClipKinds()) {
        // The output keeps the lower-case base name and takes ".mp4", whatever case the source
        // extension had.
        const std::string output = outFolder + "/kind " + (kind.ext + 1) + ".mp4";
        SCOPED_TRACE(output);
        ASSERT_TRUE(fs::is_regular_file(output));
        const auto [status, probed] =
            ProbeEntries(output, "stream=codec_name,width,height:format=duration");
        ASSERT_EQ(status, 0) << probed;
        EXPECT_NE(probed.find("codec_name=mpeg4"), std::string::npos) << probed;
        EXPECT_NE(probed.find("codec_name=aac"), std::string::npos) << probed;
        // Every 160x128 source comes out as 320x240. ffprobe prints the height line directly after
        // the width line.
        EXPECT_NE(probed.find("width=320\nheight=240"), std::string::npos) << probed;
        const size_t at = probed.find("duration=");
        ASSERT_NE(at, std::string::npos) << probed;
        // at + 9 skips "duration=". Each output should last its clip's 2 s, within 0.3 s.
        EXPECT_NEAR(std::stod(probed.substr(at + 9)), 2.0, 0.3) << probed;
    }
}

}  // namespace
