/*
 * Tests how the converting window's refresh reads the encoder's output and moves its two progress
 * bars. It also tests how showing the window resets it and runs the dot animation, and how the two
 * stop commands end a batch. The parser cases drive actRefreshProgressExecute through the text of
 * statState, while the fixture cases feed chunks through EncoderOutputProc, which both shows a
 * chunk and moves the bars. RefreshCount tells whether a file's first chunk has passed, and
 * Duration gives the per-file bar's maximum in seconds. CurIndex and RowCount drive the overall
 * bar, at 100 per row.
 */
#include <gtest/gtest.h>

#include "EngineTestKit.h"
#include "Errors.h"

using engine_test::EngineFixture;
using engine_test::TEngineWorld;

namespace {

// The codec text decides which line shape the parser expects. A video line has its time in the
// fifth '='-separated piece, a sound line, whose codec text holds -vn, in the third.
const char* const kVideoCodec = " -vcodec mpeg4 -acodec aac";
const char* const kSoundCodec = " -acodec aac -vn";

// A refresh in the middle of a file: the first chunk has been seen and the
// per-file bar stands at 7.
void MidFile(TEngineWorld& w, const std::string& codec, const std::string& duration) {
    // RefreshCount 1 puts the refresh past the file's first chunk, so the bar may move. Position 7
    // marks a case that must leave the bar alone.
    w.lib->ConvertParam.CodecOptions = codec;
    w.proc->Duration = duration;
    w.proc->RowCount = 1;
    w.proc->RefreshCount = 1;
    w.forms.frmConverting.ProgressBar1.SetMax(120);
    w.forms.frmConverting.ProgressBar1.SetPosition(7);
}

TEST(ProgressParser, TakesTheElapsedSecondsFromEachShapeOfChunk) {
    const struct {
        const char* name;
        const char* codec;
        std::string chunk;
        int position;  // 7: the bar did not move
    } cases[] = {
        {"video line", kVideoCodec,
         "frame=  123 q=2.0 size=    1234kB time=45.60 bitrate= 221.5kbits/s\r", 45},
        {"sound line", kSoundCodec, "size=    1234kB time=12.80 bitrate= 221.5kbits/s\r", 12},
        {"sound type with leading blanks in its codec text", "   -acodec mp3 -vn",
         "size= 1kB time=33.9 bitrate= 1", 33},
        {"the H.264 type reads like the video type", " -vcodec h264 -acodec aac",
         "frame=  123 q=2.0 size=    1234kB time=45.60 bitrate= 221.5kbits/s\r", 45},
        {"pieces by position only", kVideoCodec, "a=b=c=d=45.6 x=y", 45},
        {"video line cut after its time", kVideoCodec, "frame= 1 q=2.0 size= 1kB time=45.6", 45},
        {"video line cut before its time", kVideoCodec, "frame= 1 q=2.0 size= 1kB time", 7},
        {"sound line cut after its time: too few pieces", kSoundCodec, "size= 1kB time=12.8", 7},
        {"several lines: the first line's time counts", kVideoCodec,
         "frame= 1 q=1 size= 1kB time=10.00 bitrate= 1\rframe= 2 q=1 size= 2kB time=11.00 "
         "bitrate= 2\r",
         10},
        {"no fraction", kVideoCodec, "a=b=c=d=90 bitrate=y", 90},
        {"beyond the length shows as the end", kVideoCodec, "a=b=c=d=500.0=y", 120},
        {"the not-yet-known value", kVideoCodec, "a=b=c=d=10000000000.00 x=y", 7},
        {"the not-yet-known value for sound", kSoundCodec, "size= 1kB time=10000000000.00 b= 1", 7},
        {"an empty time piece", kVideoCodec, "a=b=c=d==y", 7},
        {"no whole seconds before the point read as 0", kVideoCodec, "a=b=c=d=.5=y", 0},
        {"a time piece without digits", kVideoCodec, "a=b=c=d=-+ x=y", 7},
        {"a time piece of letters", kVideoCodec, "a=b=c=d=abc x=y", 7},
        {"a time piece of letters for sound", kSoundCodec, "size= 1kB time=N/A bitrate= 1", 7},
        // The encoder's error line names files, and a file name may hold "=".
        {"an error line whose file name holds \"=\"", kVideoCodec,
         "kodra: cannot read \"/v/a=b=c=d=5.avi\": Invalid data found when processing input\n", 7},
        {"the same for sound", kSoundCodec, "kodra: cannot read \"/v/x=1=2=3.avi\": x\n", 7},
        {"an error line, then a progress line", kVideoCodec,
         "kodra: cannot read \"/v/a=b=c=d=5.avi\": x\nframe= 1 q=1 size= 1kB time=10.00 "
         "bitrate= 1\r",
         10},
        {"a progress line, then an error line", kSoundCodec,
         "size= 1kB time=20.00 bitrate= 1\rkodra: cannot write the output \"/o/a=1=2.m4a\": "
         "No space left on device\n",
         20},
        {"\"kodra: \" inside a line is no error line", kVideoCodec,
         "frame= 1 q=1 size= 1kB time=30.00 bitrate= kodra: 1\r", 30},
        {"no \"=\" at all", kVideoCodec, "Press [q] to stop\r\n", 7},
        {"empty chunk", kVideoCodec, "", 7},
    };
    // Each case gets a fresh world, so no case sees bars or counters that another left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEngineWorld w;
        MidFile(w, c.codec, "120");
        w.forms.frmConverting.statState.SetText(c.chunk);
        // Seconds are cut, not rounded: 45.60 gives 45 and .5 gives 0. A time past the 120 s
        // length shows as 120, while 10000000000.00 or a piece with no number leaves the bar at 7.
        // A line starting with "kodra: " is skipped whatever '=' its file names hold, and the
        // first line that is not such an error line counts.
        w.logic->actRefreshProgressExecute();
        // A sound line needs a fourth piece after its time. "size= 1kB time=12.8" has only three
        // and moves nothing, while a video line cut right after its time still counts.
        EXPECT_EQ(w.forms.frmConverting.ProgressBar1.Position(), c.position);
        // Max stays at the 120 s Duration in every case: only the position changes.
        EXPECT_EQ(w.forms.frmConverting.ProgressBar1.Max(), 120);
    }
}

