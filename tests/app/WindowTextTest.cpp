// Every window at the default font: no text is cut off, every window has
// its caption, the main window starts with the keyboard on Add, and the
// custom profile list's rows are those of the other lists.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <memory>

#include "FuncObjects.h"
#include "QtPorts.h"
#include "SoftInfo.h"
#include "TestSupport.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"

namespace {

// The texts of a window's controls that do not fit the room their control
// gives them, as "name: text".
QStringList CutTexts(QWidget* window) {
    QStringList cut;
    // note turns one finding into a line such as "btnAdd: "Add" needs 40, has 32", giving the
    // pixels the text wants and the pixels its control offers.
    const auto note = [&cut](const QWidget* w, const QString& text, int need, int room) {
        cut << QStringLiteral("%1: \"%2\" needs %3, has %4")
                   .arg(w->objectName(), text)
                   .arg(need)
                   .arg(room);
    };
    // The window itself is put first, so a window that is itself a label, button, combo box or
    // group box is measured as well.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        // isVisibleTo judges against the window, so controls hidden on purpose are skipped even if
        // the window has not been shown yet.
        if (!w->isVisibleTo(window)) continue;
        // Each control is measured with its own font, so a control with a changed font is judged
        // by that font and not by the window's.
        const QFontMetrics metrics = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label that shortens its own text says so.
            if (label->text().isEmpty() || label->wordWrap() || label->property("elides").toBool())
                continue;
            // contentsRect leaves out the frame and margins, so room is only what the text itself
            // may use.
            const QRect room = label->contentsRect();
            const int need = metrics.horizontalAdvance(label->text());
            if (need > room.width()) note(label, label->text(), need, room.width());
            // The glyphs' ink, where the label's alignment puts the line.
            const Qt::Alignment align = label->alignment();
            const int lineTop = align & Qt::AlignTop ? room.top()
                                : align & Qt::AlignBottom
                                    ? room.bottom() + 1 - metrics.height()
                                    : room.top() + (room.height() - metrics.height()) / 2;
            // tightBoundingRect is measured from the baseline, so it is moved down by the line's
            // top plus the ascent; the ink can reach past the line's own height, for example with
            // accented capitals.
            const QRect ink =
                metrics.tightBoundingRect(label->text()).translated(0, lineTop + metrics.ascent());
            // The "(height)" suffix tells a clipped top or bottom apart from a line that is too
            // wide.
            if (ink.top() < room.top() || ink.bottom() > room.bottom())
                note(label, label->text() + " (height)", ink.height(), room.height());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A button with no text, such as an icon-only one, has nothing that can be cut off.
            if (button->text().isEmpty()) continue;
            QRect room;
            // The style is asked for the area beside the check indicator, using an option filled
            // as for painting, so the result matches what the check box draws.
            if (auto* check = qobject_cast<QCheckBox*>(button)) {
                QStyleOptionButton option;
                option.initFrom(check);
                option.text = check->text();
                room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
            } else if (auto* push = qobject_cast<QPushButton*>(button)) {
                QStyleOptionButton option;
                option.initFrom(push);
                option.text = push->text();
                room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            } else {
                // Buttons that are neither check boxes nor push buttons are not measured.
                continue;
            }
            const int need = metrics.horizontalAdvance(button->text());
            if (need > room.width()) note(button, button->text(), need, room.width());
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            // A combo box that shortens its own text marks itself with "elides", like a label, and
            // is skipped.
            if (list->property("elides").toBool()) continue;
            QStyleOptionComboBox option;
            option.initFrom(list);
            // The edit field's rectangle depends on whether the box is editable.
            option.editable = list->isEditable();
            const QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                             QStyle::SC_ComboBoxEditField, list);
            // Every item is measured, not only the current one, since any of them can be chosen
            // and shown in the same field.
            for (int i = 0; i < list->count(); ++i) {
                const int need = metrics.horizontalAdvance(list->itemText(i));
                if (need > room.width()) note(list, list->itemText(i), need, room.width());
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect room = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                              QStyle::SC_GroupBoxLabel, group);
            // An empty title needs 0 pixels, so a group box without a title is never reported.
            const int need = metrics.horizontalAdvance(group->title());
            if (need > room.width()) note(group, group->title(), need, room.width());
        }
    }
    return cut;
}

