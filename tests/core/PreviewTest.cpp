/*
 * Tests of the preview logic against a scripted player. Each case builds a fresh PreviewRig with
 * two rows, drives the button, list and timer handlers, and checks what is shown through
 * ExpectShown. The state table walks transitions among empty, playing and paused from a prepared
 * start state and checks whether the player got any calls. The clock tests feed positions through
 * Tick into the timer handler to check the time text, the bar, stopping at end of file, and the
 * pause at the end marker, which rewinds to 0. The failure fixture points the app path at a
 * temporary folder per test and reads its log.txt.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FuncObjects.h"
#include "ScriptedPlayer.h"
#include "preview/PreviewLogic.h"
#include "preview/TrimLogic.h"

namespace {

using previewtest::PlayerRig;
using PlayerState = TScriptedPlayer::State;

// The scripted durations match the duration column of the rows below, 10 s and 20 s.
const std::string kA = "/v/a.avi";  // 10 s
const std::string kB = "/v/b.avi";  // 20 s

// The preview wired to a scripted player, with two rows in the list.
struct PreviewRig : PlayerRig {
    PreviewRig() {
        // The duration text in each row is what a double click turns into SelFileDuration.
        List().Append({"True", kA, "1 KB", "00:00:10", "00:00:00", "00:00:10", "00:00:10"});
        List().Append({"True", kB, "1 KB", "00:00:20", "00:00:00", "00:00:20", "00:00:20"});
    }
    // Clears first, so a row selected in an earlier step does not stay selected. A negative row
    // leaves nothing selected.
    void SelectOnly(int row) {
        List().ClearSelection();
        if (row >= 0) List().SetSelected(row, true);
    }
    void PlayA() {
        SelectOnly(0);
        preview.btnPlayClick();
    }
    // Sets the scripted player's position before firing the timer handler, so the tick reads it as
    // the playback time in milliseconds.
    void Tick(int64_t positionMs) {
        player.Position = positionMs;
        preview.dstrckbrMainformTimer();
    }
};

enum class Shown { Empty, Playing, Paused };

// Paused and Playing share the checks that the file is held by the lib and the player and that the
// logo is hidden. Only Playing also has IsPlaying, the checked track bar and a running player.
// Empty also needs the clock text and bar reset and the player closed.
void ExpectShown(PreviewRig& rig, Shown shown, const std::string& file) {
    TMainFormModel& form = rig.Form();
    switch (shown) {
        case Shown::Empty:
            EXPECT_EQ(rig.lib.PlayFileName, "");
            EXPECT_FALSE(rig.proc.IsPlaying);
            EXPECT_TRUE(form.panLogo.Checked());
            EXPECT_FALSE(form.dstrckbrMainform.Checked());
            EXPECT_EQ(form.pnlCurTime.Text(), "00:00:00");
            EXPECT_EQ(form.pbPlayState.Position(), 0);
            EXPECT_EQ(rig.player.Now, PlayerState::Closed);
            break;
        case Shown::Playing:
        case Shown::Paused: {
            const bool playing = shown == Shown::Playing;
            EXPECT_EQ(rig.lib.PlayFileName, file);
            EXPECT_EQ(rig.player.Loaded, file);
            EXPECT_EQ(rig.proc.IsPlaying, playing);
            EXPECT_FALSE(form.panLogo.Checked());
            EXPECT_EQ(form.dstrckbrMainform.Checked(), playing);
            EXPECT_EQ(rig.player.Now, playing ? PlayerState::Running : PlayerState::Paused);
            break;
        }
    }
}

struct Transition {
    const char* name;
    Shown from;
    std::function<void(PreviewRig&)> act;
    Shown to;
    std::string file;
    // When set, the action may make no player call at all, which is checked by the length of the
    // call log.
    bool playerUntouched;
};

TEST(PreviewStateTable, EveryTransition) {
    const auto play = [](PreviewRig& r) { r.preview.btnPlayClick(); };
    const auto pause = [](PreviewRig& r) { r.preview.btnPauseClick(); };
    const auto stop = [](PreviewRig& r) { r.preview.RzBmpButton1Click(); };
    // Builds an action that selects exactly one row and then double-clicks the list.
    const auto dblClickRow = [](int row) {
        return [row](PreviewRig& r) {
            r.SelectOnly(row);
            r.preview.dxTreeSourceFileInfoDblClick();
        };
    };
    // A single click runs the trim action's list handler, which the table expects to empty the
    // player when another file's row is clicked.
    const auto clickRow = [](int row) {
        return [row](PreviewRig& r) {
            r.SelectOnly(row);
            r.trim.actDxTreeListOnClickExecute();
        };
    };
    // Double-clicking the row that is already playing pauses it instead of reopening it, while
    // another row switches file and plays. Play while playing and pause while paused leave the
    // player untouched.
    const Transition cases[] = {
        {"play with a selected row", Shown::Empty, [](PreviewRig& r) { r.PlayA(); }, Shown::Playing,
         kA, false},
        {"play with nothing selected", Shown::Empty,
         [](PreviewRig& r) {
             r.SelectOnly(-1);
             r.preview.btnPlayClick();
         },
         Shown::Empty, "", true},
        {"double click a row", Shown::Empty, dblClickRow(1), Shown::Playing, kB, false},
        {"stop while empty", Shown::Empty, stop, Shown::Empty, "", true},
        {"pause button", Shown::Playing, pause, Shown::Paused, kA, false},
        {"double click the playing row", Shown::Playing, dblClickRow(0), Shown::Paused, kA, false},
        {"play while playing", Shown::Playing, play, Shown::Playing, kA, true},
        {"double click the paused row", Shown::Paused, dblClickRow(0), Shown::Paused, kA, false},
        {"pause while paused", Shown::Paused, pause, Shown::Paused, kA, true},
        {"play resumes", Shown::Paused, play, Shown::Playing, kA, false},
        {"stop button while playing", Shown::Playing, stop, Shown::Empty, "", false},
        {"stop button while paused", Shown::Paused, stop, Shown::Empty, "", false},
        {"rows removed", Shown::Playing, [](PreviewRig& r) { r.proc.StopVideo(); }, Shown::Empty,
         "", false},
        {"click on another file's row", Shown::Playing, clickRow(1), Shown::Empty, "", false},
        {"click on the playing file's row", Shown::Playing, clickRow(0), Shown::Playing, kA, true},
        {"double click another row while playing", Shown::Playing, dblClickRow(1), Shown::Playing,
         kB, false},
        {"double click another row while paused", Shown::Paused, dblClickRow(1), Shown::Playing, kB,
         false},
        {"end of the media", Shown::Playing, [](PreviewRig& r) { r.preview.MediaEnded(); },
         Shown::Empty, "", false},
    };
    for (const Transition& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewRig rig;
        // Each case reaches its from state by playing row A and, for Paused, pausing it.
        if (c.from != Shown::Empty) rig.PlayA();
        if (c.from == Shown::Paused) rig.preview.btnPauseClick();
        if (c.from != Shown::Empty) {
            // Played for a while, so that emptying shows in the time and bar.
            rig.Form().pnlCurTime.SetText("00:00:07");
            rig.Form().pbPlayState.SetPosition(7);
        }
        // Only calls made after this point belong to the action.
        const size_t callsBefore = rig.player.Calls.size();
        c.act(rig);
        ExpectShown(rig, c.to, c.file);
        if (c.playerUntouched) {
            EXPECT_EQ(rig.player.Calls.size(), callsBefore);
        }
        // No transition may show a message box.
        EXPECT_EQ(rig.messages.Count(), 0);
    }
}

TEST(PreviewButtons, PlayOpensEverySelectedRowAndTheLastStays) {
    PreviewRig rig;
    rig.List().SetSelected(0, true);
    rig.List().SetSelected(1, true);
    rig.preview.btnPlayClick();
    // Every selected row is opened and run in turn, so the last one, B, stays loaded.
    EXPECT_EQ(rig.player.Calls,
              (std::vector<std::string>{"Open " + kA, "Run", "Open " + kB, "Run"}));
    ExpectShown(rig, Shown::Playing, kB);
}

TEST(PreviewButtons, DoubleClickSetsTheScaleFromTheDuration) {
    PreviewRig rig;
    rig.List().SetText(1, colDuration, "01:02:03");
    rig.SelectOnly(1);
    rig.preview.dxTreeSourceFileInfoDblClick();
    // 01:02:03 gives 1*3600 + 2*60 + 3 = 3723 seconds.
    EXPECT_EQ(rig.proc.SelFileDuration, 3723);
    // A duration that is no time text keeps the scale.
    rig.List().SetText(0, colDuration, "n/a");
    rig.SelectOnly(0);
    rig.preview.dxTreeSourceFileInfoDblClick();
    EXPECT_EQ(rig.proc.SelFileDuration, 3723);
    ExpectShown(rig, Shown::Playing, kA);
}

TEST(PreviewClock, TextFormat) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00:00:00"},    {59, "00:00:59"},      {61, "00:01:01"},
        {3723, "01:02:03"}, {360001, "100:00:01"}, {-5, "00:00:00"},
    };
    // Hours are not wrapped at 24 or kept to two digits: 360001 s is 100 h and 1 s. A negative
    // input shows as zero.
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TCommonLib::SecondsToTimeText(seconds), text) << seconds;
}

TEST(PreviewClock, TickShowsTimeAndPositionBar) {
    PreviewRig rig;
    rig.PlayA();
    rig.player.Duration = 100500;
    rig.Tick(65999);
    // 65999 ms is cut down to 65 s, not rounded, so the text is 00:01:05.
    EXPECT_EQ(rig.Form().pnlCurTime.Text(), "00:01:05");
    EXPECT_EQ(rig.Form().pbPlayState.Min(), 0);
    // The bar counts whole seconds: 100500 ms gives a max of 100, and 65999 ms gives position 65.
    EXPECT_EQ(rig.Form().pbPlayState.Max(), 100);
    EXPECT_EQ(rig.Form().pbPlayState.Position(), 65);
    ExpectShown(rig, Shown::Playing, kA);
}

TEST(PreviewClock, TickAfterTheClockStoppedDoesNothing) {
    PreviewRig rig;
    rig.PlayA();
    rig.player.Duration = 10000;
    rig.preview.btnPauseClick();
    rig.Tick(10000);  // a tick queued before the pause
    // The tick equals the duration, yet no seek happens, so neither the marker check nor the end
    // check ran after the pause.
    EXPECT_TRUE(rig.player.Seeks.empty());
    ExpectShown(rig, Shown::Paused, kA);
    rig.preview.RzBmpButton1Click();
    rig.Tick(10000);
    // After stop, a late tick leaves the player empty.
    ExpectShown(rig, Shown::Empty, "");
}

struct MarkerRun {
    const char* name;
    std::string endTime;
    std::vector<int64_t> ticksMs;
    int pausesAt;  // index of the tick that pauses, or -1
};

TEST(PreviewClock, PausesAtTheBeginningWhenTheEndMarkerIsReached) {
    // Ticks at 3, 4 and 5 s pause at index 2, on the marker's second. The ticks 3020, 4010 and
    // 6001 skip that second by drift but still pause at 6001. Starting past the marker, jumping
    // from 3 s to 10 s, or having no marker never pauses. 3598500, 3599400 and 3601010 skip
    // 01:00:00 by drift.
    const MarkerRun runs[] = {
        {"shows the marker's text", "00:00:05", {3000, 4000, 5000, 6000}, 2},
        {"a drifting tick skips the marker's second", "00:00:05", {3020, 4010, 6001}, 2},
        {"marker passed before playing on", "00:00:05", {6000, 7000, 8000}, -1},
        {"a jump over the marker is no drift", "00:00:05", {3000, 10000, 11000}, -1},
        {"no end marker set", "", {0, 1000, 2000}, -1},
        {"hours in the marker", "01:00:00", {3598500, 3599400, 3601010}, 2},
    };
    for (const MarkerRun& run : runs) {
        SCOPED_TRACE(run.name);
        PreviewRig rig;
        rig.proc.EndTimeText = run.endTime;
        rig.PlayA();
        rig.player.Duration = 4000000;
        int pausedAt = -1;
        // Stops ticking at the first pause, found by IsPlaying turning false.
        for (size_t i = 0; i < run.ticksMs.size() && pausedAt < 0; ++i) {
            rig.Tick(run.ticksMs[i]);
            if (!rig.proc.IsPlaying) pausedAt = static_cast<int>(i);
        }
        EXPECT_EQ(pausedAt, run.pausesAt);
        if (run.pausesAt >= 0) {
            ExpectShown(rig, Shown::Paused, kA);
            // The marker pause seeks once, to 0, so playing on starts from the beginning.
            EXPECT_EQ(rig.player.Seeks, std::vector<int64_t>{0});
            EXPECT_EQ(rig.player.Position, 0);
        } else {
            EXPECT_TRUE(rig.player.Seeks.empty());
        }
    }
}

TEST(PreviewClock, ResumedAfterTheMarkerPauseItPausesAgainNextTime) {
    PreviewRig rig;
    rig.proc.EndTimeText = "00:00:02";
    rig.PlayA();
    rig.player.Duration = 10000;
    rig.Tick(1000);
    rig.Tick(2000);
    ExpectShown(rig, Shown::Paused, kA);
    rig.preview.btnPlayClick();
    rig.Tick(1000);  // from the beginning again
    ExpectShown(rig, Shown::Playing, kA);
    rig.Tick(3010);  // drifted past the marker's second
    ExpectShown(rig, Shown::Paused, kA);
    // Each marker pause rewinds once, so two pauses give two seeks to 0.
    EXPECT_EQ(rig.player.Seeks, (std::vector<int64_t>{0, 0}));
}

TEST(PreviewClock, EndMarkerStaysAcrossFiles) {
    PreviewRig rig;
    rig.proc.EndTimeText = "00:00:03";
    rig.proc.SelFileDuration = 10;
    rig.PlayA();
    rig.preview.RzBmpButton1Click();
    // Stop keeps both the marker text and the scale. B then pauses at its third second under the
    // same marker.
    EXPECT_EQ(rig.proc.EndTimeText, "00:00:03");
    EXPECT_EQ(rig.proc.SelFileDuration, 10);

    rig.SelectOnly(1);
    rig.preview.dxTreeSourceFileInfoDblClick();
    rig.player.Duration = 20000;
    rig.Tick(2000);
    rig.Tick(3000);
    ExpectShown(rig, Shown::Paused, kB);
}

TEST(PreviewClock, EndOfFileStopsAndEmptiesThePlayer) {
    PreviewRig rig;
    rig.PlayA();
    rig.player.Duration = 10000;
    rig.Tick(9000);
    ExpectShown(rig, Shown::Playing, kA);
    rig.Tick(10000);
    // Reaching the duration seeks to 0 and empties the player instead of pausing it.
    EXPECT_EQ(rig.player.Seeks, std::vector<int64_t>{0});
    ExpectShown(rig, Shown::Empty, "");
}

TEST(PreviewClock, EndMarkerAtTheEndPausesAndStopsInOneTick) {
    PreviewRig rig;
    rig.proc.EndTimeText = "00:00:10";
    rig.PlayA();
    rig.player.Duration = 10000;
    rig.Tick(10000);
    // The marker at 10 s equals the 10 s duration, so one tick makes the marker's seek and then
    // the end-of-file seek, ending empty.
    EXPECT_EQ(rig.player.Seeks, (std::vector<int64_t>{0, 0}));
    ExpectShown(rig, Shown::Empty, "");
}

TEST(PreviewClock, UnknownDurationEndsNothing) {
    PreviewRig rig;
    rig.PlayA();
    rig.player.Duration = 0;
    // With a duration of 0, neither position 0 nor 1000 counts as the end of the file.
    rig.Tick(0);
    rig.Tick(1000);
    ExpectShown(rig, Shown::Playing, kA);
    EXPECT_EQ(rig.Form().pbPlayState.Position(), 0);  // an empty 0..0 bar
}

class PreviewFailure : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep each run's folder apart. The app path points
        // there, so log.txt is written inside it.
        dir_ = std::filesystem::temp_directory_path() /
               ("orv_preview_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        TAppFunc::SetAppPath(dir_.string());
        InitFuncObjects();
    }
    void TearDown() override {
        // The app path is reset before the folder is removed.
        TAppFunc::SetAppPath("");
        std::filesystem::remove_all(dir_);
    }
    std::string Log() const {
        // Binary mode keeps the \r\n line ends that the count below searches for.
        std::ifstream in(dir_ / "log.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path dir_;
    PreviewRig rig;
};

TEST_F(PreviewFailure, FileThatCannotBeOpenedLeavesThePlayerEmpty) {
    // Covers both ways of failing: Open reporting failure and Open throwing.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "open raises" : "open reports failure");
        rig.PlayA();
        rig.Form().pnlCurTime.SetText("00:00:04");
        rig.Form().pbPlayState.SetPosition(4);
        rig.player.Unplayable = {kB};
        rig.player.OpenThrows = throws;
        rig.SelectOnly(1);
        rig.preview.dxTreeSourceFileInfoDblClick();
        ExpectShown(rig, Shown::Empty, "");
        // The scale still comes from row B's 20 s duration, although the file never opened.
        EXPECT_EQ(rig.proc.SelFileDuration, 20);
        // Play tries the selected row again instead of resuming nothing.
        rig.player.Calls.clear();
        rig.preview.btnPlayClick();
        EXPECT_EQ(rig.player.Calls, std::vector<std::string>{"Open " + kB});
        rig.player.OpenThrows = false;
        rig.player.Unplayable.clear();
        // Undoes the failure and stops, so the next round starts from a fresh play of A.
        rig.preview.RzBmpButton1Click();
    }
    EXPECT_EQ(rig.messages.Count(), 0);
    const std::string log = Log();
    size_t lines = 0;
    // Counts each logged error line. Both the double click and the retried play fail on B in each
    // round, so two rounds give 4.
    for (size_t at = 0; (at = log.find("|Playing Video error.\r\n", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 4u) << log;
}

TEST_F(PreviewFailure, PlayerRefusalsShowTheLogo) {
    rig.player.RunThrows = true;
    // A run that throws still leaves the file in the lib, but the logo shows and nothing plays.
    rig.PlayA();
    EXPECT_EQ(rig.lib.PlayFileName, kA);
    EXPECT_FALSE(rig.proc.IsPlaying);
    EXPECT_TRUE(rig.Form().panLogo.Checked());
    EXPECT_FALSE(rig.Form().dstrckbrMainform.Checked());

    rig.player.RunThrows = false;
    rig.preview.btnPlayClick();
    ExpectShown(rig, Shown::Playing, kA);

    rig.player.PauseThrows = true;
    rig.preview.btnPauseClick();
    // A refused pause keeps IsPlaying, but the logo is shown.
    EXPECT_TRUE(rig.proc.IsPlaying);
    EXPECT_TRUE(rig.Form().panLogo.Checked());

    // A refused stop keeps the file, but the logo and an empty bar show.
    rig.player.StopThrows = true;
    rig.Form().pbPlayState.SetPosition(5);
    rig.preview.RzBmpButton1Click();
    EXPECT_EQ(rig.lib.PlayFileName, kA);
    EXPECT_TRUE(rig.Form().panLogo.Checked());
    EXPECT_EQ(rig.Form().pbPlayState.Position(), 0);
    // None of these refusals writes to the log or shows a message.
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(rig.messages.Count(), 0);
}

}  // namespace