class Progress : public EngineFixture {};

TEST_F(Progress, TheFirstChunkOfAFileMovesNothing) {
    TProgressFormModel& f = forms.frmConverting;
    proc->RowCount = 3;
    proc->CurIndex = 1;
    lib->ConvertParam.CodecOptions = kVideoCodec;
    proc->Duration = "100";
    logic->FormShow();
    proc->RefreshCount = 0;
    // RefreshCount 0 marks the first chunk. The chunk is shown, but the bars keep FormShow's 0 of
    // 1 and the counter keeps its start-up text.
    proc->EncoderOutputProc("a=b=c=d=40.0 x=y");
    EXPECT_EQ(f.statState.Text(), "a=b=c=d=40.0 x=y");
    EXPECT_EQ(f.ProgressBar1.Position(), 0);
    EXPECT_EQ(f.ProgressBar1.Max(), 1);
    EXPECT_EQ(f.pbTotal.Max(), 1);
    EXPECT_EQ(f.lblPersent.Text(), "Current: 1, Total: 3");

    // The second chunk moves the bar to 40 of Duration 100. It sets the overall maximum to 3 rows
    // × 100 = 300 and counts CurIndex 1 as file 2.
    proc->EncoderOutputProc("a=b=c=d=40.0 x=y");
    EXPECT_EQ(f.ProgressBar1.Position(), 40);
    EXPECT_EQ(f.ProgressBar1.Max(), 100);
    EXPECT_EQ(f.pbTotal.Max(), 300);
    EXPECT_EQ(f.lblPersent.Text(), "Current: 2 , Total: 3.");
}

// An error line may reach the program in two chunks; its second half starts
// no line of its own but must not move the bar either.
TEST_F(Progress, AnErrorLineCutAcrossChunksMovesNothing) {
    MidFile(*this, kVideoCodec, "120");
    proc->EncoderOutputProc("kodra: cannot read \"/v/a=b");
    proc->EncoderOutputProc("=c=d=e=5.avi\": Invalid data found when processing input\n");
    EXPECT_EQ(forms.frmConverting.ProgressBar1.Position(), 7);
    // A progress line in the next chunk moves the bar again, to 9.
    proc->EncoderOutputProc("frame= 1 q=1 size= 1kB time=9.00 bitrate= 1\r");
    EXPECT_EQ(forms.frmConverting.ProgressBar1.Position(), 9);
}