// The program's three windows over a temporary program folder with both
// libraries, wired as main wires them, every seam scripted.
struct TProgramWindows {
    // Folder is declared first, so it is destroyed last, after every window built over it.
    TProgramFolder Folder;
    TRecordingMessages Messages;
    TScriptedDesktop Desktop;
    TPorts Ports;
    TForms Forms;
    std::unique_ptr<TFrmMainForm> Main;
    // The two dialogs are kept as plain pointers and are never deleted here; Main.get() is passed
    // to each constructor as its last argument.
    TfrmConverting* Converting = nullptr;
    TfrmOption* Option = nullptr;

    TProgramWindows() {
        for (const char* name : {"libAssets.so", "libPanes.so"}) Folder.CopyFromBuild(name);
        // The custom profile's name is long on purpose; noTextIsCutOff expects the profile list to
        // shorten it.
        Folder.Write("Config/UserProfileInfo.ini",
                     "\r\n[A profile name of some length]\r\n"
                     "A profile name of some length=1|4|2|5|1|2\r\n");
        // The program path has to point at the temporary folder before the main window is built,
        // so everything it reads comes from the copied files.
        TAppFunc::SetAppPath(Folder.Path());
        // The seams are assigned before Ports is passed to the main window's constructor.
        Ports.Messages = &Messages;
        Ports.Desktop = &Desktop;
        Main = std::make_unique<TFrmMainForm>(Forms, Ports, Folder.Path());
        Main->SplashTimings = {1, 1};
        Converting = new TfrmConverting(Forms, Main->Proc(), Ports, Main.get());
        Option = new TfrmOption(Forms, Main->Proc(), Ports, Main.get());
        Main->SetOptionForm(Option);
    }
    ~TProgramWindows() {
        // Main is destroyed while the program path still names the folder, and only then is the
        // path cleared, so later suites do not see a folder that is gone.
        Main.reset();
        TAppFunc::SetAppPath("");
    }
};

// The caption of the next modal window that opens while act runs; the
// window is then closed.
QString CaptionOfModal(const std::function<void()>& act) {
    // "(none)" is returned when no modal window appears while act runs.
    QString caption = "(none)";
    // act blocks inside the modal window's own event loop, so the timer fires from there every 20
    // ms and finds the window.
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        caption = modal->windowTitle();
        // The timer stops at the first modal window it finds, so only that window is closed.
        probe.stop();
        // A dialog is rejected, so its exec returns as if cancelled; any other modal window is
        // closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    probe.start();
    act();
    return caption;
}

}  // namespace

