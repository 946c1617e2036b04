/*
 * Builds the main window and runs it. The constructor places the skinned controls at fixed pixels,
 * then FormCreate makes the shared objects (lib_, proc_, device_), and then BindModels ties the
 * controls to the values in forms_.FrmMainForm and hands the preview widgets to TPreviewControls.
 * The first show fills the lists, shows the splash, applies the profile and starts the device
 * timer. After that, the settings row is sized to its texts, and the folder row is laid out again
 * whenever the stick's button appears or goes. Nearly every handler passes its work to Guard,
 * which gives it to RunGuarded along with the Messages port.
 */
#include "Unit_Convert.h"

#include <QCloseEvent>
#include <QFile>
#include <filesystem>

#include "AppTitle.h"
#include "ErrorReport.h"
#include "FuncObjects.h"
#include "ModelViews.h"
#include "QtText.h"
#include "TextFit.h"

namespace {

QComboBox* MakeList(const char* name, QWidget* parent) {
    // The list is not editable, so the user can only pick one of its items.
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    return list;
}

// A rounded panel behind a group of controls; drawn by the style sheet.
QFrame* MakeCard(const char* name, const QRect& geometry, QWidget* parent) {
    // The card ignores the mouse and is lowered under its siblings, so it never takes a press
    // meant for a control drawn over it.
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    card->setGeometry(geometry);
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->lower();
    return card;
}

std::string InitialOutputFolder() {
    // The default output folder is a fixed subfolder name added to HomeFolder(). FormCreate writes
    // it into the model before the field is bound to that model.
    return HomeFolder() + "orvanel";
}

}  // namespace

TFrmMainForm::TFrmMainForm(TForms& forms, TPorts& ports, std::string appPath, QWidget* parent)
    : TSkinnedWindow("main.svg", parent),
      forms_(forms),
      ports_(ports),
      appPath_(std::move(appPath)),
      contents_(new QWidget(this)) {
    setObjectName("FrmMainForm");
    resize(kClientWidth, kClientHeight);
    contents_->setObjectName("pnlContents");
    // contents_ covers the whole client area, and resizeEvent keeps it that way. The style sheet
    // is set on contents_, so it reaches every control built inside it.
    contents_->setGeometry(rect());
    QFile style(":/skin/main.qss");
    // If the resource cannot be opened, the controls silently keep the default look.
    if (style.open(QIODevice::ReadOnly))
        contents_->setStyleSheet(QString::fromUtf8(style.readAll()));
    // The order matters: FormCreate needs no widgets, but BindModels uses both the widgets and
    // proc_. Binding before FormCreate would dereference an empty proc_.
    CreateControls();
    FormCreate();
    BindModels();
}

TFrmMainForm::~TFrmMainForm() {
    // The models live in forms_ and outlive this window. Their listeners capture this, so they are
    // cleared before the window goes.
    forms_.FrmMainForm.BatchIdle.SetOnChanged(nullptr);
    forms_.FrmMainForm.DeviceFound.SetOnChanged(nullptr);
    forms_.FrmMainForm.DeviceChosen.SetOnChanged(nullptr);
    forms_.FrmMainForm.DeviceRoot.SetOnChanged(nullptr);
    // The windows and views this window owns refer to the shared objects,
    // so they go while those still exist.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void TFrmMainForm::Guard(const std::function<void()>& handler) {
    RunGuarded(*ports_.Messages, handler);
}