TEST_F(Progress, TheOverallBarAddsThePreviousPercentageToTheRowsDone) {
    TProgressFormModel& f = forms.frmConverting;
    lib->ConvertParam.CodecOptions = kVideoCodec;
    proc->RowCount = 3;
    proc->CurIndex = 2;
    proc->Duration = "120";
    proc->RefreshCount = 1;
    f.ProgressBar1.SetMax(120);
    f.ProgressBar1.SetPosition(60);
    f.statState.SetText("a=b=c=d=90.0 x=y");
    // Overall position = CurIndex × 100 + the previous per-file percentage: 2 × 100 + 60 / 120 ×
    // 100 = 250. The label counts CurIndex 2 as file 3.
    logic->actRefreshProgressExecute();
    // The per-file half of the previous refresh, not the new 90 s.
    EXPECT_EQ(f.pbTotal.Max(), 300);
    EXPECT_EQ(f.pbTotal.Position(), 250);
    EXPECT_EQ(f.lblPersent.Text(), "Current: 3 , Total: 3.");
    EXPECT_EQ(f.ProgressBar1.Position(), 90);
}

TEST_F(Progress, AnEmptyLengthLeavesTheOverallBarAndCounterAsTheyWere) {
    TProgressFormModel& f = forms.frmConverting;
    lib->ConvertParam.CodecOptions = kVideoCodec;
    proc->RowCount = 2;
    proc->CurIndex = 1;
    proc->RefreshCount = 1;
    f.pbTotal.SetMax(200);
    f.pbTotal.SetPosition(50);
    f.lblPersent.SetText("Current: 1 , Total: 2.");
    f.ProgressBar1.SetMax(0);  // left so by a file whose end equals its start
    // A length of 0 or below gives a per-file bar of 0 of 0. It leaves pbTotal at 50 and the
    // counter text unchanged.
    for (const std::string duration : {"0", "-30"}) {
        SCOPED_TRACE(duration);
        proc->Duration = duration;
        f.statState.SetText("a=b=c=d=5.0 x=y");
        EXPECT_NO_THROW(logic->actRefreshProgressExecute());
        EXPECT_EQ(f.pbTotal.Position(), 50);
        EXPECT_EQ(f.lblPersent.Text(), "Current: 1 , Total: 2.");
        // A negative length is an empty bar, not an error.
        EXPECT_EQ(f.ProgressBar1.Max(), 0);
        EXPECT_EQ(f.ProgressBar1.Position(), 0);
    }
    proc->Duration = "";
    // An empty Duration is no number and throws EConvertError, unlike a length of 0 or a negative
    // one.
    EXPECT_THROW(logic->actRefreshProgressExecute(), EConvertError);
}

TEST_F(Progress, ShowingResetsTheWindowAndTheDotsRunFromLeftToRight) {
    TProgressFormModel& f = forms.frmConverting;
    lib->ConvertParam.SourceFile = "/clips/a.avi";
    proc->RowCount = 3;
    f.ProgressBar1.SetMax(50);
    f.ProgressBar1.SetPosition(20);
    f.pbTotal.SetMax(300);
    f.pbTotal.SetPosition(120);
    logic->AnimStep = 4;
    f.imgDots[3].SetChecked(true);
    logic->FormShow();
    // Showing twice checks that the reset gives the same state on a repeated show: AnimStep, bars
    // and dots are set, not added to.
    logic->FormShow();
    EXPECT_EQ(logic->AnimStep, 0);
    EXPECT_TRUE(f.tmrChanging.Checked());
    EXPECT_EQ(f.lblCurFileName.Text(), "/clips/a.avi");
    EXPECT_EQ(f.lblPersent.Text(), "Current: 1, Total: 3");
    EXPECT_EQ(f.ProgressBar1.Max(), 1);
    EXPECT_EQ(f.ProgressBar1.Position(), 0);
    EXPECT_EQ(f.pbTotal.Max(), 1);
    EXPECT_EQ(f.pbTotal.Position(), 0);
    for (const TCheckValue& dot : f.imgDots) EXPECT_FALSE(dot.Checked());

    // Each timer tick lights the next of the six dots and clears the rest. After dot 6 it wraps to
    // dot 1.
    for (int lit : {1, 2, 3, 4, 5, 6, 1, 2}) {
        logic->tmrChangingTimer();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(f.imgDots[i].Checked(), i + 1 == lit) << lit;
    }
}

