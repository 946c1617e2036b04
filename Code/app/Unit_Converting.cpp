/*
 * Runs the converting window shown during a batch. It builds two labels, two progress bars, six
 * animation dots, a stop button and a status bar, then binds each one to a value in
 * forms_.frmConverting, so the batch reaches the window only through those models. Its show,
 * close, timer and stop events go through Guard to a TConvertingLogic that the window owns and
 * registers in proc_.ConvertingLogic. The models outlive the window, so each listener set on them
 * is removed when its widget or the window is destroyed.
 */
#include "Unit_Converting.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include "ErrorReport.h"
#include "ModelViews.h"
#include "QtText.h"
#include "Skin.h"
#include "TextFit.h"

namespace {

void ShowBar(QProgressBar* view, const TProgressBarModel& model) {
    // Example: with Min 0 and Max 0, the bar gets the range 0..1 at 0, so it shows empty, not
    // busy. An inverted range is treated the same way.
    if (model.Max() <= model.Min()) {
        // Qt animates a 0..0 range as "busy"; an empty range shows an empty bar.
        view->setRange(0, 1);
        view->setValue(0);
        return;
    }
    view->setRange(model.Min(), model.Max());
    view->setValue(model.Position());
}

QProgressBar* MakeBar(const char* name, const QRect& geometry, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setTextVisible(false);
    bar->setGeometry(geometry);
    return bar;
}

}  // namespace

void BindProgressBar(QProgressBar* view, TProgressBarModel& model) {
    view->setTextVisible(false);
    // The bar shows the model's current state at once, then follows each change. The model must
    // outlive the bar until the bar is destroyed.
    ShowBar(view, model);
    model.SetOnChanged([view, &model] { ShowBar(view, model); });
    QObject::connect(view, &QObject::destroyed, [&model] { model.SetOnChanged(nullptr); });
}

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent) {}

void TStatusPanel::SetText(const QString& text) {
    text_ = text;
    update();
}

void TStatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // One line, whatever line ends the encoder wrote, cut off at the edge.
    painter.setPen(palette().color(QPalette::WindowText));
    // The text is drawn 3 pixels in from the left edge.
    painter.drawText(rect().adjusted(3, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

TfrmConverting::TfrmConverting(TForms& forms, TCustomProc& proc, TPorts& ports, QWidget* parent)
    : TSkinnedWindow("progress.svg", parent, Qt::Dialog),
      forms_(forms),
      proc_(proc),
      ports_(ports),
      logic_(std::make_unique<TConvertingLogic>(proc)) {
    setObjectName("frmConverting");
    setWindowTitle("Converting");
    setFixedSize(kClientWidth, kClientHeight);
    setStyleSheet(WindowStyleSheet());
    CentreOnScreen(this);
    CreateControls();
    BindModels();
    // The skin on top, the status bar below it.
    SetBackdrop(QSize(kClientWidth, kSkinHeight), StatusStrip(), QColor(0x0c, 0x12, 0x1b));
    // The logic is registered last, once the controls and bindings it may drive exist.
    proc_.ConvertingLogic = logic_.get();
}

TfrmConverting::~TfrmConverting() {
    // The pointer is cleared only if it still points at this window's logic, so a logic registered
    // later stays in place.
    if (proc_.ConvertingLogic == logic_.get()) proc_.ConvertingLogic = nullptr;
}

void TfrmConverting::Guard(const std::function<void()>& handler) {
    RunGuarded(*ports_.Messages, handler);
}

void TfrmConverting::CreateControls() {
    lblInfo = MakeLabel("lblInfo", "Please wait . . .", {16, 8, 250, 18}, this);
    // The caption is free skin too: it moves the window.
    Dragger()->Watch(lblInfo);
    lblCurConvertFileL =
        MakeLabel("lblCurConvertFileL", "Current Convert File:", {16, 46, 136, 16}, this);
    // A long path loses its head, so the file's own name stays in view.
    lblCurFileName = new TElidedLabel(Qt::ElideLeft, this);
    lblCurFileName->setObjectName("lblCurFileName");
    lblCurFileName->setTextFormat(Qt::PlainText);
    lblCurFileName->setGeometry(152, 46, 217, 16);
    lblTotalFilr = MakeLabel("lblTotalFilr", "Total File:", {16, 80, 70, 17}, this);
    pbTotal = MakeBar("pbTotal", {88, 80, 321, 17}, this);
    lblCurprog = MakeLabel("lblCurprog", "Current File:", {16, 112, 70, 17}, this);
    ProgressBar1 = MakeBar("ProgressBar1", {88, 112, 321, 17}, this);

    const QPixmap dot = SkinPixmap("dot.svg", QSize(17, 17), devicePixelRatioF());
    // The six dots sit at x 103, 124, …, 208, 21 pixels apart. Each stays hidden until its model
    // value shows it.
    for (int i = 0; i < 6; ++i) {
        QLabel* picture = MakeLabel("", QString(), {103 + 21 * i, 122, 17, 17}, this);
        picture->setObjectName(QStringLiteral("img%1").arg(i + 1));
        picture->setPixmap(dot);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->hide();
        img[static_cast<size_t>(i)] = picture;
    }

    lblPersent = MakeLabel("lblPersent", QString(), {88, 148, 200, 16}, this);
    btnStop = new TPictureButton("btnStop", "stopbatch", QSize(108, 38), "Stop", this);
    btnStop->move(301, 153);

    statState = new QStatusBar(this);
    statState->setObjectName("statState");
    statState->setSizeGripEnabled(false);
    // The status bar fills the client area from the skin's bottom to the window's bottom.
    statState->setGeometry(0, kSkinHeight, kClientWidth, kClientHeight - kSkinHeight);
    statStatePanel = new TStatusPanel(statState);
    statStatePanel->setObjectName("statStatePanel");
    statStatePanel->setFixedWidth(kStatusPanelWidth);
    statState->addWidget(statStatePanel);

    tmrChanging = new QTimer(this);
    tmrChanging->setObjectName("tmrChanging");
    tmrChanging->setInterval(kAnimationMs);

    connect(btnStop, &QAbstractButton::clicked, this, [this] { btnStop1Click(); });
    connect(tmrChanging, &QTimer::timeout, this, [this] { tmrChangingTimer(); });
}

void TfrmConverting::BindModels() {
    TProgressFormModel& model = forms_.frmConverting;
    BindLabel(lblCurFileName, model.lblCurFileName);
    BindLabel(lblPersent, model.lblPersent);
    BindProgressBar(pbTotal, model.pbTotal);
    BindProgressBar(ProgressBar1, model.ProgressBar1);
    // Each dot is matched to imgDots by index, so imgDots must have at least as many entries as
    // img.
    for (size_t i = 0; i < img.size(); ++i) {
        QLabel* picture = img[i];
        TCheckValue& shown = model.imgDots[i];
        picture->setVisible(shown.Checked());
        shown.SetOnChanged([picture, &shown] { picture->setVisible(shown.Checked()); });
        connect(picture, &QObject::destroyed, [&shown] { shown.SetOnChanged(nullptr); });
    }
    TTextValue& chunk = model.statState;
    statStatePanel->SetText(ToQString(chunk.Text()));
    chunk.SetOnChanged([this, &chunk] { statStatePanel->SetText(ToQString(chunk.Text())); });
    TCheckValue& running = model.tmrChanging;
    auto follow = [this, &running] {
        // The timer is started or stopped only when it differs from the model, because start() on
        // a running QTimer would restart its interval.
        if (running.Checked() != tmrChanging->isActive())
            running.Checked() ? tmrChanging->start() : tmrChanging->stop();
    };
    follow();
    running.SetOnChanged(follow);
    // The models outlive this window; their listeners must not.
    connect(this, &QObject::destroyed, [&chunk, &running] {
        chunk.SetOnChanged(nullptr);
        running.SetOnChanged(nullptr);
    });
}

// The status bar's background: it reaches a little under the skin, so the
// two join without a gap, and is rounded at the bottom like the skin on top.
QPainterPath TfrmConverting::StatusStrip() const {
    constexpr int kOverlap = 8;
    constexpr int kRadius = 10;
    // The rounded rectangle begins 18 pixels above the skin's bottom, and the plain one begins 8
    // above. Their intersection drops the top corners, leaving a square top and a bottom rounded
    // with a radius of 10.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, kSkinHeight - kOverlap - kRadius, kClientWidth,
                                  kClientHeight - kSkinHeight + kOverlap + kRadius),
                           kRadius, kRadius);
    QPainterPath below;
    below.addRect(
        QRectF(0, kSkinHeight - kOverlap, kClientWidth, kClientHeight - kSkinHeight + kOverlap));
    return rounded.intersected(below);
}

void TfrmConverting::showEvent(QShowEvent* event) {
    // A minimised window that comes back is no new show: mid-batch it must
    // keep its bars.
    if (!event->spontaneous()) FormShow();
    TSkinnedWindow::showEvent(event);
}

void TfrmConverting::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    // mayClose stays false unless the logic's FormClose runs and allows the close.
    Guard([&] { mayClose = logic_->FormClose(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

void TfrmConverting::keyPressEvent(QKeyEvent* event) {
    // Esc neither closes this window nor stops the batch.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TSkinnedWindow::keyPressEvent(event);
}

void TfrmConverting::FormShow() {
    Guard([this] { logic_->FormShow(); });
}

void TfrmConverting::tmrChangingTimer() {
    Guard([this] { logic_->tmrChangingTimer(); });
}

void TfrmConverting::btnStop1Click() {
    Guard([this] { logic_->btnStop1Click(); });
}
