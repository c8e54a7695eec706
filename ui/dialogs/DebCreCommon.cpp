/*
 * Helpers shared by the debtor and cheque dialogs: they fill combo boxes from the database, read
 * the chosen row back, build the common controls and run the shared input checks. Debtor and
 * creditor lists keep a std::shared_ptr<TDebCre> in each item's data, so DebCreAt and the
 * functions built on it return a pointer owned by that item. Payment account lists keep plain
 * ACC_ID integers, which ChosenAccID and ChooseById read. Remarks pass through a pair of
 * converters between plain and CR LF line breaks, and the memo built here trims what is typed so
 * the stored form fits ColumnLength::Remarks.
 */
#include "DebCreCommon.h"

#include "Accounting.h"
#include "AppData.h"
#include "ColumnLengths.h"
#include "DateEdit.h"
#include "Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

TDateTime DateColumn(const Query &query, const QString &column)
{
    const QVariant v = query.value(column);
    // A null column gives 0 rather than a converted date, so callers can tell an unset date from a
    // real one.
    return v.isNull() ? 0 : DateTimeFromQDate(v.toDate());
}

void FillDebCreNames(QComboBox *combo, bool isDebtor, bool positiveOnly)
{
    combo->clear();
    auto q = AppData->CreateQuery();
    QString sql = QStringLiteral(
        "select DEB_CRE_ID, NAME, AMOUNT, BALANCE, ACC_ID, START_DATE, END_DATE, REM_DATE, CATEGORY_ID "
        "from DEBTORS_AND_CREDITORS where IS_DEBTOR = :IsDebtor");
    // With positiveOnly only rows whose BALANCE is above 0 are listed; the clause and its bind
    // below are guarded by the same flag.
    if (positiveOnly)
        sql += QStringLiteral(" and BALANCE > :MinBalance");
    q->setSql(sql);
    q->bind(QStringLiteral("IsDebtor"), isDebtor ? 1 : 0);
    if (positiveOnly)
        q->bind(QStringLiteral("MinBalance"), 0.0);
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        // The item's data owns the record, so a pointer taken from DebCreAt is not to be kept once
        // the combo is cleared or refilled.
        auto rec = std::make_shared<TDebCre>(q->value(QStringLiteral("DEB_CRE_ID")).toInt());
        rec->Name = q->text(QStringLiteral("NAME"));
        rec->Amount = q->value(QStringLiteral("AMOUNT")).toDouble();
        rec->Balance = q->value(QStringLiteral("BALANCE")).toDouble();
        rec->AccID = q->value(QStringLiteral("ACC_ID")).toInt();
        rec->StartDate = DateColumn(*q, QStringLiteral("START_DATE"));
        rec->EndDate = DateColumn(*q, QStringLiteral("END_DATE"));
        rec->RemDate = DateColumn(*q, QStringLiteral("REM_DATE"));
        rec->CategoryID = q->value(QStringLiteral("CATEGORY_ID")).toInt();
        combo->addItem(rec->Name, QVariant::fromValue(rec));
    }
}

TDebCre *DebCreAt(const QComboBox *combo, int index)
{
    // Any out-of-range index, including -1 for no choice, gives nullptr without touching item
    // data.
    if (index < 0 || index >= combo->count())
        return nullptr;
    return combo->itemData(index).value<std::shared_ptr<TDebCre>>().get();
}

TDebCre *ChosenDebCre(const QComboBox *combo)
{
    return DebCreAt(combo, combo->currentIndex());
}

// Linear search on TDebCre::ID; the first match wins.
int FindDebCre(const QComboBox *combo, int debCreId)
{
    for (int i = 0; i < combo->count(); ++i)
        if (DebCreAt(combo, i)->ID == debCreId)
            return i;
    return -1;
}

