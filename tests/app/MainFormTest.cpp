// The main window: the sibling check, the first show, the user's choices,
// Convert, the minimum size, closing, and errors inside handlers.
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "FuncObjects.h"
#include "QtPorts.h"
#include "TestSupport.h"
#include "Unit_Convert.h"
#include "Unit_Option.h"
#include "convert/ConvertingLogic.h"

namespace {

// A player whose closing is recorded among its calls, after the stop.
struct TClosingPlayer : TScriptedPlayer {
    // "Close" is recorded before the base class runs. closeWaitsForTheBatchThenStopsThePreview can
    // then check that closing comes after the stop in the same list.
    void Close() override {
        Calls.push_back("Close");
        TScriptedPlayer::Close();
    }
};

// Runs a scripted step in place of the encoder, as if it came through the
// window messages the batch lets through while the encoder runs.
struct TScriptedRunner : IProcessRunner {
    // Each RunProcess call runs this step while the batch waits on the "encoder". Tests use it to
    // press buttons or close the window mid-batch, and Runs counts the calls.
    std::function<void()> WhileRunning;
    int Runs = 0;
    TRunResult RunProcess(const std::string&, const std::string&,
                          const std::function<void(const std::string&)>&) override {
        ++Runs;
        if (WhileRunning) WhileRunning();
        // Every run reports a process that started and exited with status 0, and sends no output
        // lines to the callback. Each file therefore looks converted at once.
        TRunResult result;
        result.Started = result.Exited = true;
        result.ExitStatus = 0;
        return result;
    }
};

// The two libraries the main window checks for. The fixture copies both, so its program folder
// passes the sibling check.
const char* const kSiblings[] = {"libAssets.so", "libPanes.so"};

// A main window over a temporary program folder with both libraries, with
// every seam scripted and the splash shortened.
struct TMainWindowFixture {
    // Ports and Forms are declared before Form, which is built from them. Ports.Windows is set
    // only after Windows exists, which needs Form's contents.
    TProgramFolder Folder;
    TRecordingMessages Messages;
    TScriptedDesktop Desktop;
    TClosingPlayer Player;
    TScriptedRunner Runner;
    TScriptedVolumes Volumes;
    TPorts Ports;
    TForms Forms;
    std::unique_ptr<TFrmMainForm> Form;
    std::unique_ptr<QWidget> Progress;
    std::unique_ptr<TQtConvertWindows> Windows;
    int Closed = 0;

