/*
 * Checks the encoder command line that the conversion engine builds for one source path. Each test
 * sets up an engine world and adds a row with a source and its start and end times. It then
 * changes settings through the main window or the options dialog, calls BuildParameters and
 * compares the result with a line assembled as the program, -y -i, the quoted source, the options
 * and the quoted output path. Other tests check the pieces kept for the rest of the batch,
 * repeated rows, free output names, that the shown selections are the ones used, that any path
 * survives argument splitting, and how the output folder is prepared and logged.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "EngineTestKit.h"
#include "Errors.h"
#include "config/OptionLogic.h"
#include "convert/ArgumentRules.h"

namespace fs = std::filesystem;
using engine_test::EngineFixture;
using engine_test::TEngineWorld;

namespace {

// The line's expected text: program, source, options, output.
std::string Line(const TEngineWorld& w, const std::string& source, const std::string& options,
                 const std::string& output) {
    // appDir is joined to the program name with no separator, so it is expected to end in one. The
    // options sit unquoted between single spaces, so empty options would leave two spaces.
    return w.appDir + "kodra -y -i \"" + source + "\" " + options + " \"" + w.outDir + "/" +
           output + "\"";
}

// Sets the main window's output type and applies it as the window does. In the table below,
// indexes 1 to 4 give the aac, m4a, mp3 and h264 lines.
void SelectOutputType(TEngineWorld& w, int type) {
    w.forms.FrmMainForm.cbbOutputFiletype.SetItemIndex(type);
    w.proc->ApplyProfile();
}

class CommandLine : public EngineFixture {
  protected:
    // Passes the fixture itself as the world, so TEST_F tests need not name it.
    std::string Line(const std::string& source, const std::string& options,
                     const std::string& output) const {
        return ::Line(*this, source, options, output);
    }
};

// The options expected from the start-up selections with the first output type. The aac, m4a and
// mp3 cases reuse only the sound part.
const char* const kNormalVideo =
    "-vcodec mpeg4 -acodec aac -b 768 -s 320x240 -r 25 -aspect 4:3 -ab 128 -vol 200 -ac 2 -ar "
    "44100";
const char* const kNormalSound = "-ab 128 -vol 200 -ac 2 -ar 44100";

// Lengths are end minus start in seconds, while -ss keeps the start text as typed. For example,
// 00:03:30 minus 00:01:00 is 210 minus 60, giving -t 150, and 00:01:00 minus 00:02:00 gives -60.
TEST(CommandLineTable, ComposesTheExactLineForEachSettingAndRow) {
    const struct {
        const char* name;
        std::function<void(TEngineWorld&)> settings;
        std::string start, end;
        std::string options;
        std::string output;
    } cases[] = {
        {"video, normal quality", nullptr, "00:00:00", "00:02:00",
         std::string(kNormalVideo) + " -ss 00:00:00 -t 120", "party.mp4"},
        {"aac", [](TEngineWorld& w) { SelectOutputType(w, 1); }, "00:00:00", "00:02:00",
         std::string("-acodec aac -vn ") + kNormalSound + " -ss 00:00:00 -t 120", "party.aac"},
        {"m4a", [](TEngineWorld& w) { SelectOutputType(w, 2); }, "00:00:00", "00:02:00",
         std::string("-acodec aac -vn ") + kNormalSound + " -ss 00:00:00 -t 120", "party.m4a"},
        {"mp3", [](TEngineWorld& w) { SelectOutputType(w, 3); }, "00:00:00", "00:02:00",
         std::string("-acodec mp3 -vn ") + kNormalSound + " -ss 00:00:00 -t 120", "party.mp3"},
        {"h264: the video line at the handheld's own screen",
         [](TEngineWorld& w) { SelectOutputType(w, 4); }, "00:00:00", "00:02:00",
         "-vcodec h264 -acodec aac -b 768 -s 480x272 -r 25 -aspect 16:9 -ab 128 -vol 200 -ac 2 -ar "
         "44100 -ss 00:00:00 -t 120",
         "party.mp4"},
        {"trimmed: start as text, length in seconds", nullptr, "00:01:00", "00:03:30",
         std::string(kNormalVideo) + " -ss 00:01:00 -t 150", "party.mp4"},
        {"end equals start", nullptr, "00:01:00", "00:01:00",
         std::string(kNormalVideo) + " -ss 00:01:00 -t 0", "party.mp4"},
        {"end before start passes the negative length on", nullptr, "00:02:00", "00:01:00",
         std::string(kNormalVideo) + " -ss 00:02:00 -t -60", "party.mp4"},
        {"a start time not of three pieces counts as 0", nullptr, "01:00", "00:01:40",
         std::string(kNormalVideo) + " -ss 01:00 -t 100", "party.mp4"},
        {"hours beyond 99", nullptr, "100:00:00", "100:00:30",
         std::string(kNormalVideo) + " -ss 100:00:00 -t 30", "party.mp4"},
        {"no option selected: every fallback, two blanks for the volume",
         [](TEngineWorld& t) {
             // Clears all eight option lists so every option takes its fallback: -b 512 and -ab 64
             // instead of 768 and 128, and an empty volume, which leaves two spaces between -ab 64
             // and -ac.
             TOptionFormModel& o = t.forms.frmOption;
             for (TSettingsList* l : {&o.cbbVideoSize, &o.cbbVideoBitrate, &o.cbbFramerate,
                                      &o.cbbAspectratio, &o.cbbAudioBitrate, &o.cbbAudioSample,
                                      &o.cbbAudioVolumeGain, &o.cbbAudioChannels})
                 l->SetItemIndex(-1);
         },
         "00:00:00", "00:02:00",
         "-vcodec mpeg4 -acodec aac -b 512 -s 320x240 -r 25 -aspect 4:3 -ab 64  -ac 2 -ar 44100 "
         "-ss 00:00:00 -t 120",
         "party.mp4"},
        {"no output type: codec, format and extension fallbacks",
         [](TEngineWorld& t) { t.forms.FrmMainForm.cbbOutputFiletype.SetItemIndex(-1); },
         "00:00:00", "00:02:00",
         "-vcodec xvid -acodec mp3 -b 768 -s 320x240 -r 25 -aspect 4:3 -ab 128 -vol 200 -ac 2 "
         "-ar 44100 -f  -ss 00:00:00 -t 120",
         "party.avi"},
        {"mono: only the channel item's first character",
         [](TEngineWorld& t) { t.forms.frmOption.cbbAudioChannels.SetItemIndex(0); }, "00:00:00",
         "00:02:00",
         "-vcodec mpeg4 -acodec aac -b 768 -s 320x240 -r 25 -aspect 4:3 -ab 128 -vol 200 -ac 1 "
         "-ar 44100 -ss 00:00:00 -t 120",
         "party.mp4"},
    };
    const std::string source = "/clips/party.avi";
    // Each case gets a fresh world, so no setting carries into the next case. A null settings
    // function keeps the start-up state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEngineWorld w;
        if (c.settings) c.settings(w);
        w.AddRow(source, c.start, c.end);
        // Traced: a start of 01:00 has two pieces and counts as 0 seconds, so an end of 00:01:40
        // gives 100 minus 0. Likewise 100:00:30 minus 100:00:00 gives 30, since hours are not
        // capped at two digits.
        EXPECT_EQ(w.proc->BuildParameters(source), Line(w, source, c.options, c.output));
    }
}

// Building the line also leaves its pieces in the library's ConvertParam and the start and length
// on the engine. Each option piece keeps its leading space, and the length 40 is 00:00:45 minus
// 00:00:05.
TEST_F(CommandLine, KeepsThePartsOfTheLineForTheRestOfTheBatch) {
    AddRow("/clips/my.party.avi", "00:00:05", "00:00:45");
    proc->BuildParameters("/clips/my.party.avi");
    const TConvertParameterStruct& p = lib->ConvertParam;
    EXPECT_EQ(p.EncoderPath, appDir + "kodra");
    EXPECT_EQ(p.SourceFile, "/clips/my.party.avi");
    EXPECT_EQ(p.CodecOptions, " -vcodec mpeg4 -acodec aac");
    EXPECT_EQ(p.Volume, " -vol 200");
    EXPECT_EQ(p.ForcedFormat, "");
    EXPECT_EQ(p.TimeRange, " -ss 00:00:05 -t 40");
    EXPECT_EQ(p.OutputFolder, outDir + "/");
    // Only the text after the last dot is dropped, so my.party.avi keeps my.party.
    EXPECT_EQ(p.OutputBaseName, "my.party");
    EXPECT_EQ(p.OutputExt, ".mp4");
    EXPECT_EQ(proc->StartTime, "00:00:05");
    EXPECT_EQ(proc->Duration, "40");
}

// A stem counts as taken when any file in the output folder has it, whatever the extension. party
// is held by party.avi and party_1 by party_1.txt, so party_2 is the first free stem and gets
// .mp4.
TEST_F(CommandLine, TakesAFreeOutputNameWhateverTheExistingExtension) {
    AddRow("/clips/party.avi");
    fs::create_directories(outDir);
    std::ofstream(outDir + "/party.avi") << "x";
    std::ofstream(outDir + "/party_1.txt") << "x";
    EXPECT_EQ(proc->BuildParameters("/clips/party.avi"),
              Line("/clips/party.avi", std::string(kNormalVideo) + " -ss 00:00:00 -t 120",
                   "party_2.mp4"));
}

// Rows are matched by the exact path, and the later of two rows for the same path wins. Here
// party.avi gets 00:01:30 minus 00:01:00, or 30, while Party.avi keeps its own 00:00:25 minus
// 00:00:20, or 5.
TEST_F(CommandLine, ASourceListedTwiceTakesTheLastRowsTrimButCaseMakesAnotherFile) {
    AddRow("/clips/party.avi", "00:00:10", "00:00:40");
    AddRow("/clips/Party.avi", "00:00:20", "00:00:25");
    AddRow("/clips/party.avi", "00:01:00", "00:01:30");
    EXPECT_EQ(proc->GetStartTime("/clips/party.avi"), "00:01:00");
    EXPECT_EQ(proc->GetConvertDuration("/clips/party.avi"), "30");
    EXPECT_EQ(proc->GetStartTime("/clips/Party.avi"), "00:00:20");
    EXPECT_EQ(proc->GetConvertDuration("/clips/Party.avi"), "5");
    // A path in no row: no time range, the whole file is converted.
    EXPECT_EQ(proc->GetStartTime("/clips/other.avi"), "");
    EXPECT_EQ(proc->GetConvertDuration("/clips/other.avi"), "");
    // Without a row the line has no -ss piece at all, not an empty one.
    const std::string line = proc->BuildParameters("/clips/other.avi");
    EXPECT_EQ(line.find(" -ss "), std::string::npos) << line;
}

// A time piece that is not a number makes building throw instead of producing a line.
TEST_F(CommandLine, AnUnreadableTimeTextIsAnError) {
    AddRow("/clips/party.avi", "00:x1:00", "00:02:00");
    EXPECT_THROW(proc->BuildParameters("/clips/party.avi"), EConvertError);
}

// Settings shown are settings used: whatever the user chose last, and in
// whichever window, the line is built from the six selections as they stand,
// and building it changes none of them.
TEST(CommandLineSettings, AreTheOnesTheOptionsDialogShows) {
    using Row =
        std::array<int, 6>;  // size, frame rate, video bitrate, audio bitrate, channels, sample
    const Row small{2, 1, 0, 0, 0, 0};  // 368x208, 15 fps, mono
    // superb is the row expected after main-window level 4. normal is the one expected after the
    // output type is chosen twice.
    const Row superb{1, 6, 4, 8, 1, 3};
    const Row normal{1, 4, 2, 5, 1, 2};
    // Every step takes the world and a dialog bound to its engine. Only the steps that call
    // FormShow show the dialog.
    const auto showDialog = [](TEngineWorld&, TOptionLogic& o) { o.FormShow(); };
    // Picks item 0 of the dialog's profile list, the one stored profile Small, then runs the
    // change handler as a user's pick does.
    const auto chooseSmallInDialog = [](TEngineWorld& w, TOptionLogic& o) {
        o.FormShow();
        w.forms.frmOption.cbbCustomProfile.SetItemIndex(0);
        o.cbbCustomProfileChange();
    };
    const auto chooseQuality = [](int quality) {
        return [quality](TEngineWorld& w, TOptionLogic&) {
            w.forms.FrmMainForm.cbbProfile.SetItemIndex(quality);
            w.proc->ApplyProfile();
        };
    };
    const auto chooseType = [](int type) {
        return [type](TEngineWorld& w, TOptionLogic&) {
            w.forms.FrmMainForm.cbbOutputFiletype.SetItemIndex(type);
            w.proc->ApplyProfile();
        };
    };
    // The main window lists the stored profiles after the five levels.
    const auto chooseSmallInMainWindow = [](TEngineWorld& w, TOptionLogic&) {
        TSettingsList& profiles = w.forms.FrmMainForm.cbbProfile;
        profiles.Clear();
        w.proc->FillProfileList(profiles);
        // The list is cleared and refilled so the stored profile follows the five levels. Index 5
        // is therefore Small.
        profiles.SetItemIndex(5);
        w.proc->ApplyProfile();
    };
    // Changes one selection without running any handler. The dialog's field is then expected to
    // name Small, though the row is no longer Small's.
    const auto frameRateByHand = [](TEngineWorld& w, TOptionLogic&) {
        w.forms.frmOption.cbbFramerate.SetItemIndex(4);
    };
    // Each later case repeats the steps of the one above it and adds one. Choosing type 3 and then
    // type 0 is expected to give the normal row.
    const struct {
        const char* name;
        std::vector<std::function<void(TEngineWorld&, TOptionLogic&)>> steps;
        Row shown;
        const char* dialogProfile;  // what the dialog's profile list shows when opened
    } cases[] = {
        {"a custom profile picked in the dialog", {chooseSmallInDialog}, small, "Small"},
        {"then a built-in quality in the main window",
         {chooseSmallInDialog, chooseQuality(4)},
         superb,
         ""},
        {"then an output type", {chooseSmallInDialog, chooseType(3), chooseType(0)}, normal, ""},
        {"then a change by hand",
         {chooseSmallInDialog, frameRateByHand},
         {2, 4, 0, 0, 0, 0},
         "Small"},
        {"a custom profile chosen in the main window, the dialog never shown",
         {chooseSmallInMainWindow},
         small,
         "Small"},
        {"then a change by hand",
         {chooseSmallInMainWindow, frameRateByHand},
         {2, 4, 0, 0, 0, 0},
         "Small"},
        {"then the dialog shown and closed", {chooseSmallInMainWindow, showDialog}, small, "Small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEngineWorld w;
        // Binary mode writes the CRLF endings as they stand. Every case starts with this single
        // stored profile.
        std::ofstream(w.appDir + "Config/UserProfileInfo.ini", std::ios::binary)
            << "\r\n[Small]\r\nSmall=2|1|0|0|0|0\r\n";
        TOptionLogic dialog(*w.proc);
        // The steps run in order on one world and one dialog.
        for (const auto& step : c.steps) step(w, dialog);
        TOptionFormModel& o = w.forms.frmOption;
        const auto shown = [&o] {
            return Row{o.cbbVideoSize.ItemIndex(),     o.cbbFramerate.ItemIndex(),
                       o.cbbVideoBitrate.ItemIndex(),  o.cbbAudioBitrate.ItemIndex(),
                       o.cbbAudioChannels.ItemIndex(), o.cbbAudioSample.ItemIndex()};
        };
        EXPECT_EQ(shown(), c.shown);

        w.AddRow("/clips/party.avi");
        const std::string line = w.proc->BuildParameters("/clips/party.avi");
        // The same six indexes are checked before and after building, so building changes none of
        // them.
        EXPECT_EQ(shown(), c.shown);
        // The size and frame-rate texts of the current selections must appear side by side in the
        // line, tying what the lists show to what is used.
        EXPECT_NE(line.find(" -s " + o.cbbVideoSize.SelectedText() + " -r " +
                            o.cbbFramerate.SelectedText() + " "),
                  std::string::npos)
            << line;

        // Showing the dialog again names Small only when the last choice left that profile in
        // effect. An empty expected name means index -1; otherwise the single stored profile is at
        // index 0.
        dialog.FormShow();
        EXPECT_EQ(o.cbbCustomProfile.EditText(), c.dialogProfile);
        EXPECT_EQ(o.cbbCustomProfile.ItemIndex(), *c.dialogProfile ? 0 : -1);
    }
}

// The runner splits the line by the quoting rules; whatever a path holds,
// the encoder must get exactly that path.
TEST(CommandLinePaths, AnyPathReachesTheEncoderIntact) {
    // Names with a quote, a backslash before a quote, a trailing backslash and shell characters.
    // Each must come back from SplitArguments unchanged.
    for (const std::string name :
         {"say \"hi\".avi", "back\\\"slash.avi", "ends in\\", "$HOME; rm -rf *.avi"}) {
        SCOPED_TRACE(name);
        TEngineWorld w;
        const std::string source = "/clips/" + name;
        w.AddRow(source);
        const std::vector<std::string> args = SplitArguments(w.proc->BuildParameters(source));
        // The source is the fourth piece, after the program, -y and -i. The ASSERT ends the case
        // before args[3] is read if fewer pieces came back.
        ASSERT_GE(args.size(), 4u);
        EXPECT_EQ(args[3], source);
        // The output keeps the name up to its last dot, or the whole name when there is none, as
        // for ends in\, and adds .mp4.
        const std::string base =
            name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
        EXPECT_EQ(args.back(), w.outDir + "/" + base + ".mp4");
    }
    // An ordinary path is quoted as it stands.
    TEngineWorld w;
    // A backslash before an ordinary character stays one character inside the quotes.
    w.AddRow("/clips/a b\\c.avi");
    EXPECT_NE(w.proc->BuildParameters("/clips/a b\\c.avi").find("\"/clips/a b\\c.avi\""),
              std::string::npos);
}

// PrepareOutputFolder reads the main window's folder field and returns it with exactly one
// trailing slash.
TEST_F(CommandLine, PreparesTheOutputFolderAndLogsTheOutcome) {
    // Missing parents are created; a trailing "/" is added once.
    forms.FrmMainForm.edtOutputFolder.SetText(appDir + "a/b/c");
    // One call creates a, a/b and a/b/c.
    EXPECT_EQ(proc->PrepareOutputFolder(), appDir + "a/b/c/");
    EXPECT_TRUE(fs::is_directory(appDir + "a/b/c"));
    forms.FrmMainForm.edtOutputFolder.SetText(appDir + "a/b/c/");
    EXPECT_EQ(proc->PrepareOutputFolder(), appDir + "a/b/c/");

    // A file where the folder should be: logged as a failure, the text still returned.
    std::ofstream(appDir + "plain") << "x";
    forms.FrmMainForm.edtOutputFolder.SetText(appDir + "plain");
    // When a plain file is in the way, the returned text still ends in a slash and only the log
    // records the failure. plain/sub fails the same way, since its parent is a file.
    EXPECT_EQ(proc->PrepareOutputFolder(), appDir + "plain/");
    forms.FrmMainForm.edtOutputFolder.SetText(appDir + "plain/sub");
    EXPECT_EQ(proc->PrepareOutputFolder(), appDir + "plain/sub/");

    // Every call logs one line, in call order: Output directory and the path on success, Output
    // directory error. -> and the path on failure.
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "Output directory " + appDir + "a/b/c/",
                                 "Output directory " + appDir + "a/b/c/",
                                 "Output directory error. ->" + appDir + "plain/",
                                 "Output directory error. ->" + appDir + "plain/sub/",
                             }));
}

}  // namespace