void FillPaymentAccounts(QComboBox *combo)
{
    combo->clear();
    auto q = AppData->CreateQuery();
    q->setSql(
        QStringLiteral("select ACC_ID, ACC_NAME from ACCOUNTS "
                       "where FLAGS = :Flags and (ACC_TYPE = :BankType or ACC_TYPE = :CashType)"));
    q->bind(QStringLiteral("Flags"), 0);
    q->bind(QStringLiteral("BankType"), 2);
    q->bind(QStringLiteral("CashType"), 3);
    q->open();
    for (q->first(); !q->eof(); q->next())
        combo->addItem(q->text(QStringLiteral("ACC_NAME")), q->value(QStringLiteral("ACC_ID")).toInt());
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

int ChosenAccID(const QComboBox *combo)
{
    // An empty or unchosen list gives -1 instead of converting invalid data, which would give 0.
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

bool ChooseById(QComboBox *combo, int id)
{
    // findData compares against the Qt::UserRole data, which is where FillPaymentAccounts stores
    // each ACC_ID.
    const int index = combo->findData(id);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

void ChooseFirst(QComboBox *combo, const std::function<void(int)> &changed)
{
    if (combo->count() == 0)
        return;
    {
        // Signals are blocked so setCurrentIndex does not run the handler, and the handler then
        // runs exactly once below. This also covers a list already at index 0, where
        // setCurrentIndex would emit nothing.
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(0);
    }
    changed(0);
}

QDoubleSpinBox *NewMoneyEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setDecimals(2);
    // Two decimals and a range just under plus or minus one trillion; the spin arrows are hidden,
    // so the field is typed into like a plain money entry.
    edit->setRange(-999999999999.99, 999999999999.99);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setGroupSeparatorShown(true);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setValue(0);
    return edit;
}

QDateEdit *NewDatePicker(QWidget *parent, const QString &name)
{
    return NewDateEdit(parent, name);
}

QLabel *NewAccDiscLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lblAccDisc"));
    QFont font = label->font();
    font.setItalic(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: gray;"));
    return label;
}

QLabel *NewFieldLabel(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    // The buddy lets a mnemonic in the label text move focus to the field.
    label->setBuddy(buddy);
    return label;
}

namespace {

// Characters the remarks take in their column: a line break is stored as
// CR LF, and a character outside the BMP counts once, as the database counts.
int storedLength(QStringView text)
{
    // A line break adds two, because RemarksText stores it as CR LF; a high surrogate adds one and
    // its low surrogate nothing. Example: a, line break, b gives 4, and one emoji made of two
    // UTF-16 units gives 1.
    int length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            ++length;
        if (!text[i].isLowSurrogate())
            ++length;
    }
    return length;
}

// What was just typed or pasted (before the cursor) is cut back until the
// remarks fit their column.
void keepRemarksInColumn(QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    // excess is how many stored characters must go; when it is 0 or less nothing is cut.
    int excess = storedLength(text) - ColumnLength::Remarks;
    if (excess <= 0)
        return;
    QTextCursor cursor = memo->textCursor();
    qsizetype start = cursor.position();
    // Characters are cut from the cursor backwards, one code point per step, so a surrogate pair
    // is never split. Cutting a line break lowers excess by 2, so the cut can go one stored
    // character past the limit. Example: excess 3 with x, line break, y before the cursor removes
    // y (1) and the line break (2), leaving x.
    const qsizetype end = start;
    while (excess > 0 && start > 0) {
        const qsizetype previous = start >= 2 && text[start - 1].isLowSurrogate() ? start - 2 : start - 1;
        excess -= storedLength(QStringView(text).mid(previous, start - previous));
        start = previous;
    }
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    // Removing text emits textChanged again. The nested call either finds the text within its
    // column and returns, or has the cursor at the start and removes nothing.
    cursor.removeSelectedText();
    memo->setTextCursor(cursor);
}

} // namespace

QPlainTextEdit *NewRemarksMemo(QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QStringLiteral("memRemarks"));
    memo->setTabChangesFocus(true);
    // The memo is both sender and context, so the connection ends when the memo is destroyed.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] { keepRemarksInColumn(memo); });
    return memo;
}

QPushButton *NewDialogButton(QWidget *parent, const QString &text, const QString &name, bool isDefault)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // With autoDefault off, a button never becomes the Enter target just because it has focus.
    if (isDefault)
        button->setDefault(true);
    else
        button->setAutoDefault(false);
    return button;
}

QHBoxLayout *NewButtonRow(QPushButton *left, QPushButton *right)
{
    auto *row = new QHBoxLayout;
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    return row;
}

bool AmountEntered(const QDoubleSpinBox *edit, const QString &missingText)
{
    // Only exactly 0 counts as missing; negative amounts pass.
    if (edit->value() != 0)
        return true;
    ShowError(missingText);
    return false;
}

bool AccountChosen(const QComboBox *combo)
{
    if (combo->currentIndex() >= 0)
        return true;
    ShowError(QStringLiteral("Please Select an Account."));
    return false;
}

bool ReportChange(bool ok, const QString &doneText)
{
    if (ok)
        ShowInfo(doneText);
    else
        ShowError(Accounting->LastAccountingError.ErrorMessage);
    return ok;
}

QString RemarksText(const QPlainTextEdit *memo)
{
    QString text = memo->toPlainText();
    // Each plain line break becomes CR LF for storage, and SetRemarksText does the reverse, so
    // remarks stored with CR LF throughout show and save back unchanged.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void SetRemarksText(QPlainTextEdit *memo, const QString &remarks)
{
    QString text = remarks;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo->setPlainText(text);
}

TDateTime PickerDate(const QDateEdit *picker)
{
    return DateTimeFromQDate(picker->date());
}

void SetPickerDate(QDateEdit *picker, TDateTime value)
{
    picker->setDate(DateOf(value));
}