void TFrmMainForm::CreateControls() {
    QWidget* c = contents_;
    // The cards are made first so every later control stacks above them. Only the output card is
    // kept, because resizeEvent stretches it.
    MakeCard("cardSettings", QRect(10, 58, 699, 46), c);
    MakeCard("cardPreview", QRect(10, 106, 270, 244), c);
    MakeCard("cardSources", QRect(286, 106, 423, 244), c);
    cardOutput_ = MakeCard("cardOutput", QRect(10, 356, 699, 146), c);

    imgTitle = new QLabel(c);
    imgTitle->setObjectName("imgTitle");
    imgTitle->setGeometry(0, 0, kClientWidth, 50);
    // The picture is rendered at the label's size times the screen's pixel ratio.
    imgTitle->setPixmap(SkinPixmap("title.svg", imgTitle->size(), devicePixelRatioF()));
    // The banner is free skin: presses on it move the window.
    imgTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblTitle = MakeLabel("lblTitle", QString(), {52, 13, 300, 24}, c);
    // Unlike the banner, the title text takes mouse events, so the dragger watches it to make
    // presses on the text move the window as well.
    Dragger()->Watch(lblTitle);

    auto button = [c](const char* name, const char* skin, QRect geometry, const char* tip) {
        // The rectangle's size goes to the button and its top-left corner goes to move.
        auto* b = new TPictureButton(name, skin, geometry.size(), tip, c);
        b->move(geometry.topLeft());
        return b;
    };
    btnHomePage = button("btnHomePage", "home", {504, 11, 30, 28}, "Home page");
    btnEMail = button("btnEMail", "email", {538, 11, 30, 28}, "Write an e-mail");
    btnHelp = button("btnHelp", "help", {572, 11, 30, 28}, "Help");
    btnAbout = button("btnAbout", "about", {606, 11, 30, 28}, "About");
    btnWindowMinimize = button("btnWindowMinimize", "minimize", {650, 14, 26, 22}, "Minimize");
    btnWindowClose = button("btnWindowClose", "close", {680, 14, 26, 22}, "Close");

    lblOutputFileTypeName =
        MakeLabel("lblOutputFileTypeName", "Output FileType:", {22, 68, 104, 26}, c);
    cbbOutputFiletype = MakeList("cbbOutputFiletype", c);
    // This is a first place only: LayOutSettingsRow sets this row again from the filled lists on
    // the first show.
    cbbOutputFiletype->setGeometry(128, 68, 242, 26);
    lblProfileSettings =
        MakeLabel("lblProfileSettings", "Profile Settings:", {386, 68, 100, 26}, c);
    // Custom profile names can be longer than any box: they are shortened.
    cbbProfile = new TElidingComboBox(c);
    cbbProfile->setObjectName("cbbProfile");
    cbbProfile->setGeometry(488, 68, 164, 26);
    btnOptions = button("btnOptions", "options", {662, 67, 36, 28}, "Options");

    pnlMediaView = new TMediaView(c);
    pnlMediaView->move(15, 112);
    Panel1 = new TTrimBar(c);
    Panel1->move(15, 274);
    pbPlayState = new QProgressBar(c);
    pbPlayState->setObjectName("pbPlayState");
    pbPlayState->setGeometry(15, 299, 260, 10);
    pbPlayState->setTextVisible(false);
    pbPlayState->setRange(0, 100);
    pbPlayState->setValue(0);
    btnPlay = button("btnPlay", "play", {15, 316, 30, 26}, "Play");
    btnPause = button("btnPause", "pause", {49, 316, 30, 26}, "Pause");
    RzBmpButton1 = button("RzBmpButton1", "stop", {83, 316, 30, 26}, "Stop");
    pnlCurTime = MakeLabel("pnlCurTime", "00:00:00", {194, 320, 81, 17}, c);
    pnlCurTime->setAlignment(Qt::AlignCenter);

    dxTreeSourceFileInfo = new TSourceListView(c);
    dxTreeSourceFileInfo->setGeometry(292, 112, 411, 196);
    btnOpenFile = button("btnOpenFile", "add", {292, 315, 96, 28}, "Add files");
    btnRemoveFile =
        button("btnRemoveFile", "remove", {394, 315, 96, 28}, "Remove the selected files");
    btnClearFile = button("btnClearFile", "clear", {496, 315, 96, 28}, "Clear the list");

    lblOutputFolderInfo = MakeLabel("lblOutputFolderInfo", "Output Folder:", {22, 366, 200, 20}, c);
    edtOutputFolder = new QLineEdit(c);
    edtOutputFolder->setObjectName("edtOutputFolder");
    edtOutputFolder->setGeometry(22, 388, 400, 28);
    btnSelectOutputFolder =
        button("btnSelectOutputFolder", "folder", {428, 388, 36, 28}, "Choose the output folder");
    // This spot overlaps btnSelectOutputFolder, but the button starts hidden, and LayOutFolderRow
    // moves it once the stick is found.
    btnSendToPSP = button("btnSendToPSP", "sendtopsp", {390, 388, 130, 28}, "Send to PSP");
    // Shown pressed while the output goes to the stick.
    btnSendToPSP->setCheckable(true);
    btnSendToPSP->hide();
    chkShowOutputDirectory = new QCheckBox("Show output directory when done", c);
    chkShowOutputDirectory->setObjectName("chkShowOutputDirectory");
    chkShowOutputDirectory->setGeometry(22, 430, 400, 22);
    chkShutdown = new QCheckBox("Shutdown computer when job is finished.", c);
    chkShutdown->setObjectName("chkShutdown");
    chkShutdown->setGeometry(22, 458, 400, 22);
    btnConvert = button("btnConvert", "convert", {540, 404, 156, 48}, "Convert");

    tmrClearMemory = new QTimer(this);
    tmrClearMemory->setObjectName("tmrClearMemory");
    // Each tick, every kClearMemoryMs (1000 ms), calls lib_->ClearMemory through
    // tmrClearMemoryTimer.
    tmrClearMemory->setInterval(kClearMemoryMs);
    // Reading the mount table costs a few microseconds: a slow look is enough
    // to show the stick soon after it is mounted.
    tmrDevice = new QTimer(this);
    tmrDevice->setObjectName("tmrDevice");
    tmrDevice->setInterval(kDeviceLookMs);
    // A coarse timer lets Qt shift the 2000 ms tick a little to group wakeups.
    tmrDevice->setTimerType(Qt::CoarseTimer);

    // Each connection uses this as its context, so it ends when the window is destroyed.
    connect(btnWindowMinimize, &QAbstractButton::clicked, this, [this] { actMinimizeExecute(); });
    connect(btnWindowClose, &QAbstractButton::clicked, this, [this] { actCloseWindowExecute(); });
    connect(btnHomePage, &QAbstractButton::clicked, this, [this] { ActSysHomePageExecute(); });
    connect(btnEMail, &QAbstractButton::clicked, this, [this] { ActSysEmailExecute(); });
    connect(btnHelp, &QAbstractButton::clicked, this, [this] { ActSysHelpExecute(); });
    connect(btnAbout, &QAbstractButton::clicked, this, [this] { ActSysAboutExecute(); });
    connect(btnOptions, &QAbstractButton::clicked, this, [this] { btnOptionsClick(); });
    connect(btnSelectOutputFolder, &QAbstractButton::clicked, this,
            [this] { btnSelectOutputFolderClick(); });
    connect(btnConvert, &QAbstractButton::clicked, this, [this] { btnConvertClick(); });
    connect(btnSendToPSP, &QAbstractButton::clicked, this, [this] { btnSendToPSPClick(); });
    connect(tmrDevice, &QTimer::timeout, this, [this] { tmrDeviceTimer(); });
    connect(tmrClearMemory, &QTimer::timeout, this, [this] { tmrClearMemoryTimer(); });
    connect(btnOpenFile, &QAbstractButton::clicked, this, [this] { btnOpenFileClick(); });
    connect(btnRemoveFile, &QAbstractButton::clicked, this, [this] { btnRemoveFileClick(); });
    connect(btnClearFile, &QAbstractButton::clicked, this, [this] { btnClearFileClick(); });
    // The list view reports through plain callbacks, not signals. OnEditing's result decides
    // whether editing may begin.
    dxTreeSourceFileInfo->OnKeyDown = [this](int key) { dxTreeSourceFileInfoKeyDown(key); };
    dxTreeSourceFileInfo->OnEndDrag = [this](bool onList) { dxTreeSourceFileInfoEndDrag(onList); };
    dxTreeSourceFileInfo->OnEditing = [this] { return dxTreeSourceFileInfoEditing(); };
    // Dropped files arrive as a list of paths and go to WMDropFiles, which hands them to proc_.
    new TFileDropTarget(this, contents_,
                        [this](const std::vector<std::string>& paths) { WMDropFiles(paths); });
}