    // assets: the file to use as libAssets.so; empty for the built one.
    explicit TMainWindowFixture(const std::string& profiles = {}, const std::string& assets = {}) {
        for (const char* name : kSiblings) Folder.CopyFromBuild(name);
        if (!assets.empty()) {
            // The built library is removed before the given file is copied in under the same name.
            std::filesystem::remove(Folder.Path() + "libAssets.so");
            Folder.CopyAs(assets, "libAssets.so");
        }
        // Profiles are written to the file the form reads at first show. The tests pass
        // CRLF-separated sections in the "[Name]\r\nName=a|b|c|d|e|f" form.
        if (!profiles.empty()) Folder.Write("Config/UserProfileInfo.ini", profiles);
        // The program folder is made the application path for the test's duration. The destructor
        // resets it to "" after the form is gone.
        TAppFunc::SetAppPath(Folder.Path());
        Ports.Messages = &Messages;
        Ports.Desktop = &Desktop;
        Ports.Player = &Player;
        Ports.Runner = &Runner;
        Ports.Volumes = &Volumes;
        Form = std::make_unique<TFrmMainForm>(Forms, Ports, Folder.Path());
        // Both splash timings are shortened to 1, so showing the window does not wait on the
        // splash.
        Form->SplashTimings = {1, 1};
        Form->OnClosed = [this] { ++Closed; };
        // A plain top-level widget stands in for the progress window. TQtConvertWindows joins it
        // with the form's contents for the conversion code.
        Progress = std::make_unique<QWidget>(nullptr, Qt::Window);
        Windows = std::make_unique<TQtConvertWindows>(Progress.get(), Form->Contents(), nullptr);
        Ports.Windows = Windows.get();
    }
    ~TMainWindowFixture() {
        Form.reset();
        TAppFunc::SetAppPath("");
    }
    // Returns whether the window was exposed within QTest's timeout; callers wrap it in QVERIFY.
    bool Show() {
        Form->show();
        return QTest::qWaitForWindowExposed(Form.get());
    }
};

// A user's choice in a drop-down list: open it and click the item.
void ChooseWithMouse(QComboBox* list, int index) {
    // This is a real mouse choice: open the popup, wait for it, click the item's centre, then wait
    // until the popup closes. It fires the handlers the form runs for a user's choice, which a
    // selection set from code does not.
    list->showPopup();
    QAbstractItemView* items = list->view();
    QVERIFY(QTest::qWaitForWindowExposed(items->window()));
    // The item's rectangle is in viewport coordinates, which is where the click is sent.
    const QRect item = items->visualRect(items->model()->index(index, 0));
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!items->window()->isVisible());
}

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT
  private slots:
    // The libraries are looked for in the program folder, in this order, and
    // each missing one gets its message.
    void siblingCheck_data() {
        // Each row lists the libraries put in the folder and the messages expected, in order. The
        // panes message always comes before the assets message.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("messages");
        const QString panes = "'libPanes.so' is not found. Please reinstall this program.";
        const QString assets = "'libAssets.so' is not found. Please reinstall this program.";
        QTest::newRow("both") << QStringList{"libAssets.so", "libPanes.so"} << QStringList{};
        QTest::newRow("no panes") << QStringList{"libAssets.so"} << QStringList{panes};
        QTest::newRow("no assets") << QStringList{"libPanes.so"} << QStringList{assets};
        QTest::newRow("neither") << QStringList{} << QStringList{panes, assets};
    }
    void siblingCheck() {
        QFETCH(QStringList, present);
        QFETCH(QStringList, messages);
        TProgramFolder folder;
        for (const QString& name : present) QVERIFY(folder.CopyFromBuild(name.toStdString()));
        TRecordingMessages shown;
        TPorts ports;
        ports.Messages = &shown;
        TForms forms;
        TFrmMainForm form(forms, ports, folder.Path());
        // The check passes only when no message is expected.
        QCOMPARE(form.SiblingFilesFound(), messages.isEmpty());
        QStringList texts;
        for (const auto& call : shown.Calls) {
            // Every missing library is reported with ShowInfoMsg of kind 1, and the form stays
            // hidden.
            QCOMPARE(call.Method, std::string("ShowInfoMsg"));
            QCOMPARE(call.Kind, 1);
            texts << QString::fromStdString(call.Text);
        }
        QCOMPARE(texts, messages);
        QVERIFY(!form.isVisible());
    }

    // A directory named libPanes.so does not count as the library: the check fails with exactly
    // one message.
    void folderNamedLikeALibraryIsNoLibrary() {
        TProgramFolder folder;
        QVERIFY(folder.CopyFromBuild("libAssets.so"));
        std::filesystem::create_directory(folder.Path() + "libPanes.so");
        TRecordingMessages shown;
        TPorts ports;
        ports.Messages = &shown;
        TForms forms;
        TFrmMainForm form(forms, ports, folder.Path());
        QVERIFY(!form.SiblingFilesFound());
        QCOMPARE(shown.Calls.size(), size_t(1));
    }

    void startupState() {
        TMainWindowFixture f;
        QVERIFY(f.Form->SiblingFilesFound());
        QVERIFY(f.Show());
        TFrmMainForm& form = *f.Form;
        QCOMPARE(form.windowTitle(), QString("Orvanel"));
        QCOMPARE(form.lblTitle->text(), QString("Orvanel " ORV_VERSION_TEXT));
        QCOMPARE(form.SoftInfo().AppPath, f.Folder.Path());
        const std::string home = std::getenv("HOME");
        // The default output folder is "orvanel" under $HOME, and it can only be changed through
        // the folder button.
        QCOMPARE(form.edtOutputFolder->text().toStdString(), home + "/orvanel");
        QVERIFY(form.edtOutputFolder->isReadOnly());
        QVERIFY(form.chkShowOutputDirectory->isChecked());
        QVERIFY(!form.chkShutdown->isChecked());
        QCOMPARE(form.chkShowOutputDirectory->text(), QString("Show output directory when done"));
        QCOMPARE(form.chkShutdown->text(), QString("Shutdown computer when job is finished."));

        // Five output types and five built-in profiles; the first type is a video type. That is
        // why every option list below starts enabled.
        QCOMPARE(form.cbbOutputFiletype->count(), 5);
        QCOMPARE(form.cbbOutputFiletype->currentText(), QString("PSP MPEG-4 Video Files (*.mp4)"));
        QCOMPARE(form.cbbProfile->count(), 5);
        QCOMPARE(form.cbbProfile->currentText(), QString("Normal Quality"));
        const TOptionFormModel& o = f.Forms.frmOption;
        const std::pair<const TSettingsList*, const char*> defaults[] = {
            {&o.cbbVideoSize, "320x240"},   {&o.cbbFramerate, "25"},
            {&o.cbbVideoBitrate, "768"},    {&o.cbbAspectratio, "4:3"},
            {&o.cbbAudioBitrate, "128"},    {&o.cbbAudioSample, "44100"},
            {&o.cbbAudioVolumeGain, "200"}, {&o.cbbAudioChannels, "2 channels, Stereo"},
        };
        for (const auto& [list, text] : defaults) {
            QCOMPARE(list->SelectedText(), std::string(text));
            QVERIFY(list->Enabled());
        }
        QVERIFY(f.Messages.Calls.empty());
        // The window first appears kClientWidth wide and kMinHeight high.
        QCOMPARE(form.size(), QSize(TFrmMainForm::kClientWidth, TFrmMainForm::kMinHeight));
    }

    // A libAssets.so without most texts and without a readable picture: no
    // splash, the texts it has, and the window all the same.
    void startsWithoutSplashPictureOrTexts() {
        // ORV_FAKE_ASSETS replaces libAssets.so. The title shows only what that library holds,
        // while the window title and defaults still come from the program.
        TMainWindowFixture f({}, ORV_FAKE_ASSETS);
        QVERIFY(f.Form->SiblingFilesFound());
        QVERIFY(f.Show());
        QCOMPARE(f.Form->lblTitle->text(), QString("Partial "));
        QCOMPARE(f.Form->windowTitle(), QString("Orvanel"));
        QCOMPARE(f.Form->cbbProfile->currentText(), QString("Normal Quality"));
        QCOMPARE(f.Forms.frmOption.cbbVideoBitrate.SelectedText(), std::string("768"));
        QVERIFY(f.Messages.Calls.empty());
    }

    // Start-up with thousands of custom profiles: the profile list is filled
    // in one pass, each name inserted into the view once.
    void manyCustomProfilesAreFilledInOnePass() {
        constexpr int kProfiles = 3000;
        std::string file;
        // For example, i = 7 adds "\r\n[P7]\r\nP7=1|4|2|5|1|2\r\n", one section per profile.
        for (int i = 0; i < kProfiles; ++i) {
            const std::string name = "P" + std::to_string(i);
            file += "\r\n[" + name + "]\r\n" + name + "=1|4|2|5|1|2\r\n";
        }
        TMainWindowFixture f(file);
        int inserted = 0;
        bool rebuilt = false;
        QAbstractItemModel* items = f.Form->cbbProfile->model();
        // The counters are connected before Show because the list is filled at first show. Any
        // removed rows or model reset would mean the list was rebuilt rather than filled once.
        QObject::connect(
            items, &QAbstractItemModel::rowsInserted,
            [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        QObject::connect(items, &QAbstractItemModel::rowsRemoved, [&] { rebuilt = true; });
        QObject::connect(items, &QAbstractItemModel::modelReset, [&] { rebuilt = true; });
        QVERIFY(f.Show());
        // Five built-in profiles plus 3000 custom ones. The last, P2999, sits at index 5 + 3000 −
        // 1 = 3004, so file order is kept.
        QCOMPARE(f.Form->cbbProfile->count(), 5 + kProfiles);
        QCOMPARE(inserted, 5 + kProfiles);
        QVERIFY(!rebuilt);
        QCOMPARE(f.Form->cbbProfile->currentText(), QString("Normal Quality"));
        QCOMPARE(f.Form->cbbProfile->itemText(5 + kProfiles - 1), QString("P2999"));
        QVERIFY(f.Messages.Calls.empty());
    }

    // An unreadable custom profile file: one message names it and the reason,
    // and the window starts filled as without the file.
    void startsWithAnUnreadableProfileFile() {
        TMainWindowFixture f;
        const std::string path = f.Folder.Path() + "Config/UserProfileInfo.ini";
        std::filesystem::create_directories(f.Folder.Path() + "Config");
        // A FIFO in place of the profile file is not a regular file. The expected message shows it
        // is refused with that reason, and startup goes on.
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        QVERIFY(f.Show());
        QCOMPARE(f.Messages.Calls.size(), size_t(1));
        QCOMPARE(f.Messages.Calls[0].Method, std::string("ShowMsg"));
        QCOMPARE(f.Messages.Calls[0].Kind, 1);
        QCOMPARE(f.Messages.Calls[0].Text,
                 "Cannot open file \"" + path + "\". Not a regular file.\nThe file is skipped.");
        QCOMPARE(f.Form->cbbProfile->count(), 5);
        QCOMPARE(f.Form->cbbProfile->currentText(), QString("Normal Quality"));
        QCOMPARE(f.Forms.frmOption.cbbVideoBitrate.SelectedText(), std::string("768"));
        // The 21 volume-gain entries show the option lists were filled as usual despite the
        // refused file.
        QCOMPARE(f.Forms.frmOption.cbbAudioVolumeGain.Count(), 21);
        QCOMPARE(f.Form->lblTitle->text(), QString("Orvanel " ORV_VERSION_TEXT));
    }

    // Showing the window again is no new first show: nothing is filled twice.
    void firstShowRunsOnce() {
        TMainWindowFixture f;
        QVERIFY(f.Show());
        // Hiding and showing again must not repeat the first-show fill; the counts stay at 5 and
        // 21.
        f.Form->hide();
        QVERIFY(f.Show());
        QCOMPARE(f.Form->cbbOutputFiletype->count(), 5);
        QCOMPARE(f.Forms.frmOption.cbbAudioVolumeGain.Count(), 21);
    }

    void choosingTypeAndProfileAppliesTheProfile() {
        TMainWindowFixture f;
        QVERIFY(f.Show());
        TFrmMainForm& form = *f.Form;
        TOptionFormModel& o = f.Forms.frmOption;

        // The audio-only type disables the video lists and leaves the audio ones enabled.
        ChooseWithMouse(form.cbbOutputFiletype, 1);  // AAC
        QCOMPARE(form.cbbOutputFiletype->currentText(),
                 QString("AAC Advanced Audio Coding (*.aac)"));
        QVERIFY(!o.cbbVideoSize.Enabled());
        QVERIFY(!o.cbbFramerate.Enabled());
        QVERIFY(o.cbbAudioBitrate.Enabled());

        // Low Quality sets the audio values. The disabled video size keeps its 320x240.
        ChooseWithMouse(form.cbbProfile, 0);  // Low Quality
        QCOMPARE(o.cbbAudioBitrate.SelectedText(), std::string("48"));
        QCOMPARE(o.cbbAudioChannels.SelectedText(), std::string("1 channel, Mono"));
        QCOMPARE(o.cbbAudioSample.SelectedText(), std::string("22050"));
        QCOMPARE(o.cbbVideoSize.SelectedText(), std::string("320x240"));  // kept, disabled

        // A selection made from code applies nothing.
        f.Forms.FrmMainForm.cbbProfile.SetItemIndex(4);
        f.Forms.FrmMainForm.cbbOutputFiletype.SetItemIndex(3);
        QCOMPARE(form.cbbProfile->currentText(), QString("Superb Quality"));
        QCOMPARE(form.cbbOutputFiletype->currentText(), QString("MP3 Files (*.mp3)"));
        QCOMPARE(o.cbbAudioBitrate.SelectedText(), std::string("48"));

        // The user's next choice applies what the lists now show.
        ChooseWithMouse(form.cbbOutputFiletype, 0);
        QVERIFY(o.cbbVideoSize.Enabled());
        QCOMPARE(o.cbbVideoBitrate.SelectedText(), std::string("1500"));
        QCOMPARE(o.cbbAudioBitrate.SelectedText(), std::string("224"));

        // The handheld's own format: the full screen, wide.
        ChooseWithMouse(form.cbbOutputFiletype, 1);
        ChooseWithMouse(form.cbbOutputFiletype, 4);
        QCOMPARE(form.cbbOutputFiletype->currentText(),
                 QString("PSP H.264/AVC Video Files (*.mp4)"));
        QVERIFY(o.cbbVideoSize.Enabled());
        QVERIFY(o.cbbAspectratio.Enabled());
        QCOMPARE(o.cbbVideoSize.SelectedText(), std::string("480x272"));
        QCOMPARE(o.cbbAspectratio.SelectedText(), std::string("16:9"));
        QCOMPARE(o.cbbVideoBitrate.SelectedText(), std::string("1500"));
        QVERIFY(f.Messages.Calls.empty());
    }

    // A custom profile chosen in the main window applies at once, though
    // the Options dialog was never shown, and the dialog shows it chosen;
    // a level chosen afterwards takes its place in both windows.
    void customProfileChosenInTheMainWindowIsWhatTheDialogShows() {
        // Small follows A, so it sits at index 5 + 1 = 6 in the main list and at index 1 in the
        // dialog's custom list.
        TMainWindowFixture f("\r\n[A]\r\nA=0|0|0|0|0|0\r\n\r\n[Small]\r\nSmall=2|1|0|0|0|0\r\n");
        QVERIFY(f.Show());
        TFrmMainForm& form = *f.Form;
        auto* dialog = new TfrmOption(f.Forms, form.Proc(), f.Ports, &form);
        form.SetOptionForm(dialog);
        const TOptionFormModel& o = f.Forms.frmOption;

        ChooseWithMouse(form.cbbProfile, 6);
        QCOMPARE(form.cbbProfile->currentText(), QString("Small"));
        QCOMPARE(o.cbbVideoSize.SelectedText(), std::string("368x208"));
        QCOMPARE(o.cbbFramerate.SelectedText(), std::string("15"));
        QCOMPARE(o.cbbAudioChannels.SelectedText(), std::string("1 channel, Mono"));

        form.btnOptions->click();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->cbbCustomProfile->currentIndex(), 1);
        QCOMPARE(dialog->cbbCustomProfile->currentText(), QString("Small"));
        QCOMPARE(dialog->cbbVideoSize->currentText(), QString("368x208"));

        // Choosing a built-in level with the dialog open clears the dialog's custom selection
        // (index −1, empty text) and loads the level's values there too.
        ChooseWithMouse(form.cbbProfile, 4);  // Superb Quality, the dialog still open
        QCOMPARE(dialog->cbbCustomProfile->currentIndex(), -1);
        QCOMPARE(dialog->cbbCustomProfile->currentText(), QString());
        QCOMPARE(dialog->cbbVideoSize->currentText(), QString("320x240"));
        QCOMPARE(dialog->cbbFramerate->currentText(), QString("30"));
        QCOMPARE(f.Messages.Count("ShowError"), 0);
    }

    void convertWithEmptyListWarnsOnce() {
        TMainWindowFixture f;
        QVERIFY(f.Show());
        // With nothing listed, Convert only warns, once: the runner is never called and the
        // contents stay enabled.
        QTest::mouseClick(f.Form->btnConvert, Qt::LeftButton);
        QCOMPARE(f.Messages.Calls.size(), size_t(1));
        QCOMPARE(f.Messages.Calls[0].Method, std::string("ShowMsg"));
        QCOMPARE(f.Messages.Calls[0].Text,
                 std::string("Please add media files you want to convert into the list."));
        QCOMPARE(f.Messages.Calls[0].Kind, 1);
        QCOMPARE(f.Runner.Runs, 0);
        QVERIFY(f.Form->Contents()->isEnabled());
    }

    // The stick's button appears beside the output folder when the stick
    // is mounted, takes the output there in one click, follows the type,
    // and goes with the stick, the field growing back to its old width.
    void sendToPspComesAndGoesWithTheStick() {
        TMainWindowFixture f;
        QTemporaryDir media;
        // The stick is a temporary folder with a PSP subfolder. It counts as mounted only once the
        // scripted volumes list it.
        const std::string stick = QDir(media.path()).filePath("PSP_STICK/").toStdString();
        std::filesystem::create_directories(stick + "PSP");
        QVERIFY(f.Show());
        TFrmMainForm& form = *f.Form;
        const QString home = form.edtOutputFolder->text();
        const QRect field = form.edtOutputFolder->geometry();
        QVERIFY(form.btnSendToPSP->isHidden());

        f.Volumes.Volumes = {{"/", "ext4"}, {stick, "vfat"}};
        // The device timer's handler is called directly instead of waiting for the timer to fire.
        form.tmrDeviceTimer();
        QVERIFY(form.btnSendToPSP->isVisible());
        QVERIFY(form.btnSendToPSP->toolTip().contains(QString::fromStdString(stick)));
        // In one row: field, folder button, stick button, clear of Convert.
        QCOMPARE(form.edtOutputFolder->y(), form.btnSendToPSP->y());
        QVERIFY(form.edtOutputFolder->geometry().right() < form.btnSelectOutputFolder->x());
        QVERIFY(form.btnSelectOutputFolder->geometry().right() < form.btnSendToPSP->x());
        QVERIFY(form.btnSendToPSP->geometry().right() < form.btnConvert->x());

        // One click points the output at the stick's VIDEO folder, creating it, and leaves the
        // button checked. The type at index 2 then moves the output to MUSIC.
        QTest::mouseClick(form.btnSendToPSP, Qt::LeftButton);
        QCOMPARE(form.edtOutputFolder->text(), QString::fromStdString(stick + "VIDEO"));
        QVERIFY(std::filesystem::is_directory(stick + "VIDEO"));
        QVERIFY(form.btnSendToPSP->isChecked());
        ChooseWithMouse(form.cbbOutputFiletype, 2);
        QCOMPARE(form.edtOutputFolder->text(), QString::fromStdString(stick + "MUSIC"));

        // Unmounting hides and unchecks the button, and restores both the home folder and the
        // field's original geometry.
        f.Volumes.Volumes.pop_back();
        form.tmrDeviceTimer();
        QVERIFY(form.btnSendToPSP->isHidden());
        QVERIFY(!form.btnSendToPSP->isChecked());
        QCOMPARE(form.edtOutputFolder->text(), home);
        QCOMPARE(form.edtOutputFolder->geometry(), field);
        QVERIFY(f.Messages.Calls.empty());
    }

    // Convert onto a stick without room for the batch asks first; No
    // starts nothing.
    void aBatchThatWillNotFitAsksBeforeItStarts() {
        TMainWindowFixture f;
        QTemporaryDir media;
        const std::string stick = QDir(media.path()).filePath("STICK/").toStdString();
        std::filesystem::create_directories(stick + "PSP");
        // A single fuse.fusefat volume with Free set to 1000 is too small for the listed file.
        // YesNoAnswer false answers No to the question.
        f.Volumes.Volumes = {{stick, "fuse.fusefat"}};
        f.Volumes.Free = 1000;
        f.Messages.YesNoAnswer = false;
        QVERIFY(f.Show());
        QVERIFY(f.Form->btnSendToPSP->isVisible());
        QTest::mouseClick(f.Form->btnSendToPSP, Qt::LeftButton);
        // One checked row with its path, size and time columns, added through the model.
        f.Forms.FrmMainForm.dxTreeSourceFileInfo.Append(
            {"True", "/clips/a.avi", "1 MB", "00:00:10", "00:00:00", "00:00:10", "00:00:10"});
        QTest::mouseClick(f.Form->btnConvert, Qt::LeftButton);
        // One question is asked, containing the free-space text; No leaves the runner unused and
        // the contents enabled.
        QCOMPARE(f.Messages.Count("AskYesNo"), 1);
        QVERIFY(f.Messages.Calls[0].Text.find("is free on the PSP.\nConvert anyway?") !=
                std::string::npos);
        QCOMPARE(f.Runner.Runs, 0);
        QVERIFY(f.Form->Contents()->isEnabled());
    }

    void cannotBeMadeSmallerThanTheMinimum() {
        TMainWindowFixture f;
        QVERIFY(f.Show());
        QCOMPARE(f.Form->minimumSize(), QSize(TFrmMainForm::kMinWidth, TFrmMainForm::kMinHeight));
        // A resize below the minimum is clamped. The skin picture and the contents are then
        // checked to still cover the whole window.
        f.Form->resize(600, 400);
        QVERIFY(f.Form->width() >= TFrmMainForm::kMinWidth);
        QVERIFY(f.Form->height() >= TFrmMainForm::kMinHeight);
        // The skin still covers the whole window.
        QCOMPARE(f.Form->SkinPicture().deviceIndependentSize().toSize(), f.Form->size());
        QCOMPARE(f.Form->Contents()->size(), f.Form->size());
    }

    // A hand-edited profile that is no number breaks the profile's
    // application: the error is shown once and the window goes on working.
    void errorInAHandlerIsReportedAndTheProgramGoesOn() {
        // "x" in the second field is no number. ReplaceItems also gives the Options model a
        // "Broken" entry, so the profile is listed at index 5 after the five built-ins.
        TMainWindowFixture f("[Broken]\r\nBroken=1|x|2|3|1|2\r\n");
        f.Forms.frmOption.cbbCustomProfile.ReplaceItems({"Broken"});
        QVERIFY(f.Show());
        TFrmMainForm& form = *f.Form;
        QCOMPARE(form.cbbProfile->count(), 6);
        ChooseWithMouse(form.cbbProfile, 5);
        QCOMPARE(f.Messages.Count("ShowError"), 1);
        QVERIFY(!f.Messages.Calls[0].Text.empty());
        QVERIFY(form.isVisible());

        // A later valid choice applies normally (Low Quality's 48) and adds no second error.
        ChooseWithMouse(form.cbbProfile, 0);
        QCOMPARE(f.Forms.frmOption.cbbAudioBitrate.SelectedText(), std::string("48"));
        QCOMPARE(f.Messages.Count("ShowError"), 1);
    }

    // A close request that arrives while the batch runs is ignored; the
    // contents are disabled meanwhile. Afterwards closing stops the preview
    // and ends the program.
    void closeWaitsForTheBatchThenStopsThePreview() {
        TMainWindowFixture f;
        QVERIFY(f.Show());
        TFrmMainForm& form = *f.Form;
        // The output goes to a folder inside the temporary program folder, and opening it
        // afterwards is turned off. The zero pauses keep the batch from waiting between steps.
        f.Forms.FrmMainForm.edtOutputFolder.SetText(f.Folder.Path() + "out");
        f.Forms.FrmMainForm.chkShowOutputDirectory.SetChecked(false);
        f.Forms.FrmMainForm.dxTreeSourceFileInfo.Append({"True", f.Folder.Path() + "clip.avi",
                                                         "1 KB", "00:00:10", "00:00:00", "00:00:10",
                                                         "00:00:10"});
        form.Proc().Pauses = {0, 0, 0};
        bool closedDuringBatch = true;
        bool contentsDuringBatch = true;
        // Mid-batch, this records whether the contents are enabled and whether close() was
        // accepted.
        f.Runner.WhileRunning = [&] {
            contentsDuringBatch = form.Contents()->isEnabled();
            closedDuringBatch = form.close();
        };
        // A stopped player counts as having a file loaded, so closing later must stop and close
        // it.
        f.Player.Now = TScriptedPlayer::State::Stopped;  // a file is loaded

        QTest::mouseClick(form.btnConvert, Qt::LeftButton);
        // After the batch: the close was refused, the form stays shown with no close counted, the
        // player is untouched, the contents are enabled again and the progress window is hidden.
        QCOMPARE(f.Runner.Runs, 1);
        QVERIFY(!contentsDuringBatch);
        QVERIFY(form.isEnabled());
        QVERIFY(!closedDuringBatch);
        QVERIFY(form.isVisible());
        QCOMPARE(f.Closed, 0);
        QVERIFY(f.Player.Calls.empty());
        QVERIFY(form.Contents()->isEnabled());
        QVERIFY(!f.Progress->isVisible());

        QTest::mouseClick(form.btnWindowClose, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(f.Closed, 1);
        // Only the real close stops the preview and then closes the player, in that order.
        QCOMPARE(f.Player.Calls, (std::vector<std::string>{"Stop", "Close"}));
        QCOMPARE(f.Messages.Count("ShowError"), 0);
    }

    // Stop gives the main window back while the batch still winds down
    // (the encoder's end, the pause after it): meanwhile Convert and the
    // close box are visibly disabled, not silently deaf; then both work.
    void stopKeepsConvertAndCloseDisabledUntilTheBatchHasWoundDown() {
        TMainWindowFixture f;
        QVERIFY(f.Show());
        TFrmMainForm& form = *f.Form;
        f.Forms.FrmMainForm.edtOutputFolder.SetText(f.Folder.Path() + "out");
        f.Forms.FrmMainForm.chkShowOutputDirectory.SetChecked(false);
        for (const char* name : {"a.avi", "b.avi"})
            f.Forms.FrmMainForm.dxTreeSourceFileInfo.Append({"True", f.Folder.Path() + name, "1 KB",
                                                             "00:00:10", "00:00:00", "00:00:10",
                                                             "00:00:10"});
        form.Proc().Pauses = {0, 0, 0};
        // Drives the progress window's logic over the same batch, so the step can press Stop as a
        // user would.
        TConvertingLogic progress(form.Proc());
        bool contents = false, convert = true, closeBox = true;
        // After Stop, the contents are back, but Convert and the close box must be disabled. The
        // clicks sent to them here are expected to do nothing.
        f.Runner.WhileRunning = [&] {
            progress.btnStop1Click();
            contents = form.Contents()->isEnabled();
            convert = form.btnConvert->isEnabled();
            closeBox = form.btnWindowClose->isEnabled();
            QTest::mouseClick(form.btnConvert, Qt::LeftButton);
            QTest::mouseClick(form.btnWindowClose, Qt::LeftButton);
        };

        QTest::mouseClick(form.btnConvert, Qt::LeftButton);
        // One question is asked during the stopped run. Only the first of the two files reaches
        // the runner.
        QCOMPARE(f.Messages.Count("AskYesNo"), 1);
        QVERIFY(contents);
        QVERIFY(!convert);
        QVERIFY(!closeBox);
        QCOMPARE(f.Runner.Runs, 1);
        QVERIFY(form.isVisible());
        QVERIFY(form.btnConvert->isEnabled());
        QVERIFY(form.btnWindowClose->isEnabled());

        f.Runner.WhileRunning = nullptr;
        QTest::mouseClick(form.btnConvert, Qt::LeftButton);
        // With no step, Convert runs both files: 1 earlier run + 2 = 3. The close box then closes
        // the window once.
        QCOMPARE(f.Runner.Runs, 3);
        QTest::mouseClick(form.btnWindowClose, Qt::LeftButton);
        QCOMPARE(f.Closed, 1);
    }

    // The toolbar uses what the splash read from libAssets.so.
    void toolbarUsesTheProductInformation() {
        TMainWindowFixture f;
        QVERIFY(f.Show());
        QTest::mouseClick(f.Form->btnHomePage, Qt::LeftButton);
        QTest::mouseClick(f.Form->btnEMail, Qt::LeftButton);
        QTest::mouseClick(f.Form->btnHelp, Qt::LeftButton);
        const TRecSoftInfo& info = f.Form->SoftInfo();
        // Each toolbar button opens through the desktop port: the home page, a mailto: address,
        // and Manual.html in the program folder.
        QCOMPARE(f.Desktop.Opened, (std::vector<std::string>{
                                       "address:" + info.HomePage, "address:mailto:" + info.Email,
                                       "file:" + f.Folder.Path() + "Manual.html"}));
        QVERIFY(!info.HomePage.empty());
        QVERIFY(!info.Email.empty());
    }
};

ORV_TEST_SUITE(MainFormTest);
#include "MainFormTest.moc"