// The two stop commands, answered No and Yes.
class ProgressStop : public EngineFixture {
  protected:
    // Four rows are set up with CurIndex 1 and RowCount 4, the progress window shown and the main
    // window disabled. There are two entries under the encoder path's file name and one other, so
    // a stop can be seen to remove only the kodra entries. The journal is cleared last so that
    // only the stop's own events are compared.
    void SetUp() override {
        for (int i = 0; i < 4; ++i) AddRow("/clips/" + std::to_string(i) + ".avi");
        lib->ConvertParam.EncoderPath = appDir + "kodra";
        proc->CurIndex = 1;
        proc->RowCount = 4;
        windows.ShowProgressWindow();
        windows.SetMainWindowEnabled(false);
        TProgressFormModel& f = forms.frmConverting;
        f.ProgressBar1.SetMax(100);
        f.ProgressBar1.SetPosition(40);
        f.pbTotal.SetMax(400);
        f.pbTotal.SetPosition(140);
        f.lblPersent.SetText("Current: 2 , Total: 4.");
        processes.Entries = {{10, "kodra"}, {11, "kodra"}, {12, "other"}};
        journal.clear();
    }
};

TEST_F(ProgressStop, AnsweringNoChangesNothing) {
    // Answering No, the stop button and closing each ask once, with their own texts, and FormClose
    // returns false.
    messages.YesNoAnswer = false;
    logic->btnStop1Click();
    EXPECT_FALSE(logic->FormClose());
    EXPECT_EQ(journal, (engine_test::Journal{"ask Are you sure you want to stop the work ? ",
                                             "ask Are you sure to stop processing ?"}));
    EXPECT_EQ(proc->CurIndex, 1);
    EXPECT_FALSE(proc->BatchStopped());
    EXPECT_EQ(processes.Entries.size(), 3u);
    EXPECT_EQ(forms.frmConverting.ProgressBar1.Position(), 40);
    EXPECT_EQ(forms.frmConverting.lblPersent.Text(), "Current: 2 , Total: 4.");
}

TEST_F(ProgressStop, StopEndsTheBatchStopsTheEncoderAndResetsTheBars) {
    // YesNoAnswer keeps its default here, which the "hide" and "main on" events show is a Yes.
    // CurIndex jumps to RowCount 4, both kodra entries are gone, and the bars and counter are
    // reset.
    logic->btnStop1Click();
    EXPECT_EQ(
        Events({"ask", "hide", "main"}),
        (engine_test::Journal{"ask Are you sure you want to stop the work ? ", "hide", "main on"}));
    EXPECT_FALSE(windows.ProgressWindowVisible());
    EXPECT_EQ(proc->CurIndex, 4);
    EXPECT_TRUE(proc->BatchStopped());
    ASSERT_EQ(processes.Entries.size(), 1u);
    EXPECT_EQ(processes.Entries[0].Name, "other");
    TProgressFormModel& f = forms.frmConverting;
    EXPECT_EQ(f.ProgressBar1.Position(), 0);
    EXPECT_EQ(f.pbTotal.Max(), 0);
    EXPECT_EQ(f.pbTotal.Position(), 0);
    EXPECT_EQ(f.lblPersent.Text(), "Current: 1, Total: ...");
}

TEST_F(ProgressStop, ClosingEndsTheBatchButKeepsTheBars) {
    // Closing asks its own question and ends the batch and the encoder in the same way, but leaves
    // the bars and counter as they were.
    EXPECT_TRUE(logic->FormClose());
    EXPECT_EQ(Events({"ask", "hide", "main"}),
              (engine_test::Journal{"ask Are you sure to stop processing ?", "hide", "main on"}));
    EXPECT_EQ(proc->CurIndex, 4);
    EXPECT_TRUE(proc->BatchStopped());
    EXPECT_EQ(processes.Entries.size(), 1u);
    TProgressFormModel& f = forms.frmConverting;
    EXPECT_EQ(f.ProgressBar1.Position(), 40);
    EXPECT_EQ(f.pbTotal.Position(), 140);
    EXPECT_EQ(f.lblPersent.Text(), "Current: 2 , Total: 4.");
}

}  // namespace