void TFrmMainForm::FormCreate() {
    forms_.FrmMainForm.edtOutputFolder.SetText(InitialOutputFolder());
    // The order follows the dependencies: proc_ is built on lib_, and device_ is built on proc_.
    lib_ = std::make_unique<TCommonLib>(appPath_, ports_);
    proc_ = std::make_unique<TCustomProc>(*lib_, forms_);
    device_ = std::make_unique<TDeviceLogic>(*proc_);
    InitFuncObjects();
    // The check only reports. The caller reads SiblingFilesFound to decide whether to go on.
    siblingFilesFound_ = CheckSiblingFiles();
    // Trims from the window's creation to the program's end.
    tmrClearMemory->start();
}

// Looks in the program folder, where the libraries are loaded from, not in
// the current directory.
bool TFrmMainForm::CheckSiblingFiles() {
    bool found = true;
    for (const char* name : {kPanesLibrary, kAssetsLibrary}) {
        std::error_code error;
        // The error_code overload makes a path that cannot be examined count as missing rather
        // than throw.
        if (std::filesystem::is_regular_file(appPath_ + name, error)) continue;
        ports_.Messages->ShowInfoMsg(
            "'" + std::string(name) + "' is not found. Please reinstall this program.", 1);
        // The loop goes on after a miss, so each missing library gets its own message.
        found = false;
    }
    return found;
}

