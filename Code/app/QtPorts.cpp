/*
 * Implements core's event pump, message boxes, file dialogs and batch windows with Qt. Every box
 * is built by MakeBox and run by Run, which remembers the active window and activates it again
 * once the modal box closes. MakeMsgBox and MakeInfoMsgBox turn a kind number into an icon and a
 * button set and return null for an unknown kind, which ShowMsg reports as false and ShowInfoMsg
 * as mbNone. The open dialog is set up by PrepareOpenDialog from the entries FileDialogFilters
 * builds. TQtConvertWindows holds guarded pointers, so its calls do nothing once a window is
 * destroyed.
 */
#include "QtPorts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QStringList>
#include <QThread>

#include "AppTitle.h"
#include "QtText.h"

// Runs every pending event, user input included, so a click can run its handler inside this call.
void TQtEventPump::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// User input is held back, not dropped: painting and timers run now, and clicks and keys wait for
// a later pass of the event loop.
void TQtEventPump::Repaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Zero or a negative value returns at once; otherwise the calling thread blocks and handles no
// events for that time.
void TQtEventPump::Sleep(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

namespace {

std::unique_ptr<QMessageBox> MakeBox(const std::string& text, QMessageBox::Icon icon,
                                     QMessageBox::StandardButtons buttons) {
    // No parent widget: the box is a top-level window of its own.
    auto box = std::make_unique<QMessageBox>(icon, QString::fromUtf8(kAppTitle), ToQString(text),
                                             buttons, nullptr);
    // Application modal: every other window of the program takes no input until the box closes.
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

// Runs a box modally and gives the focus back to the window that had it.
QMessageBox::StandardButton Run(QMessageBox& box) {
    // A guarded pointer becomes null if that window is destroyed while the box is up, so no dead
    // window is activated.
    QPointer<QWidget> active = QApplication::activeWindow();
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    if (active) active->activateWindow();
    return pressed;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMsgBox(const std::string& text, int kind) {
    // The array's order matches the kind numbers, so kind 2 picks the question icon.
    static const QMessageBox::Icon kIcons[] = {QMessageBox::Critical, QMessageBox::Warning,
                                               QMessageBox::Question, QMessageBox::Information};
    // The range check comes before the array is indexed; kind 4 or -1 gives null.
    if (kind < 0 || kind > 3) return nullptr;
    return MakeBox(text, kIcons[kind], QMessageBox::Ok);
}

std::unique_ptr<QMessageBox> MakeInfoMsgBox(const std::string& text, int kind) {
    switch (kind) {
        // Kind 0 falls to the default, as any number outside 1 to 3 does.
        case 1:
            return MakeBox(text, QMessageBox::Information, QMessageBox::Ok);
        case 2:
            return MakeBox(text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No);
        case 3:
            return MakeBox(text, QMessageBox::Information,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        default:
            return nullptr;
    }
}

int InfoMsgResult(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok:
            return mbOK;
        case QMessageBox::Yes:
            return mbYes;
        case QMessageBox::No:
            return mbNo;
        case QMessageBox::Cancel:
            return mbCancel;
        default:
            // Any other button, such as NoButton, counts as no answer.
            return mbNone;
    }
}

// False only for an unknown kind; the pressed button is not reported.
bool TQtMessages::ShowMsg(const std::string& text, int kind) {
    auto box = MakeMsgBox(text, kind);
    if (!box) return false;
    Run(*box);
    return true;
}

int TQtMessages::ShowInfoMsg(const std::string& text, int kind) {
    auto box = MakeInfoMsgBox(text, kind);
    if (!box) return mbNone;
    return InfoMsgResult(Run(*box));
}

// Any answer but Yes, closing the box included, gives false.
bool TQtMessages::AskYesNo(const std::string& text) {
    auto box = MakeBox(text, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No);
    return Run(*box) == QMessageBox::Yes;
}

bool TQtMessages::InputQuery(const std::string& caption, const std::string& prompt,
                             std::string& value) {
    QPointer<QWidget> active = QApplication::activeWindow();
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, ToQString(caption), ToQString(prompt),
                                               QLineEdit::Normal, ToQString(value), &ok);
    if (active) active->activateWindow();
    // On cancel the caller's value stays as it was.
    if (ok) value = FromQString(text);
    return ok;
}

void TQtMessages::ShowError(const std::string& text) {
    auto box = MakeBox(text, QMessageBox::Critical, QMessageBox::Ok);
    Run(*box);
}

// Example: description "Video" with patterns "*.mp4" and "*.avi" gives "Video (*.mp4 *.avi)"; a
// filter without patterns gives "Video ()".
QStringList FileDialogFilters(const std::vector<TFileFilter>& filters) {
    QStringList entries;
    for (const auto& filter : filters) {
        QStringList patterns;
        for (const auto& pattern : filter.Patterns) patterns << ToQString(pattern);
        entries << ToQString(filter.Description) + " (" + patterns.join(' ') + ")";
    }
    return entries;
}

QString FileDialogFilter(const std::vector<TFileFilter>& filters) {
    // Two filters give "A (*.a);;B (*.b)", the separator Qt's single filter string expects.
    return FileDialogFilters(filters).join(";;");
}

void PrepareOpenDialog(QFileDialog& dialog, const std::string& initialFolder,
                       const std::vector<TFileFilter>& filters) {
    // No title of its own: Qt would show the program file's name instead.
    dialog.setWindowTitle(QString::fromUtf8(kAppTitle));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(ToQString(initialFolder));
    // The descriptions hold brackets of their own: the user sees them
    // whole, without the pattern lists behind them. The desktop's own
    // dialogs cut a description at its first bracket, so Qt's is used.
    dialog.setOptions(QFileDialog::HideNameFilterDetails | QFileDialog::DontUseNativeDialog);
    const QStringList entries = FileDialogFilters(filters);
    dialog.setNameFilters(entries);
    // With no filters, no entry is selected.
    if (!entries.isEmpty()) dialog.selectNameFilter(entries.front());
}

std::vector<std::string> TQtFileDialogs::OpenFiles(const std::string& initialFolder,
                                                   const std::vector<TFileFilter>& filters) {
    QPointer<QWidget> active = QApplication::activeWindow();
    QFileDialog dialog;
    PrepareOpenDialog(dialog, initialFolder, filters);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (active) active->activateWindow();
    // A cancelled dialog gives an empty list, the same as no files chosen.
    if (!accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(chosen.size()));
    for (const auto& path : chosen) paths.push_back(FromQString(path));
    return paths;
}

std::optional<std::string> TQtFileDialogs::ChooseFolder(const std::string& title) {
    const QString folder = QFileDialog::getExistingDirectory(nullptr, ToQString(title), QString(),
                                                             QFileDialog::ShowDirsOnly);
    // An empty result means the user cancelled.
    if (folder.isEmpty()) return std::nullopt;
    return FromQString(folder);
}

TQtConvertWindows::TQtConvertWindows(QWidget* progressWindow, QWidget* contents,
                                     std::function<void()> endProgram)
    : progress_(progressWindow), contents_(contents), endProgram_(std::move(endProgram)) {}

void TQtConvertWindows::ShowProgressWindow() {
    if (!progress_) return;
    // Shown only when hidden; raised every time, so a covered progress window comes to the front.
    if (!progress_->isVisible()) progress_->show();
    progress_->raise();
}

void TQtConvertWindows::HideProgressWindow() {
    if (progress_) progress_->hide();
}

bool TQtConvertWindows::ProgressWindowVisible() const {
    return progress_ && progress_->isVisible();
}

void TQtConvertWindows::SetMainWindowEnabled(bool enabled) {
    if (contents_) contents_->setEnabled(enabled);
}

// Does nothing when no ending function was given.
void TQtConvertWindows::EndProgram() {
    if (endProgram_) endProgram_();
}