class WindowTextTest : public QObject {
    Q_OBJECT
  private slots:
    // Findings from all three windows are gathered first and fail the test once, listing every
    // one.
    void noTextIsCutOff() {
        TProgramWindows windows;
        windows.Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.Main.get()));
        // At least four output types must already be loaded, so the combo box's items are measured
        // with their real texts.
        QVERIFY(windows.Main->cbbOutputFiletype->count() >= 4);
        QStringList cut = CutTexts(windows.Main.get());
        // The profile list shortens a long custom name, never a quality level.
        QComboBox* profiles = windows.Main->cbbProfile;
        QCOMPARE(profiles->count(), 6);
        // The first five profiles must be shown in full; "shownText" is what the box actually
        // draws.
        for (int i = 0; i < 5; ++i) {
            profiles->setCurrentIndex(i);
            QCOMPARE(profiles->property("shownText").toString(), profiles->itemText(i));
        }
        profiles->setCurrentIndex(5);
        const QString shown = profiles->property("shownText").toString();
        // The sixth entry, the custom name from the written profile file, must end in
        // QChar(0x2026) and keep more than that one character.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 1, qPrintable(shown));

        windows.Option->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.Option));
        cut << CutTexts(windows.Option);

        windows.Converting->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.Converting));
        // The long name and the progress text are set through the form model before measuring, so
        // their labels hold text of realistic length.
        windows.Forms.frmConverting.lblCurFileName.SetText(
            "/home/anna/Videos/Summer holiday at the lake, the second week.avi");
        windows.Forms.frmConverting.lblPersent.SetText("Current: 12 , Total: 13.");
        cut << CutTexts(windows.Converting);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // A path longer than its line is shortened at its head, so the file's
    // own name stays in view; the whole path is its tip.
    void longFileNameKeepsItsEnd() {
        TProgramWindows windows;
        const QString path =
            "/home/anna/Videos/Summer holiday at the lake, the second week/Boat trip.avi";
        windows.Converting->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.Converting));
        windows.Forms.frmConverting.lblCurFileName.SetText(path.toStdString());
        auto* label = windows.Converting->findChild<QLabel*>("lblCurFileName");
        QVERIFY(label);
        // A tooltip request is sent to the label's centre; QTRY_COMPARE waits because the tip can
        // appear only after the event loop runs.
        QHelpEvent hover(QEvent::ToolTip, label->rect().center(),
                         label->mapToGlobal(label->rect().center()));
        QApplication::sendEvent(label, &hover);
        QTRY_COMPARE(QToolTip::text(), path);
        const QString shown = label->property("shownText").toString();
        QVERIFY2(shown.endsWith("Boat trip.avi"), qPrintable(shown));
        QVERIFY2(shown.startsWith(QChar(0x2026)), qPrintable(shown));
        // The shortened text must still fit in the label's content width.
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    }

    void everyWindowHasItsCaption() {
        TProgramWindows windows;
        windows.Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.Main.get()));
        QCOMPARE(windows.Main->windowTitle(), QString("Orvanel"));
        QCOMPARE(windows.Option->windowTitle(), QString("Options"));
        QCOMPARE(windows.Converting->windowTitle(), QString("Converting"));

        // The message boxes and file dialogs are built on their own here, apart from the scripted
        // seams in windows.Ports.
        TQtMessages boxes;
        QCOMPARE(CaptionOfModal([&] { boxes.ShowMsg("x", 1); }), QString("Orvanel"));
        QCOMPARE(CaptionOfModal([&] { boxes.ShowInfoMsg("x", 2); }), QString("Orvanel"));
        QCOMPARE(CaptionOfModal([&] { boxes.AskYesNo("x"); }), QString("Orvanel"));
        std::string name = "UserProfileInfo1";
        QCOMPARE(CaptionOfModal([&] { boxes.InputQuery("Orvanel", "Plese input a name", name); }),
                 QString("Orvanel"));
        TQtFileDialogs dialogs;
        QCOMPARE(CaptionOfModal([&] {
                     dialogs.OpenFiles(QDir::tempPath().toStdString(),
                                       TCommonLib::SourceFileFilters());
                 }),
                 QString("Orvanel"));
        // The folder chooser takes its prompt as its caption, unlike the other boxes.
        QCOMPARE(CaptionOfModal([&] { dialogs.ChooseFolder("Please select output folder:"); }),
                 QString("Please select output folder:"));
        // The about box of the built library.
        const std::string folder = windows.Folder.Path();
        // The about box comes from the library copied into the temporary folder, shown with a
        // default-built TRecSoftInfo.
        QCOMPARE(CaptionOfModal([&] { ShowAbout(folder, TRecSoftInfo{}); }), QString("Orvanel"));
    }

    void startsWithTheKeyboardOnAdd() {
        TProgramWindows windows;
        windows.Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.Main.get()));
        // Focus arrives only once the window is active, so QTRY_COMPARE waits for it.
        windows.Main->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), windows.Main->btnOpenFile);
    }

    void customProfileRowsAreThoseOfTheOtherLists() {
        TProgramWindows windows;
        windows.Main->show();
        windows.Option->show();
        QVERIFY(QTest::qWaitForWindowExposed(windows.Option));
        QComboBox* custom = windows.Option->cbbCustomProfile;
        QVERIFY(custom->count() > 0);
        // Row 0 of the custom list has to exist, which the count check above ensures; its height
        // hint must equal that of the other two lists.
        for (QComboBox* other : {windows.Option->cbbVideoSize, windows.Option->cbbAudioChannels}) {
            QCOMPARE(custom->view()->sizeHintForRow(0), other->view()->sizeHintForRow(0));
        }
    }
};

// Registers the suite under the name "WindowTextTest" when the program starts, so the test program
// can run it by that name.
ORV_TEST_SUITE(WindowTextTest);
#include "WindowTextTest.moc"