void TFrmMainForm::BindModels() {
    TMainFormModel& model = forms_.FrmMainForm;
    BindComboBox(cbbOutputFiletype, model.cbbOutputFiletype, [this] { cbbOutputFiletypeChange(); });
    BindComboBox(cbbProfile, model.cbbProfile, [this] { cbbProfileChange(); });
    BindCheckBox(chkShutdown, model.chkShutdown);
    BindCheckBox(chkShowOutputDirectory, model.chkShowOutputDirectory);
    BindLineEdit(edtOutputFolder, model.edtOutputFolder);
    BindLabel(lblTitle, model.lblTitle);
    TCheckValue& idle = model.BatchIdle;
    // Convert and Close are enabled only while the batch is idle. idle is a reference into forms_,
    // which outlives the window, and the destructor drops this listener.
    const auto followBatch = [this, &idle] {
        btnConvert->setEnabled(idle.Checked());
        btnWindowClose->setEnabled(idle.Checked());
    };
    // The first call sets the buttons to match the current state before any change arrives.
    followBatch();
    idle.SetOnChanged(followBatch);
    // All three device values lead to FollowDevice, which reads all three, so any order of changes
    // ends in the same state.
    for (TCheckValue* device : {&model.DeviceFound, &model.DeviceChosen})
        device->SetOnChanged([this] { FollowDevice(); });
    model.DeviceRoot.SetOnChanged([this] { FollowDevice(); });
    // The preview controls are made only here, once proc_ and all the widgets they use exist.
    preview_ = std::make_unique<TPreviewControls>(
        *proc_, ports_,
        TPreviewWidgets{pnlMediaView, Panel1, pbPlayState, pnlCurTime, btnPlay, btnPause,
                        RzBmpButton1, dxTreeSourceFileInfo});
    dxTreeSourceFileInfo->Bind(model.dxTreeSourceFileInfo);
}

void TFrmMainForm::setVisible(bool visible) {
    // The first show fills the window before it becomes visible; restoring
    // a minimized window is no new show.
    if (visible && !formShown_) {
        // formShown_ is set before FormShow runs, so a show asked for while FormShow is still
        // running does not run it a second time.
        formShown_ = true;
        CentreOnScreen(this);
        FormShow();
        // The layout comes after FormShow because FormShow fills the lists whose items this
        // measures.
        LayOutSettingsRow();
        // The keyboard starts where the work starts: adding files.
        btnOpenFile->setFocus(Qt::OtherFocusReason);
    }
    TSkinnedWindow::setVisible(visible);
}

void TFrmMainForm::LayOutSettingsRow() {
    constexpr int kLabelGap = 4;
    constexpr int kGroupGap = 12;
    constexpr int kButtonGap = 10;
    const int top = cbbOutputFiletype->y();
    const int height = cbbOutputFiletype->height();
    // The output types are a fixed list, shown whole.
    int x = lblOutputFileTypeName->x();
    lblOutputFileTypeName->setGeometry(x, top, LabelWidthFor(lblOutputFileTypeName), height);
    x += lblOutputFileTypeName->width() + kLabelGap;
    QStringList types;
    // ComboBoxWidthFor sizes the list to the texts it is given, so every item is gathered.
    for (int i = 0; i < cbbOutputFiletype->count(); ++i) types << cbbOutputFiletype->itemText(i);
    cbbOutputFiletype->setGeometry(x, top, ComboBoxWidthFor(cbbOutputFiletype, types), height);
    x += cbbOutputFiletype->width() + kGroupGap;
    lblProfileSettings->setGeometry(x, top, LabelWidthFor(lblProfileSettings), height);
    x += lblProfileSettings->width() + kLabelGap;
    // The profiles take the rest of the row.
    cbbProfile->setGeometry(x, top, btnOptions->x() - kButtonGap - x, height);
}

