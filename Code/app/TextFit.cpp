/*
 * Sizes labels and combo boxes to their texts and draws labels and combo boxes that shorten an
 * overlong text with an ellipsis. ShownText works out the shortened text from the present width at
 * each paint and each tooltip request, so the tip shows exactly when the painted text is cut.
 * TRowHeightDelegate makes list rows at least as tall as the rows of a given combo box's popup.
 */
#include "TextFit.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

namespace {

// A shortened text shows whole as the control's tip.
bool ShowWholeText(QWidget* control, QEvent* event, const QString& whole, const QString& shown) {
    // Other events and uncut texts return false, so the caller hands them on to its base class.
    if (event->type() != QEvent::ToolTip || shown == whole) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), whole, control);
    return true;
}

// Asks the style where the edit field lies; an editable combo box can give a different rectangle,
// so the flag is copied in.
QRect EditField(const QComboBox* list) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                         list);
}

}  // namespace

int LabelWidthFor(QLabel* label) {
    label->ensurePolished();
    const QMargins margins = label->contentsMargins();
    // The text's width plus the label's margin on both sides and its contents margins, plus one
    // pixel.
    return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() +
           margins.left() + margins.right() + 1;
}

int ComboBoxWidthFor(QComboBox* list, const QStringList& texts) {
    list->ensurePolished();
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(text));
    // Whatever the style keeps around the edit field at the present width.
    const int around = list->width() - EditField(list).width();
    return widest + around + 1;
}

TElidedLabel::TElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    setProperty("elides", true);
}

QString TElidedLabel::ShownText() const {
    // A text wider than the contents area is cut where the mode says and marked with an ellipsis.
    return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

bool TElidedLabel::event(QEvent* event) {
    if (ShowWholeText(this, event, text(), ShownText())) return true;
    return QLabel::event(event);
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // QLabel's own painting is bypassed, so only this single line of plain text is drawn.
    style()->drawItemText(&painter, contentsRect(), alignment() | Qt::TextSingleLine, palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

TElidingComboBox::TElidingComboBox(QWidget* parent) : QComboBox(parent) {
    setProperty("elides", true);
}

QString TElidingComboBox::ShownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, EditField(this).width());
}

void TElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Frame and arrow are drawn first, then the label with the shortened text in place of the
    // whole one.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool TElidingComboBox::event(QEvent* event) {
    if (ShowWholeText(this, event, currentText(), ShownText())) return true;
    return QComboBox::event(event);
}

TRowHeightDelegate::TRowHeightDelegate(QComboBox* like, QObject* parent)
    : QItemDelegate(parent), like_(like) {}

QSize TRowHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QSize size = QItemDelegate::sizeHint(option, index);
    // Without the other combo box or without items in it, the delegate's own height stands.
    if (like_ && like_->count() > 0)
        size.setHeight(std::max(size.height(), like_->view()->sizeHintForRow(0)));
    return size;
}
