/*
 * Implements the model setters. Each setter stores the new state first and then tells its one
 * listener, so a listener that reads the model back sees the change already made. TSettingsList
 * changes its revision counters before that notice, and runs the virtual ItemIndexSet before it
 * too. TSourceList checks a row index before changing anything, and surrounds each structural
 * change with the listener's before and after calls. TProgressBarModel keeps the maximum at or
 * above the minimum and the position between them.
 */
#include "Models.h"

#include <stdexcept>

std::string TSettingsList::ItemOrEmpty(int index) const {
    if (index < 0 || index >= Count()) return {};
    return items_[static_cast<size_t>(index)];
}

void TSettingsList::Add(const std::string& text) {
    items_.push_back(text);
    // The revision goes up but ItemsRewritten stays where it was, so a view that has seen the
    // earlier items only needs to append the new ones.
    ItemsAppended();
    Changed();
}

void TSettingsList::AddItems(const std::vector<std::string>& texts) {
    items_.insert(items_.end(), texts.begin(), texts.end());
    ItemsAppended();
    Changed();
}

// Counts as a rewrite as well as an emptying, so every view must reload the list; the index is
// reset here because no item is left to select.
void TSettingsList::Clear() {
    items_.clear();
    itemIndex_ = -1;
    ItemsReplaced();
    Changed();
}

void TSettingsList::SetItemIndex(int index) {
    // With 3 items, index 5 or -7 becomes -1. ItemIndexSet still runs for -1, so an override must
    // handle "nothing selected".
    itemIndex_ = (index >= 0 && index < Count()) ? index : -1;
    ItemIndexSet();
    Changed();
}

void TSettingsList::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Changed();
}

void TEditableList::SetEditText(const std::string& text) {
    editText_ = text;
    Changed();
}

// Unlike SetItemIndex(-1), this skips ItemIndexSet, so the typed text is not overwritten by an
// item's text.
void TEditableList::UserTyped(const std::string& text) {
    editText_ = text;
    itemIndex_ = -1;
    Changed();
}

void TEditableList::ItemIndexSet() {
    // With no selection the edit text stays as it is, which is how an out-of-range index keeps it.
    if (itemIndex_ >= 0) editText_ = items_[static_cast<size_t>(itemIndex_)];
}

// Sets the fields directly instead of calling SetItemIndex, so ItemIndexSet does not run and the
// edit text survives the reload.
void TEditableList::ReplaceItems(const std::vector<std::string>& items) {
    items_ = items;
    itemIndex_ = -1;
    ItemsReplaced();
    Changed();
}

void TCheckValue::SetChecked(bool checked) {
    checked_ = checked;
    if (onChanged_) onChanged_();
}

void TTextValue::SetText(const std::string& text) {
    text_ = text;
    if (onChanged_) onChanged_();
}

// Throws before any field or listener is touched, so a bad row leaves both the list and its view
// unchanged.
void TSourceList::CheckRow(int row) const {
    if (row < 0 || row >= RowCount())
        throw std::out_of_range("source list: row index out of range");
}

const std::string& TSourceList::Text(int row, int column) const {
    CheckRow(row);
    // A bad column throws std::out_of_range from at(); in SetText this happens before the listener
    // is told.
    return rows_[static_cast<size_t>(row)].texts.at(static_cast<size_t>(column));
}

void TSourceList::SetText(int row, int column, const std::string& text) {
    CheckRow(row);
    rows_[static_cast<size_t>(row)].texts.at(static_cast<size_t>(column)) = text;
    if (listener_) listener_->DataChanged(row, column);
}

int TSourceList::Append() {
    return Append(Row{});
}

int TSourceList::Append(const Row& texts) {
    // The new row's index is the old count: with 3 rows the new one is row 3, reported to the
    // listener as the range 3 to 3.
    const int row = RowCount();
    if (listener_) listener_->RowsAboutToBeInserted(row, row);
    rows_.push_back(Entry{texts, false});
    if (listener_) listener_->RowsInserted();
    return row;
}

