/*
 * Builds the Options dialog's controls in code at fixed positions, binds each list to its model in
 * the shared forms_.frmOption, and sends every button press and every profile list change to the
 * matching TOptionLogic handler through Guard. Guard runs a handler under RunGuarded with the
 * ports' message sink and reports whether the handler returned normally. OK and Cancel hide the
 * dialog only in that case, so a handler that fails leaves it open. The dialog centres itself on
 * its first show only, and each non-spontaneous show calls FormShow.
 */
#include "Unit_Option.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "ErrorReport.h"
#include "ModelViews.h"
#include "Skin.h"
#include "TextFit.h"

namespace {

QComboBox* MakeList(const char* name, const QRect& geometry, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(geometry);
    return list;
}

QPushButton* MakeButton(const char* name, const QString& caption, const QRect& geometry,
                        QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // Only OK answers Enter; the other buttons must not become the default.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfrmOption::TfrmOption(TForms& forms, TCustomProc& proc, TPorts& ports, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      forms_(forms),
      proc_(proc),
      ports_(ports),
      logic_(proc) {
    setObjectName("frmOption");
    setWindowTitle("Options");
    setFixedSize(kClientWidth, kClientHeight);
    setModal(false);
    setStyleSheet(WindowStyleSheet());
    CreateControls();
    BindModels();
}

bool TfrmOption::Guard(const std::function<void()>& handler) {
    // completed is set only after handler returns, so it stays false if the handler leaves by an
    // exception.
    bool completed = false;
    RunGuarded(*ports_.Messages, [&] {
        handler();
        completed = true;
    });
    return completed;
}

void TfrmOption::CreateControls() {
    lblCustomProfile = MakeLabel("lblCustomProfile", "Custom Profile:", {8, 24, 70, 13}, this);
    cbbCustomProfile = MakeList("cbbCustomProfile", {112, 24, 185, 21}, this);
    btnAdd = MakeButton("btnAdd", "Add", {304, 22, 49, 24}, this);
    btnSave = MakeButton("btnSave", "Save", {356, 22, 49, 24}, this);
    btnDel = MakeButton("btnDel", "Delete", {408, 22, 49, 24}, this);

    grpAdvOptions = new QGroupBox("Advanced Options", this);
    grpAdvOptions->setObjectName("grpAdvOptions");
    grpAdvOptions->setGeometry(12, 48, 449, 153);
    // The group box is the parent of every row, so row geometries are relative to it, not to the
    // dialog.
    QWidget* g = grpAdvOptions;
    // Two columns of four rows: a label and its list on each side.
    auto row = [g](const char* labelName, const char* caption, const char* listName, int left,
                   int listLeft, int top, int width, QLabel*& label, QComboBox*& list) {
        // The label fills the space up to its list, less a 2-pixel gap: left 6 and listLeft 100
        // give a width of 92.
        label = MakeLabel(labelName, caption, {left, top, listLeft - left - 2, 21}, g);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list = MakeList(listName, {listLeft, top, width, 21}, g);
    };
    // Left column: labels at x 6, lists at 100; right column: labels at 230, lists at 323; rows
    // start at y 19, 51, 83 and 114.
    row("lblVideoSize", "Video Size:", "cbbVideoSize", 6, 100, 19, 117, lblVideoSize, cbbVideoSize);
    row("lblVideoBitrate", "Video Bitrate(kbps):", "cbbVideoBitrate", 6, 100, 51, 117,
        lblVideoBitrate, cbbVideoBitrate);
    row("lblFramerate", "Frame Rate(fps):", "cbbFramerate", 6, 100, 83, 116, lblFramerate,
        cbbFramerate);
    row("lblAspectratio", "Aspect Ratio:", "cbbAspectratio", 6, 100, 114, 116, lblAspectratio,
        cbbAspectratio);
    row("lblAudioBitrate", "Audio Bitrate(kbps):", "cbbAudioBitrate", 230, 323, 19, 117,
        lblAudioBitrate, cbbAudioBitrate);
    row("lblAudioSample", "Audio Sample(khz):", "cbbAudioSample", 230, 323, 51, 117, lblAudioSample,
        cbbAudioSample);
    row("lblAudioVolumeGain", "Audio Volume(%):", "cbbAudioVolumeGain", 230, 323, 83, 117,
        lblAudioVolumeGain, cbbAudioVolumeGain);
    row("lblAudioChannels", "Audio Channels:", "cbbAudioChannels", 230, 323, 114, 117,
        lblAudioChannels, cbbAudioChannels);

    // An editable list's popup rows are more cramped than a pick-only
    // list's; these are set like the others.
    cbbCustomProfile->setItemDelegate(new TRowHeightDelegate(cbbVideoSize, cbbCustomProfile));

    btnApply = MakeButton("btnApply", "OK", {296, 216, 73, 25}, this);
    // Since the other buttons have autoDefault off, Enter anywhere in the dialog presses OK.
    btnApply->setDefault(true);
    btnCancel = MakeButton("btnCancel", "Cancel", {384, 216, 73, 25}, this);

    // Each lambda has this as its context object, so Qt drops the connection when the dialog is
    // destroyed.
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfrmOption::BindModels() {
    // The models live in forms_, which outlives the dialog, so the lists keep their contents
    // between shows.
    TOptionFormModel& model = forms_.frmOption;
    // Profile list changes go through cbbCustomProfileChange, and so through Guard, like the
    // button handlers.
    BindEditableComboBox(cbbCustomProfile, model.cbbCustomProfile,
                         [this] { cbbCustomProfileChange(); });
    BindComboBox(cbbVideoSize, model.cbbVideoSize);
    BindComboBox(cbbVideoBitrate, model.cbbVideoBitrate);
    BindComboBox(cbbFramerate, model.cbbFramerate);
    BindComboBox(cbbAspectratio, model.cbbAspectratio);
    BindComboBox(cbbAudioBitrate, model.cbbAudioBitrate);
    BindComboBox(cbbAudioSample, model.cbbAudioSample);
    BindComboBox(cbbAudioVolumeGain, model.cbbAudioVolumeGain);
    BindComboBox(cbbAudioChannels, model.cbbAudioChannels);
}

void TfrmOption::setVisible(bool visible) {
    // centred_ limits centring to the first show, so a later show keeps the position the user left
    // it at.
    if (visible && !centred_) {
        centred_ = true;
        CentreOnScreen(this);
    }
    // The base call comes after centring, so the dialog first appears already in place.
    QDialog::setVisible(visible);
}

void TfrmOption::showEvent(QShowEvent* event) {
    // Restoring a minimised dialog is no new show: the snapshot stays.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TfrmOption::closeEvent(QCloseEvent* event) {
    // QDialog would treat the close box as Cancel.
    event->accept();
    hide();
}

void TfrmOption::reject() {
    // Esc lands here: the Cancel logic runs and the dialog hides only when that logic returns
    // normally.
    btnCancelClick();
}

void TfrmOption::FormShow() {
    Guard([this] { logic_.FormShow(); });
}

void TfrmOption::cbbCustomProfileChange() {
    Guard([this] { logic_.cbbCustomProfileChange(); });
}

void TfrmOption::btnAddClick() {
    Guard([this] { logic_.btnAddClick(); });
}

void TfrmOption::btnSaveClick() {
    Guard([this] { logic_.btnSaveClick(); });
}

void TfrmOption::btnDelClick() {
    Guard([this] { logic_.btnDelClick(); });
}

void TfrmOption::btnApplyClick() {
    // A failed apply keeps the dialog open with the user's choices still showing.
    if (Guard([this] { logic_.btnApplyClick(); })) hide();
}

void TfrmOption::btnCancelClick() {
    if (Guard([this] { logic_.btnCancelClick(); })) hide();
}
