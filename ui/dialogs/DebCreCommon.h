#pragma once

#include "Db.h"
#include "Records.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Row holders ride in the list item's data, so each one goes away with its
// item when the list is cleared or refilled.
Q_DECLARE_METATYPE(std::shared_ptr<TDebCre>)
Q_DECLARE_METATYPE(std::shared_ptr<TCheque>)

// Lists the debtors (or creditors) of the current kind, each item holding its
// TDebCre; with positiveOnly only those that still owe or are owed.
// Throws DbError.
void FillDebCreNames(QComboBox *combo, bool isDebtor, bool positiveOnly);
TDebCre *DebCreAt(const QComboBox *combo, int index);
TDebCre *ChosenDebCre(const QComboBox *combo);
int FindDebCre(const QComboBox *combo, int debCreId); // -1 when not listed

// Active, shown bank and cash accounts, each item carrying its ACC_ID;
// the first one is chosen. Throws DbError.
void FillPaymentAccounts(QComboBox *combo);
int ChosenAccID(const QComboBox *combo); // -1 when none is chosen
// Chooses the item whose data is the id; returns false (choice unchanged)
// when no item carries it.
bool ChooseById(QComboBox *combo, int id);
// Chooses the first item of a list filled with nothing chosen, and runs its
// change handler once; nothing for an empty list.
void ChooseFirst(QComboBox *combo, const std::function<void(int)> &changed);

// The controls the debtor and cheque dialogs share, named for lookup.
QDoubleSpinBox *NewMoneyEdit(QWidget *parent, const QString &name);
QDateEdit *NewDatePicker(QWidget *parent, const QString &name);
QLabel *NewAccDiscLabel(QWidget *parent); // small grey italic note
QLabel *NewFieldLabel(QWidget *parent, const QString &text, QWidget *buddy);
QPlainTextEdit *NewRemarksMemo(QWidget *parent); // Tab moves on
// The default button answers Enter; the others never take it over.
QPushButton *NewDialogButton(QWidget *parent, const QString &text, const QString &name, bool isDefault);
// The dialog's bottom row: one button at each end.
QHBoxLayout *NewButtonRow(QPushButton *left, QPushButton *right);

// The input checks the dialogs share: each shows its error and returns
// false when the input is missing.
bool AmountEntered(const QDoubleSpinBox *edit, const QString &missingText = QStringLiteral("Please Enter the Amount."));
bool AccountChosen(const QComboBox *combo);
// Reports what the engine did: the done text when the change went through,
// the engine's error when not. Returns whether it went through.
bool ReportChange(bool ok, const QString &doneText);

// Remarks are kept with CR LF line breaks; the memo shows plain ones.
QString RemarksText(const QPlainTextEdit *memo);
void SetRemarksText(QPlainTextEdit *memo, const QString &remarks);

// A date column of the query's current row; 0 for null.
TDateTime DateColumn(const Query &query, const QString &column);

TDateTime PickerDate(const QDateEdit *picker);
void SetPickerDate(QDateEdit *picker, TDateTime value);
