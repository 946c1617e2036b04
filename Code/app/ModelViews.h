// Widgets as views of the core models. A view shows its model and follows
// every change of it; only a user's action in the widget changes the
// model back, and only a user's choice runs the user-change handler.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "Models.h"

// onUserChoice runs after the user picked an item (QComboBox::activated),
// never when the selection changes from code.
void BindComboBox(QComboBox* view, TSettingsList& model,
                  std::function<void()> onUserChoice = nullptr);
// Shows an editable list model in an editable combo box: no insertion on
// Enter, no completion; typing clears the selection (onUserChange then
// runs), picking an item selects it (onUserChange runs too); changes from
// code keep the edit text the model holds.
void BindEditableComboBox(QComboBox* view, TEditableList& model,
                          std::function<void()> onUserChange = nullptr);
void BindCheckBox(QCheckBox* view, TCheckValue& model);
// A read-only field: the model is written by code only.
void BindLineEdit(QLineEdit* view, TTextValue& model);
void BindLabel(QLabel* view, TTextValue& model);

// Brings the list's items to the model's: appends what the model appended
// since the list last showed it, and refills only when the items differ
// otherwise (a refill would lose the selection and the edit text). Blocks
// no signals itself.
void ShowItems(QComboBox* view, const TSettingsList& model);
// A plain-text label with its object name, placed at geometry.
QLabel* MakeLabel(const char* name, const QString& text, const QRect& geometry, QWidget* parent);
// Moves a window to the middle of the primary screen's free area, when there is a screen.
void CentreOnScreen(QWidget* window);