void TFrmMainForm::FormShow() {
    Guard([this] {
        // The lists are filled before the profile is applied and before LayOutSettingsRow measures
        // them.
        proc_->FillAllLists();
        setAcceptDrops(true);
        // softInfo_ is passed by address. The home page, e-mail, help and about handlers read it
        // afterwards.
        ShowFlashForm(this, {appPath_, &softInfo_, &forms_.FrmMainForm.lblTitle, ports_.Pump},
                      SplashTimings);
        // The application's display name stays unset: Qt would append it to
        // every window title.
        setWindowTitle(QString::fromUtf8(kAppTitle));
        proc_->ApplyProfile();
        // A stick mounted before the start shows at once.
        device_->Refresh();
        // The timer starts only here, so device looks begin with the first show. event() also
        // checks formShown_ before it looks.
        tmrDevice->start();
    });
}

void TFrmMainForm::FollowDevice() {
    const TMainFormModel& model = forms_.FrmMainForm;
    // The checked state and the tip follow DeviceChosen. The tip names DeviceRoot, decoded as a
    // local file name.
    btnSendToPSP->setChecked(model.DeviceChosen.Checked());
    btnSendToPSP->setToolTip(
        model.DeviceChosen.Checked()
            ? QStringLiteral("Back to the folder chosen before")
            : QStringLiteral("Save the converted files on the PSP (%1)")
                  .arg(QFile::decodeName(QByteArray::fromStdString(model.DeviceRoot.Text()))));
    // This is true only when the button's visibility disagrees with DeviceFound: hidden while the
    // stick is found, or shown while it is not. Repeated refreshes with no change leave the row
    // alone.
    if (btnSendToPSP->isHidden() == model.DeviceFound.Checked()) {
        btnSendToPSP->setVisible(model.DeviceFound.Checked());
        LayOutFolderRow();
    }
}

void TFrmMainForm::LayOutFolderRow() {
    constexpr int kGap = 6;
    // Without the stick the row ends where it always did; with it, the
    // button stands clear of Convert.
    constexpr int kRowEnd = 464;
    constexpr int kBeforeConvert = 20;
    const int top = edtOutputFolder->y();
    int right = kRowEnd;
    if (!btnSendToPSP->isHidden()) {
        // Example: Convert at x 540 and this button 130 wide put it at 390, so right becomes 384.
        // A 36-wide folder button then sits at 348, and the field spans 22 to 342, which is 320
        // wide. Without the stick, the folder button is at 428 and the field is 400 wide.
        btnSendToPSP->move(btnConvert->x() - kBeforeConvert - btnSendToPSP->width(), top);
        right = btnSendToPSP->x() - kGap;
    }
    btnSelectOutputFolder->move(right - btnSelectOutputFolder->width(), top);
    edtOutputFolder->setGeometry(edtOutputFolder->x(), top,
                                 btnSelectOutputFolder->x() - kGap - edtOutputFolder->x(),
                                 edtOutputFolder->height());
}

void TFrmMainForm::resizeEvent(QResizeEvent* event) {
    // The minimum first: it may grow the window, and the skin and the
    // contents then take the grown size.
    FormResize();
    TSkinnedWindow::resizeEvent(event);
    contents_->setGeometry(rect());
    // The lowest panel reaches down to the skin's bottom edge.
    cardOutput_->resize(width() - 20, height() - cardOutput_->y() - 10);
}

void TFrmMainForm::FormResize() {
    // The minimum is 686 x 519, taller than the initial 511, so the first resize grows the window
    // by 8 pixels.
    setMinimumSize(kMinWidth, kMinHeight);
}

