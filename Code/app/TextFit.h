// Texts that always show whole: controls sized to their longest text, and
// controls whose text may be longer than any room (a path, a name the user
// chose) shortened with "…" instead of cut at the edge, the whole text as
// their tip. Controls that shorten their texts carry the property "elides".
#pragma once

#include <QComboBox>
#include <QItemDelegate>
#include <QLabel>
#include <QPointer>
#include <QStringList>

// The width at which a label shows its text whole.
int LabelWidthFor(QLabel* label);
// The width at which a pick-only list shows each of texts whole, its frame
// and its arrow included.
int ComboBoxWidthFor(QComboBox* list, const QStringList& texts);

// A one-line label that shortens its text where it is too long.
class TElidedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString shownText READ ShownText)
  public:
    TElidedLabel(Qt::TextElideMode mode, QWidget* parent);
    // The text as it is drawn now.
    QString ShownText() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    Qt::TextElideMode mode_;
};

// A pick-only list whose closed box shortens an item that is too long.
class TElidingComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString shownText READ ShownText)
  public:
    explicit TElidingComboBox(QWidget* parent);
    QString ShownText() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Rows as high as those of another list: an editable list's popup has rows
// of its own, more cramped than a pick-only list's.
class TRowHeightDelegate : public QItemDelegate {
  public:
    TRowHeightDelegate(QComboBox* like, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    QPointer<QComboBox> like_;
};
