#include "ModelViews.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringList>
#include <QVariant>
#include <algorithm>

#include "QtText.h"

namespace {

// The model outlives its view in the program, not always in tests: the
// listener goes when the view goes.
template <class Model>
void DetachOnDestroy(QObject* view, Model& model) {
    QObject::connect(view, &QObject::destroyed, [&model] { model.SetOnChanged(nullptr); });
}

void ShowList(QComboBox* view, const TSettingsList& model) {
    const QSignalBlocker blocker(view);
    ShowItems(view, model);
    view->setCurrentIndex(model.ItemIndex());
    view->setEnabled(model.Enabled());
}

void ShowEditable(QComboBox* view, const TEditableList& model) {
    const QSignalBlocker blocker(view);
    QLineEdit* edit = view->lineEdit();
    // Taken first: selecting nothing below empties the field and loses it.
    const int cursor = edit->cursorPosition();
    ShowItems(view, model);
    // Qt empties the edit field when it selects nothing; the model's edit
    // text is what shows.
    if (view->currentIndex() != model.ItemIndex()) view->setCurrentIndex(model.ItemIndex());
    const QString text = ToQString(model.EditText());
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
    }
    view->setEnabled(model.Enabled());
}

}  // namespace

void ShowItems(QComboBox* view, const TSettingsList& model) {
    // Which model's items the view shows, at which revision: a selection
    // change then costs nothing, and appends cost only what they append,
    // so filling a list of n items stays O(n) however it is notified.
    const QVariant shownModel = view->property("orvShownModel");
    const bool known =
        shownModel.isValid() && shownModel.value<quintptr>() == reinterpret_cast<quintptr>(&model);
    const auto shown = view->property("orvShownRevision").value<qulonglong>();
    const int count = view->count();
    if (known && shown == model.ItemsRevision() && count == model.Count()) return;
    QStringList texts;
    if (known && shown >= model.ItemsRewritten() && count <= model.Count()) {
        for (int i = count; i < model.Count(); ++i) texts << ToQString(model.Item(i));
        view->addItems(texts);
    } else {
        bool same = count == model.Count();
        for (int i = 0; same && i < count; ++i)
            same = view->itemText(i) == ToQString(model.Item(i));
        if (!same) {
            for (const auto& item : model.Items()) texts << ToQString(item);
            view->clear();
            view->addItems(texts);
        }
    }
    view->setProperty("orvShownModel", QVariant::fromValue(reinterpret_cast<quintptr>(&model)));
    view->setProperty("orvShownRevision", QVariant::fromValue(qulonglong(model.ItemsRevision())));
}

QLabel* MakeLabel(const char* name, const QString& text, const QRect& geometry, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

void BindComboBox(QComboBox* view, TSettingsList& model, std::function<void()> onUserChoice) {
    view->setEditable(false);
    view->setProperty("orvShownModel", QVariant());  // compared in full once
    ShowList(view, model);
    model.SetOnChanged([view, &model] { ShowList(view, model); });
    DetachOnDestroy(view, model);
    QObject::connect(view, &QComboBox::activated, view,
                     [&model, onUserChoice = std::move(onUserChoice)](int index) {
                         model.SetItemIndex(index);
                         if (onUserChoice) onUserChoice();
                     });
}

void BindEditableComboBox(QComboBox* view, TEditableList& model,
                          std::function<void()> onUserChange) {
    view->setEditable(true);
    view->setInsertPolicy(QComboBox::NoInsert);
    view->setCompleter(nullptr);
    // Qt selects an item whose text equals the edit text when the editing
    // ends (Enter, or the focus leaving); here only a pick selects.
    view->setDuplicatesEnabled(true);
    QObject::disconnect(view->lineEdit(), SIGNAL(returnPressed()), view, nullptr);
    QObject::disconnect(view->lineEdit(), SIGNAL(editingFinished()), view, nullptr);
    ShowEditable(view, model);
    model.SetOnChanged([view, &model] { ShowEditable(view, model); });
    DetachOnDestroy(view, model);
    QObject::connect(view, &QComboBox::activated, view, [&model, onUserChange](int index) {
        model.SetItemIndex(index);
        if (onUserChange) onUserChange();
    });
    QObject::connect(view->lineEdit(), &QLineEdit::textEdited, view,
                     [&model, onUserChange](const QString& text) {
                         model.UserTyped(FromQString(text));
                         if (onUserChange) onUserChange();
                     });
}

void BindCheckBox(QCheckBox* view, TCheckValue& model) {
    view->setChecked(model.Checked());
    model.SetOnChanged([view, &model] {
        const QSignalBlocker blocker(view);
        view->setChecked(model.Checked());
    });
    DetachOnDestroy(view, model);
    QObject::connect(view, &QCheckBox::toggled, view,
                     [&model](bool checked) { model.SetChecked(checked); });
}

void BindLineEdit(QLineEdit* view, TTextValue& model) {
    view->setReadOnly(true);
    view->setText(ToQString(model.Text()));
    model.SetOnChanged([view, &model] {
        view->setText(ToQString(model.Text()));
        view->setCursorPosition(0);
    });
    DetachOnDestroy(view, model);
}

void BindLabel(QLabel* view, TTextValue& model) {
    view->setTextFormat(Qt::PlainText);
    view->setText(ToQString(model.Text()));
    model.SetOnChanged([view, &model] { view->setText(ToQString(model.Text())); });
    DetachOnDestroy(view, model);
}

void CentreOnScreen(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area(QPoint(), window->size());
        area.moveCenter(screen->availableGeometry().center());
        window->move(area.topLeft());
    }
}
