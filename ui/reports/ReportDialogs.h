#pragma once

#include <QString>

class QComboBox;
class QDateEdit;
class QWidget;

// Controls the report dialogs share.

// A date box with a calendar, on today.
QDateEdit *ReportDatePicker(const char *name, QWidget *parent);
// AllUsersItem, then every user, the first item chosen; a failure to read
// the users is shown.
void FillUserChoice(QComboBox *combo);
// The chosen user; empty text for AllUsersItem.
QString ChosenUser(const QComboBox *combo);
