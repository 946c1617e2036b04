/*
 * Tests for the source list, settings list and progress bar models, each built fresh per test,
 * driven through public calls and checked directly. The source list cases show that focus and
 * selection follow their rows when other rows are deleted, and that bad row indexes throw
 * std::out_of_range. The settings list cases show that an index outside the list selects nothing
 * and that an editable list keeps its text. The progress bar case shows positions and a too-small
 * max being clamped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Models.h"

namespace {

// Five rows whose file names run from /v/0.avi to /v/4.avi, so after deletes a row's file name
// shows which original row it was.
TSourceList FiveRows() {
    TSourceList list;
    for (int i = 0; i < 5; ++i) list.Append({"True", "/v/" + std::to_string(i) + ".avi"});
    return list;
}

TEST(SourceListModel, FocusFollowsItsRowAcrossDeletes) {
    TSourceList list = FiveRows();
    list.SetFocusedRow(3);
    list.Delete(1);  // a row above the focus
    // Deleting row 1 moves row 3 up to index 2, and focus moves with it.
    EXPECT_EQ(list.FocusedRow(), 2);
    EXPECT_EQ(list.Text(2, colFileName), "/v/3.avi");
    list.Delete(2);  // the focused row itself
    // Deleting the focused row leaves no focus (-1) rather than moving it to a neighbour.
    EXPECT_EQ(list.FocusedRow(), -1);
    EXPECT_EQ(list.RowCount(), 3);
}

TEST(SourceListModel, SelectionIsPerRowAndSurvivesDeletesOfOthers) {
    TSourceList list = FiveRows();
    list.SetSelected(1, true);
    list.SetSelected(4, true);
    EXPECT_EQ(list.SelectedCount(), 2);
    EXPECT_EQ(list.SelectedRow(0), 1);
    EXPECT_EQ(list.SelectedRow(1), 4);
    EXPECT_EQ(list.SelectedRow(2), -1);
    list.Delete(0);
    // After row 0 is deleted, the selected rows 1 and 4 become 0 and 3.
    EXPECT_EQ(list.SelectedRow(0), 0);
    EXPECT_EQ(list.SelectedRow(1), 3);
    // RowBefore gives the index just above, and -1 for the first row; 3 gives 2, not the earlier
    // selected row 0.
    EXPECT_EQ(list.RowBefore(0), -1);
    EXPECT_EQ(list.RowBefore(3), 2);
}

TEST(SourceListModel, BadRowIndexThrowsInsteadOfCorrupting) {
    TSourceList list = FiveRows();
    EXPECT_THROW(list.Text(5, 0), std::out_of_range);
    EXPECT_THROW(list.SetText(-1, 0, "x"), std::out_of_range);
    EXPECT_THROW(list.Delete(7), std::out_of_range);
}

TEST(SettingsListModel, IndexOutsideTheListSelectsNothing) {
    TSettingsList list;
    list.Add("a");
    list.Add("b");
    for (int bad : {-5, -1, 2, 99}) {
        // A valid pick comes first each time, so the check shows that a bad index clears the pick
        // instead of leaving it at 1.
        list.SetItemIndex(1);
        list.SetItemIndex(bad);
        EXPECT_EQ(list.ItemIndex(), -1) << bad;
        EXPECT_EQ(list.SelectedText(), "");
    }
}

TEST(SettingsListModel, EditableListKeepsItsTextOnReloadAndTypingClearsSelection) {
    TEditableList list;
    list.ReplaceItems({"A", "B"});
    list.SetItemIndex(1);
    EXPECT_EQ(list.EditText(), "B");
    list.ReplaceItems({"A", "B", "C"});
    // Reloading the items drops the pick, but the edit text still holds B.
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.EditText(), "B");
    list.SetItemIndex(0);
    list.UserTyped("Ax");
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.EditText(), "Ax");
}

// Code that fills or picks in any list holds an editable one as a plain
// list: a pick made that way must still show the item's text, already when
// the view is told.
TEST(SettingsListModel, EditableListPickedAsAPlainListShowsTheItemsText) {
    TEditableList editable;
    editable.ReplaceItems({"A", "B"});
    std::string shownText;
    editable.SetOnChanged([&] { shownText = editable.EditText(); });
    TSettingsList& list = editable;
    list.SetItemIndex(1);
    EXPECT_EQ(editable.ItemIndex(), 1);
    EXPECT_EQ(editable.EditText(), "B");
    EXPECT_EQ(shownText, "B");
    list.SetItemIndex(7);
    EXPECT_EQ(editable.ItemIndex(), -1);
    EXPECT_EQ(editable.EditText(), "B");
}

TEST(ProgressBarModel, PositionsAreClampedIntoTheRange) {
    TProgressBarModel bar;
    bar.SetMax(120);
    struct Case {
        double in;
        int out;
    } cases[] = {{45.9, 45}, {-3, 0}, {500, 120}, {1e300, 120}, {-1e300, 0}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        bar.SetPositionF(c.in);
        EXPECT_EQ(bar.Position(), c.out) << c.in;
    }
    bar.SetPosition(100);
    bar.SetMax(-4);  // below the minimum: an empty range, not an error
    // The max is raised to the minimum, 0, and position 100 is pulled down with it.
    EXPECT_EQ(bar.Max(), 0);
    EXPECT_EQ(bar.Position(), 0);
}

}  // namespace
