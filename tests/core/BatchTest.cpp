/*
 * Drives the batch converter through a simulated world from EngineTestKit. Rows are added to the
 * list, and each scripted run stands for one encoder call with its output chunks, its result and
 * the number of looks it stays in the process list. Every visible or system action is written to a
 * journal. Convert starts a batch as the main window does; the checks then compare the runs
 * started, the log and the journal filtered to chosen kinds of event. The cases cover the pauses
 * between files, Stop at different moments, how failed files are reported with reasons, and errors
 * that end a batch early.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "EngineTestKit.h"
#include "Errors.h"

using engine_test::EngineFixture;
using engine_test::Journal;
using engine_test::TEngineWorld;
using engine_test::TScriptedRun;

namespace {

const char* const kFailedHeader = "msg 1 Files converting error! Please check these files:";

void Convert(TEngineWorld& w) {
    // As the Convert button does.
    w.proc->CurIndex = 0;
    w.proc->ConvertFiles(w.Rows());
}

// The encoder counts as running while its name is in the simulated process list; the Stop cases
// watch this to know when it started and when it left.
bool EncoderListed(const TEngineWorld& w) {
    for (const TProcessEntry& e : w.processes.Entries)
        if (e.Name == kEncoderName) return true;
    return false;
}

class Batch : public EngineFixture {};

// With no rows there is a single warning and none of the batch's actions, not even the shutdown
// that is checked.
TEST_F(Batch, AnEmptyListWarnsOnceAndConvertsNothing) {
    forms.FrmMainForm.chkShutdown.SetChecked(true);
    Convert(*this);
    EXPECT_EQ(Events({"msg", "run", "show", "open", "power", "end"}),
              (Journal{"msg 1 Please add media files you want to convert into the list."}));
    EXPECT_TRUE(LogMessages().empty());
    EXPECT_TRUE(windows.mainEnabled);
}

// Each converted file costs a 7 s pause before its run and 11 s after; the encoder's two lingering
// looks add two 3 s pauses to a, while c, which leaves at once, adds none. Row b, unchecked by its
// fourth value False, gets no run.
TEST_F(Batch, ConvertsTheCheckedRowsInTheDesignedRhythmAndOpensTheFolderOnce) {
    AddRow("/clips/a.avi");
    AddRow("/clips/b.avi", "00:00:00", "00:02:00", "False");
    AddRow("/clips/c.avi");
    TScriptedRun first;
    first.chunks = {"frame= 1 q=1 size= 1kB time=0.5 bitrate= 1\r",
                    "frame= 9 q=1 size= 9kB time=60.2 bitrate= 1\r"};
    first.lingers = 2;  // the encoder takes two looks to leave the process list
    runner.scripts = {first, TScriptedRun{}};
    Convert(*this);

    EXPECT_EQ(Events({"show", "main", "sleep", "run", "open", "hide", "msg", "power"}),
              (Journal{"show", "main off", "sleep 7", "run", "sleep 11", "sleep 3", "sleep 3",  // a
                       "show", "main off", "sleep 7", "run", "sleep 11",                        // c
                       "open " + outDir + "/", "hide", "main on"}));
    // Two runs for three rows, both started with kodra from the app folder, each quoting its own
    // source path and logged with its parameter line.
    ASSERT_EQ(runner.lines.size(), 2u);
    EXPECT_EQ(runner.programs, (std::vector<std::string>(2, appDir + "kodra")));
    EXPECT_NE(runner.lines[0].find("\"/clips/a.avi\""), std::string::npos);
    EXPECT_NE(runner.lines[1].find("\"/clips/c.avi\""), std::string::npos);
    EXPECT_EQ(LogWith("parameter: "), (std::vector<std::string>{"parameter: " + runner.lines[0],
                                                                "parameter: " + runner.lines[1]}));
    EXPECT_TRUE(LogWith("Convert error.").empty());
    // The chunks reached the progress window; rows that are not checked still count.
    EXPECT_EQ(forms.frmConverting.statState.Text(), first.chunks[1]);
    // The second chunk of a ran the refresh; c reset the position only.
    EXPECT_EQ(forms.frmConverting.ProgressBar1.Max(), 120);
    EXPECT_EQ(forms.frmConverting.ProgressBar1.Position(), 0);
    EXPECT_EQ(forms.frmConverting.lblCurFileName.Text(), "/clips/a.avi");
    EXPECT_EQ(proc->RowCount, 3);
    EXPECT_FALSE(proc->BatchRunning());
}

// No file is converted, so the output folder is still the one set before, and it is opened before
// the shutdown ends the program.
TEST_F(Batch, NoCheckedRowStillRunsTheEndActionsUpToTheShutdown) {
    AddRow("/clips/a.avi", "00:00:00", "00:02:00", "False");
    AddRow("/clips/b.avi", "00:00:00", "00:02:00", "False");
    lib->ConvertParam.OutputFolder = "/earlier/";  // the last folder converted into
    forms.FrmMainForm.chkShutdown.SetChecked(true);
    Convert(*this);
    // The shutdown ends the program: nothing is hidden or enabled after it.
    EXPECT_EQ(Events({"show", "main", "run", "open", "hide", "power", "end", "msg"}),
              (Journal{"open /earlier/", "power off", "end program"}));
}

TEST_F(Batch, StopDuringTheSecondOfFiveConvertsNothingMore) {
    for (int i = 1; i <= 5; ++i) AddRow("/clips/" + std::to_string(i) + ".avi");
    TScriptedRun second;
    second.chunks = {"c1", "c2", "c3"};
    second.result = {true, true, 0, 0};
    runner.scripts = {TScriptedRun{}, second, TScriptedRun{}};
    // stage 0 waits for the second run to start with its encoder listed; -1 keeps the handler from
    // firing again while Stop passes messages itself; 1 waits for the encoder to leave; 2 means
    // the late rows and Convert have been tried.
    int stage = 0;
    bool idleWhileWindingDown = true;
    pump.OnPass = [&](int) {
        if (stage == 0 && runner.lines.size() == 2 && EncoderListed(*this)) {
            stage = -1;  // StopEncoder lets messages through as well
            logic->btnStop1Click();
            stage = 1;
        } else if (stage == 1 && !EncoderListed(*this)) {
            // While the stopped batch still waits: files are added, and
            // Convert is pressed on the main window that Stop gave back,
            // which shows Convert disabled until the batch has wound down.
            stage = 2;
            // Read before the late Convert, so it records whether the main window still saw the
            // batch as busy.
            idleWhileWindingDown = forms.FrmMainForm.BatchIdle.Checked();
            AddRow("/clips/6.avi");
            AddRow("/clips/7.avi");
            Convert(*this);
        }
    };
    Convert(*this);

    EXPECT_EQ(stage, 2);
    EXPECT_FALSE(idleWhileWindingDown);
    EXPECT_TRUE(forms.FrmMainForm.BatchIdle.Checked());
    // The late Convert started nothing: only the first two files ran.
    EXPECT_EQ(runner.lines.size(), 2u);
    EXPECT_EQ(LogWith("parameter: ").size(), 2u);
    EXPECT_FALSE(EncoderListed(*this));
    // Stop asks first, then gives the main window back; the batch end still opens the folder and
    // hides the progress window, with no failure warning for the stopped file.
    EXPECT_EQ(Events({"ask", "open", "msg", "hide", "main on"}),
              (Journal{"ask Are you sure you want to stop the work ? ", "hide", "main on",
                       "open " + outDir + "/", "hide", "main on"}));
    EXPECT_TRUE(LogWith("Convert error.").empty());
    EXPECT_FALSE(proc->BatchRunning());

    // The next batch starts afresh.
    pump.OnPass = nullptr;
    Convert(*this);
    // Two earlier runs plus all seven rows, because Convert sets CurIndex back to 0 and the new
    // batch walks the list from the first row.
    EXPECT_EQ(runner.lines.size(), 9u);
}

TEST_F(Batch, StopDuringThePauseBeforeTheEncoderNeverStartsIt) {
    AddRow("/clips/a.avi");
    AddRow("/clips/b.avi");
    // The Stop lands in the 7 s pause before the first run; BatchStopped keeps it to one click,
    // and no encoder is started for either file.
    pump.OnPass = [&](int) {
        if (!journal.empty() && journal.back() == "sleep 7" && !proc->BatchStopped())
            logic->btnStop1Click();
    };
    Convert(*this);
    EXPECT_TRUE(runner.lines.empty());
    EXPECT_EQ(Events({"run", "open", "msg", "hide", "main on"}),
              (Journal{"hide", "main on", "open " + outDir + "/", "hide", "main on"}));
}

TEST_F(Batch, AStopThatCannotEndTheEncoderStillEndsTheBatch) {
    AddRow("/clips/a.avi");
    TScriptedRun stuck;
    stuck.chunks = {"c1", "c2"};
    stuck.lingers = 100000;  // the encoder never leaves the list by itself
    runner.scripts = {stuck};
    // The next process id is marked stubborn, so Stop cannot end that encoder.
    processes.Stubborn.insert(runner.nextPid);
    pump.OnPass = [&](int) {
        if (!runner.lines.empty() && !proc->BatchStopped()) logic->btnStop1Click();
    };
    Convert(*this);
    // One Stop gives up after about 10 s in all; the batch does not wait
    // for the encoder in turn.
    EXPECT_TRUE(EncoderListed(*this));
    // Stop's 100 ms pauses must add up to between 9 and 11 s; for example, 100 pauses make 10000
    // ms.
    const auto stopPauses = std::count(journal.begin(), journal.end(), "sleep 100");
    EXPECT_GE(stopPauses * 100, 9000);
    EXPECT_LE(stopPauses * 100, 11000);
    // Counting from the first 11 s pause after the run, no 3 s look may appear.
    const Journal afterRun(std::find(journal.begin(), journal.end(), "sleep 11"), journal.end());
    EXPECT_EQ(std::count(afterRun.begin(), afterRun.end(), "sleep 3"), 0);
    EXPECT_EQ(journal.back(), "main on");
    EXPECT_FALSE(proc->BatchRunning());
}

// With "Shutdown computer when job is finished." an accepted shutdown ends
// the program with the failures in the log only; a refused one leaves the
// program running, with the usual warning and one that says why.
TEST(BatchFailures, AreLoggedAndNamedInOneWarningUnlessTheComputerShutsDown) {
    // The single warning names each failed file with its reason on the next line; ok.avi is not
    // named.
    const std::string failures = std::string(kFailedHeader) +
                                 "\n/clips/not started.avi\nkodra could not be started"
                                 "\n/clips/refused.avi\nkodra ended with exit status 1";
    const struct {
        const char* name;
        bool shutdown, accepted;
        std::vector<std::string> events;
        std::vector<std::string> shutdownLog;
    } cases[] = {
        {"no shutdown", false, false, {failures, "hide", "main on"}, {}},
        {"shutdown accepted", true, true, {"power off", "end program"}, {}},
        {"shutdown refused",
         true,
         false,
         {"power off", failures,
          "msg 1 The computer could not be shut down.\nInteractive authentication required.",
          "hide", "main on"},
         {"Shutdown error. ->Interactive authentication required."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case; Accepted and Refusal decide how the simulated shutdown answers.
        TEngineWorld w;
        w.shutdown.Accepted = c.accepted;
        w.shutdown.Refusal = "Interactive authentication required.";
        w.forms.FrmMainForm.chkShutdown.SetChecked(c.shutdown);
        w.AddRow("/clips/not started.avi");
        w.AddRow("/clips/ok.avi");
        w.AddRow("/clips/refused.avi");
        TScriptedRun notStarted, refused;
        // A default TRunResult is a run that never started and gives no error number, reported as
        // could not be started; refused started and exited with status 1.
        notStarted.result = TRunResult{};
        refused.result = {true, true, 1, 0};
        w.runner.scripts = {notStarted, TScriptedRun{}, refused};
        Convert(w);

        // Log lines join message, path and reason with ->, one per failed file.
        EXPECT_EQ(w.LogWith("Convert error. ->"),
                  (std::vector<std::string>{
                      "Convert error. ->/clips/not started.avi ->kodra could not be started",
                      "Convert error. ->/clips/refused.avi ->kodra ended with exit status 1"}));
        EXPECT_EQ(w.LogWith("Shutdown error."), c.shutdownLog);
        // The folder is opened first in every case, before the warning or the shutdown.
        Journal expected{"open " + w.outDir + "/"};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(w.Events({"open", "msg", "hide", "main on", "power", "end"}), expected);
    }
}

// Each failed file is named with its reason: the encoder's last error line,
// or what the run itself tells when the encoder wrote none.
TEST(BatchFailures, EachFailedFileCarriesItsReason) {
    // As the cases read them, the fields are: started, exited normally, exit status, signal and,
    // where given, the system error number.
    const TRunResult failed{true, true, 1, 0};
    // Only lines that begin with kodra: count; one may be split across chunks or end without a
    // line end, and the last one wins over the exit status or signal, while a successful run is no
    // failure even with such a line.
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        TRunResult result;
        const char* reason;  // nullptr: no failure
    } cases[] = {
        {"the error line after progress lines",
         {"size= 1kB time=1.00 bitrate= 1\r",
          "size= 2kB time=2.00 bitrate= 1\rkodra: ffmpeg not found on PATH (install the ffmpeg "
          "package)\n"},
         failed,
         "kodra: ffmpeg not found on PATH (install the ffmpeg package)"},
        {"the last of two error lines",
         {"kodra: first\n", "kodra: cannot write the output \"/o/a.mp4\": No space left\n"},
         failed,
         "kodra: cannot write the output \"/o/a.mp4\": No space left"},
        {"an error line cut across chunks",
         {"kodra: cannot read \"/v/a", "=b.avi\": Invalid data found when processing input\n"},
         failed,
         "kodra: cannot read \"/v/a=b.avi\": Invalid data found when processing input"},
        {"an error line without its line end",
         {"kodra: stopped short"},
         failed,
         "kodra: stopped short"},
        {"other text is no error line",
         {"Error: kodra: no\n", "frame= 1 kodra: x\r"},
         failed,
         "kodra ended with exit status 1"},
        {"no error line, another status",
         {},
         TRunResult{true, true, 3, 0},
         "kodra ended with exit status 3"},
        {"ended by a signal the user did not send",
         {"kodra: too late?"},
         TRunResult{true, false, -1, 9},
         "kodra: too late?"},
        {"ended by a signal, nothing said",
         {},
         TRunResult{true, false, -1, 9},
         "kodra was ended by signal 9"},
        {"not started, the system says why",
         {},
         TRunResult{false, false, -1, 0, ENOENT},
         "kodra could not be started: No such file or directory"},
        {"not started, no reason known", {}, TRunResult{}, "kodra could not be started"},
        {"an error line but success",
         {"kodra: thumbnail: x\n"},
         TRunResult{true, true, 0, 0},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEngineWorld w;
        w.AddRow("/clips/a=1.avi");
        w.AddRow("/clips/ok.avi");
        TScriptedRun run;
        run.chunks = c.chunks;
        run.result = c.result;
        w.runner.scripts = {run, TScriptedRun{}};
        Convert(w);
        if (!c.reason) {
            EXPECT_TRUE(w.LogWith("Convert error.").empty());
            EXPECT_TRUE(w.Events({"msg"}).empty());
            continue;
        }
        EXPECT_EQ(
            w.LogWith("Convert error."),
            std::vector<std::string>{"Convert error. ->/clips/a=1.avi ->" + std::string(c.reason)});
        EXPECT_EQ(w.Events({"msg"}),
                  Journal{std::string(kFailedHeader) + "\n/clips/a=1.avi\n" + c.reason});
    }
}

TEST(BatchFailures, EveryRowFailsWhenTheEncoderCannotBeStarted) {
    TEngineWorld w;
    w.AddRow("/clips/a.avi");
    w.AddRow("/clips/b.avi");
    // No chunks, a default result meaning not started, and no looks in the process list.
    w.runner.scripts = {TScriptedRun{{}, TRunResult{}, 0}, TScriptedRun{{}, TRunResult{}, 0}};
    Convert(w);
    EXPECT_EQ(w.Events({"msg"}),
              (Journal{std::string(kFailedHeader) +
                       "\n/clips/a.avi\nkodra could not be started\n/clips/b.avi\nkodra could "
                       "not be started"}));
    // Each file still costs its two pauses.
    EXPECT_EQ(std::count(w.journal.begin(), w.journal.end(), "sleep 7"), 2);
    EXPECT_EQ(std::count(w.journal.begin(), w.journal.end(), "sleep 11"), 2);
}

TEST(BatchErrors, AnErrorInsideAFileEndsTheBatchWithNothingLeftRunning) {
    {
        SCOPED_TRACE("unreadable time text");
        TEngineWorld w;
        w.AddRow("/clips/a.avi");
        // b's start time cannot be read, so the throw comes after a's run and before any other;
        // the main window is still enabled again and the batch is no longer running.
        w.AddRow("/clips/b.avi", "00:x1:00");
        w.AddRow("/clips/c.avi");
        EXPECT_THROW(Convert(w), EConvertError);
        EXPECT_EQ(w.runner.lines.size(), 1u);
        EXPECT_EQ(w.Events({"open", "msg", "hide", "main"}),
                  (Journal{"main off", "hide", "main on"}));
        EXPECT_FALSE(w.proc->BatchRunning());
    }
    {
        SCOPED_TRACE("a length the progress bar cannot hold");
        TEngineWorld w;
        // 999999 hours is 3599996400 seconds, more than a 32-bit signed int can hold.
        w.AddRow("/clips/a.avi", "00:00:00", "999999:00:00");
        w.AddRow("/clips/b.avi");
        TScriptedRun run;
        run.chunks = {"c1", "a=b=c=d=5.0 x=y", "a=b=c=d=6.0 x=y"};
        w.runner.scripts = {run};
        EXPECT_THROW(Convert(w), EConvertError);
        EXPECT_EQ(w.runner.lines.size(), 1u);
        // The throw comes during a's run, yet the encoder is no longer listed afterwards.
        EXPECT_FALSE(EncoderListed(w));
        EXPECT_EQ(w.Events({"hide", "main"}), (Journal{"main off", "hide", "main on"}));
        EXPECT_FALSE(w.proc->BatchRunning());
    }
}

}  // namespace