void TSourceList::Delete(int row) {
    CheckRow(row);
    if (listener_) listener_->RowsAboutToBeRemoved(row, row);
    // Selection flags live in the erased entry, so they go with the row without any extra work.
    rows_.erase(rows_.begin() + row);
    // The focus follows its row; a deleted focused row leaves none.
    if (focused_ == row)
        focused_ = -1;
    else if (focused_ > row)
        --focused_;
    if (listener_) {
        listener_->RowsRemoved();
        listener_->SelectionChanged();
        listener_->FocusChanged();
    }
}

void TSourceList::Clear() {
    if (listener_) listener_->AboutToReset();
    rows_.clear();
    focused_ = -1;
    if (listener_) {
        listener_->Reset();
        listener_->SelectionChanged();
        listener_->FocusChanged();
    }
}

bool TSourceList::IsSelected(int row) const {
    CheckRow(row);
    return rows_[static_cast<size_t>(row)].selected;
}

void TSourceList::SetSelected(int row, bool selected) {
    CheckRow(row);
    rows_[static_cast<size_t>(row)].selected = selected;
    if (listener_) listener_->SelectionChanged();
}

void TSourceList::ClearSelection() {
    for (auto& e : rows_) e.selected = false;
    if (listener_) listener_->SelectionChanged();
}

int TSourceList::SelectedCount() const {
    int n = 0;
    for (const auto& e : rows_) n += e.selected ? 1 : 0;
    return n;
}

// k counts down only on selected rows. With rows 1, 4 and 6 selected, k = 1 skips row 1 and
// returns 4. A negative k never reaches 0, so it gives -1.
int TSourceList::SelectedRow(int k) const {
    for (int i = 0; i < RowCount(); ++i) {
        if (rows_[static_cast<size_t>(i)].selected && k-- == 0) return i;
    }
    return -1;
}

void TSourceList::SetFocusedRow(int row) {
    // An out-of-range row clears the focus instead of throwing; FocusAndSelect throws for the same
    // row.
    focused_ = (row >= 0 && row < RowCount()) ? row : -1;
    if (listener_) listener_->FocusChanged();
}

void TSourceList::FocusAndSelect(int row) {
    CheckRow(row);
    // Rows already selected stay selected.
    rows_[static_cast<size_t>(row)].selected = true;
    focused_ = row;
    if (listener_) {
        listener_->SelectionChanged();
        listener_->FocusChanged();
    }
}

void TSourceList::BeginUpdate() {
    // The calls nest: only the outermost BeginUpdate and its matching EndUpdate reach the
    // listener. An EndUpdate without a matching BeginUpdate is ignored.
    if (updateDepth_++ == 0 && listener_) listener_->UpdatesSuspended(true);
}

void TSourceList::EndUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0 && listener_) listener_->UpdatesSuspended(false);
}

void TSourceList::Refresh() {
    // -1 for both the row and the column stands for the whole list.
    if (listener_) listener_->DataChanged(-1, -1);
}

void TProgressBarModel::SetMin(int value) {
    min_ = value;
    // Raising the minimum above the maximum drags the maximum along. With a range of 0 to 100 and
    // position 50, SetMin(120) gives a range of 120 to 120 and position 120.
    if (max_ < min_) max_ = min_;
    // Re-clamps the position and sends the one change notice.
    SetPosition(position_);
}

void TProgressBarModel::SetMax(int value) {
    max_ = value < min_ ? min_ : value;
    SetPosition(position_);
}

void TProgressBarModel::SetPosition(int value) {
    position_ = value < min_ ? min_ : (value > max_ ? max_ : value);
    Changed();
}

void TProgressBarModel::SetPositionF(double value) {
    if (!(value >= static_cast<double>(min_)))  // also catches NaN
        value = min_;
    if (value > static_cast<double>(max_)) value = max_;
    SetPosition(static_cast<int>(value));
}