void TFrmMainForm::closeEvent(QCloseEvent* event) {
    // The batch runs inside a handler of this window; closing under it
    // would end the program with an encoder still running.
    if (proc_->BatchRunning()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // OnClosed runs only once the close has been accepted.
    if (OnClosed) OnClosed();
}

void TFrmMainForm::FormClose() {
    Guard([this] { proc_->StopVideo(); });
}

bool TFrmMainForm::event(QEvent* event) {
    // Coming back to the window is when a user who just plugged the stick
    // in looks for it.
    if (event->type() == QEvent::WindowActivate && formShown_) tmrDeviceTimer();
    return TSkinnedWindow::event(event);
}

void TFrmMainForm::btnConvertClick() {
    Guard([this] {
        // While no batch runs, a refused room check ends the click. While a batch runs, the check
        // is skipped. Either way, CurIndex restarts at 0 before ConvertFiles.
        if (!proc_->BatchRunning() && !device_->RoomConfirmed()) return;
        proc_->CurIndex = 0;
        proc_->ConvertFiles(forms_.FrmMainForm.dxTreeSourceFileInfo);
    });
}

void TFrmMainForm::btnSelectOutputFolderClick() {
    Guard([this] {
        TTextValue& folder = forms_.FrmMainForm.edtOutputFolder;
        folder.SetText(lib_->SelectOutputFolder(folder.Text()));
        // The device state is looked at again with the new folder in the model.
        device_->Refresh();
    });
}

void TFrmMainForm::btnSendToPSPClick() {
    Guard([this] { device_->btnSendToPSPClick(); });
    // The button's own toggle must not outlive a refused choice.
    FollowDevice();
}

void TFrmMainForm::tmrDeviceTimer() {
    // This is called by tmrDevice every kDeviceLookMs and by each activation of the window.
    Guard([this] { device_->Refresh(); });
}

void TFrmMainForm::btnOptionsClick() {
    // frmOption_ is a QPointer, so if the dialog was never set or has been destroyed, the click
    // does nothing.
    if (!frmOption_) return;
    frmOption_->show();
    frmOption_->raise();
    frmOption_->activateWindow();
}

void TFrmMainForm::cbbOutputFiletypeChange() {
    Guard([this] {
        proc_->ApplyProfile();
        // The profile is applied first, then the device logic learns that the output type changed.
        device_->OutputTypeChanged();
    });
}

void TFrmMainForm::cbbProfileChange() {
    Guard([this] { proc_->ApplyProfile(); });
}

void TFrmMainForm::ActSysHomePageExecute() {
    Guard([this] { OpenHomePage(*ports_.Desktop, softInfo_); });
}

void TFrmMainForm::ActSysEmailExecute() {
    Guard([this] { SendEmail(*ports_.Desktop, softInfo_); });
}

void TFrmMainForm::ActSysHelpExecute() {
    Guard([this] { OpenHelp(*ports_.Desktop, softInfo_); });
}

void TFrmMainForm::ActSysAboutExecute() {
    Guard([this] { ShowAbout(appPath_, softInfo_); });
}

void TFrmMainForm::actMinimizeExecute() {
    showMinimized();
}

void TFrmMainForm::actCloseWindowExecute() {
    // close() goes through closeEvent, so the window refuses to close while a batch runs.
    close();
}

void TFrmMainForm::tmrClearMemoryTimer() {
    Guard([this] { lib_->ClearMemory(); });
}

void TFrmMainForm::btnOpenFileClick() {
    Guard([this] { proc_->btnOpenFileClick(); });
}

void TFrmMainForm::WMDropFiles(const std::vector<std::string>& paths) {
    // paths is captured by reference, which holds only because Guard runs the work before
    // returning.
    Guard([this, &paths] { proc_->WMDropFiles(paths); });
}

void TFrmMainForm::btnRemoveFileClick() {
    Guard([this] { proc_->btnRemoveFileClick(); });
}

void TFrmMainForm::btnClearFileClick() {
    Guard([this] { proc_->btnClearFileClick(); });
}

void TFrmMainForm::dxTreeSourceFileInfoKeyDown(int key) {
    Guard([this, key] { proc_->dxTreeSourceFileInfoKeyDown(key); });
}

void TFrmMainForm::dxTreeSourceFileInfoEndDrag(bool droppedOnList) {
    Guard([this, droppedOnList] { proc_->dxTreeSourceFileInfoEndDrag(droppedOnList); });
}

bool TFrmMainForm::dxTreeSourceFileInfoEditing() {
    bool allowed = false;
    // allowed starts false, so editing is refused unless the static check runs and returns true.
    Guard([&allowed] { allowed = TCustomProc::dxTreeSourceFileInfoEditing(); });
    return allowed;
}
