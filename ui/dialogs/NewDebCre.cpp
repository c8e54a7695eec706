/*
 * Builds one dialog that both adds and updates debtors or creditors, with the side taken from
 * DebCreGridFilters.IsDebtor in FormShow. Choosing a listed name loads that record's balance,
 * account, dates and category. Add and Update run the same checks in inputIsValid and pass the
 * same fields to the engine. On success FormShow resets the form, and the dialog stays open for
 * the next entry.
 */
#include "NewDebCre.h"

#include "Accounting.h"
#include "ColumnLengths.h"
#include "DbErrorGuard.h"
#include "DebCreCommon.h"
#include "FirstSize.h"
#include "Globals.h"
#include "Messages.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

// Starts null; this file never assigns it.
TfrmNewDebCre *frmNewDebCre = nullptr;

TfrmNewDebCre::TfrmNewDebCre(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewDebCre"));
    setWindowTitle(QStringLiteral("Update or Add Debtors and Creditors"));
    setModal(true);

    coName = new QComboBox(this);
    coName->setObjectName(QStringLiteral("coName"));
    coName->setEditable(true);
    // Typed names are never added to the list, so it holds only the records FillDebCreNames put
    // there.
    coName->setInsertPolicy(QComboBox::NoInsert);
    // A typed new name must stay as typed, not be completed to a listed one.
    coName->completer()->setCompletionMode(QCompleter::PopupCompletion);
    coName->lineEdit()->setPlaceholderText(QStringLiteral("Name"));
    // Limits a typed name to the column length used for debtor and creditor names.
    coName->lineEdit()->setMaxLength(ColumnLength::DebCreName);
    coName->setToolTip(QStringLiteral("Name"));

    edBalance = NewMoneyEdit(this, QStringLiteral("edBalance"));

    coAccount = new QComboBox(this);
    coAccount->setObjectName(QStringLiteral("coAccount"));
    lblAccDisc = NewAccDiscLabel(this);

    dateStart = NewDatePicker(this, QStringLiteral("dateStart"));
    dateEnd = NewDatePicker(this, QStringLiteral("dateEnd"));
    dateRem = NewDatePicker(this, QStringLiteral("dateRem"));

    treeCategories = new QTreeWidget(this);
    treeCategories->setObjectName(QStringLiteral("treeCategories"));
    treeCategories->setHeaderHidden(true);
    // Read-only and single-selection, so at most one category can be chosen, which
    // selectedCategoryId relies on.
    treeCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeCategories->setSelectionMode(QAbstractItemView::SingleSelection);
    treeCategories->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeCategories->setIconSize(QSize(32, 32));
    treeCategories->setMinimumWidth(240);

    btnUpdate = NewDialogButton(this, QStringLiteral("&Update"), QStringLiteral("btnUpdate"), false);
    btnAdd = NewDialogButton(this, QStringLiteral("&Add"), QStringLiteral("btnAdd"), true);

    auto *fields = new QGridLayout;
    int row = 0;
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Name:"), coName), row, 0);
    fields->addWidget(coName, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Amount / Balance:"), edBalance), row, 0);
    fields->addWidget(edBalance, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Account:"), coAccount), row, 0);
    fields->addWidget(coAccount, row++, 1);
    // The account note sits under the account box, in the field column with no caption.
    fields->addWidget(lblAccDisc, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Start Date:"), dateStart), row, 0);
    fields->addWidget(dateStart, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("End Date:"), dateEnd), row, 0);
    fields->addWidget(dateEnd, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Reminder Date:"), dateRem), row, 0);
    fields->addWidget(dateRem, row++, 1);
    fields->setRowStretch(row, 1);
    fields->setColumnMinimumWidth(1, 220);

    auto *categories = new QVBoxLayout;
    categories->addWidget(NewFieldLabel(this, QStringLiteral("Category:"), treeCategories));
    categories->addWidget(treeCategories);

    auto *body = new QHBoxLayout;
    body->addLayout(fields);
    body->addSpacing(12);
    body->addLayout(categories, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(NewButtonRow(btnUpdate, btnAdd));
    SetFirstSize(this, QSize(620, 360));

    // activated fires only when the user chooses an entry, so the index changes FormShow makes
    // never load a record.
    connect(coName, &QComboBox::activated, this, &TfrmNewDebCre::coNameChange);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmNewDebCre::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmNewDebCre::btnUpdateClick);
}

void TfrmNewDebCre::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmNewDebCre::FormShow()
{
    GuardDb([this] {
        // Icons are loaded before the tree is filled, which uses them.
        CategoryIcons.load();
        FillCategoryTree(treeCategories, CategoryIcons);
        treeCategories->expandAll();

        coName->setCurrentIndex(-1);
        const QDate today = QDate::currentDate();
        dateStart->setDate(today);
        // The defaults meet the date rule in inputIsValid: end 30 days and reminder 15 days after
        // the start, so the end is after both.
        dateEnd->setDate(today.addDays(30));
        dateRem->setDate(today.addDays(15));
        edBalance->setValue(0);

        if (DebCreGridFilters.IsDebtor) {
            setWindowTitle(QStringLiteral("Update or Add Debtors"));
            lblAccDisc->setText(QStringLiteral("(Debtor took Money from)"));
        } else {
            setWindowTitle(QStringLiteral("Update or Add Creditors"));
            lblAccDisc->setText(QStringLiteral("(Creditor's money goes to)"));
        }

        FillPaymentAccounts(coAccount);

        // The edit text is cleared around the refill and the index reset, so the name field ends
        // empty rather than showing a listed or earlier typed name.
        coName->clearEditText();
        FillDebCreNames(coName, DebCreGridFilters.IsDebtor, false);
        coName->setCurrentIndex(-1);
        coName->clearEditText();

        treeCategories->setFocus();
    });
}

void TfrmNewDebCre::coNameChange(int index)
{
    // When DebCreAt gives no record, nothing is loaded.
    const TDebCre *rec = DebCreAt(coName, index);
    if (!rec)
        return;
    edBalance->setValue(rec->Balance);
    ChooseById(coAccount, rec->AccID);
    SetPickerDate(dateStart, rec->StartDate);
    SetPickerDate(dateEnd, rec->EndDate);
    SetPickerDate(dateRem, rec->RemDate);
    // The old selection is cleared first, so when the record's category is not in the tree no
    // category stays selected and saving asks for one.
    treeCategories->clearSelection();
    if (QTreeWidgetItem *node = FindCategoryItem(treeCategories, rec->CategoryID)) {
        treeCategories->setCurrentItem(node);
        node->setSelected(true);
        treeCategories->scrollToItem(node);
    }
}

int TfrmNewDebCre::selectedCategoryId() const
{
    const QList<QTreeWidgetItem *> selected = treeCategories->selectedItems();
    // With single selection the first item is the only one; -1 means none is selected.
    return selected.isEmpty() ? -1 : selected.first()->data(0, CategoryIdRole).toInt();
}

bool TfrmNewDebCre::inputIsValid(const QString &zeroAmountMessage)
{
    if (coName->currentText().trimmed().isEmpty()) {
        ShowError(QStringLiteral("Please Enter a Name."));
        return false;
    }
    // The amount message differs between Add and Update. AmountEntered and AccountChosen decide on
    // their own, and the checks stop at the first failure.
    if (!AmountEntered(edBalance, zeroAmountMessage) || !AccountChosen(coAccount))
        return false;
    // Equal dates pass; the end may not fall before the start or the reminder, e.g. start day 0,
    // reminder day 15, end day 10 is refused.
    if (dateEnd->date() < dateStart->date() || dateEnd->date() < dateRem->date()) {
        ShowError(QStringLiteral("Please Select a Valid Date."));
        return false;
    }
    if (selectedCategoryId() < 0) {
        ShowError(QStringLiteral("Please Select a Category."));
        return false;
    }
    return true;
}

void TfrmNewDebCre::btnAddClick()
{
    if (!inputIsValid(QStringLiteral("Please Enter the Amount.")))
        return;
    // The side is read once, so the engine call and the success message agree.
    const bool isDebtor = DebCreGridFilters.IsDebtor;
    // On success FormShow clears the form and reloads the names, so the new entry appears in the
    // list and the dialog stays open.
    if (ReportChange(Accounting->Add_Debtor_or_Creditor(coName->currentText().trimmed(), PickerDate(dateStart),
                                                        PickerDate(dateEnd), PickerDate(dateRem), edBalance->value(),
                                                        selectedCategoryId(), ChosenAccID(coAccount), isDebtor),
                     isDebtor ? QStringLiteral("New Debtor is Added.") : QStringLiteral("New Creditor is Added.")))
        FormShow();
}

void TfrmNewDebCre::btnUpdateClick()
{
    if (!inputIsValid(QStringLiteral("Please Enter the Balance.")))
        return;
    const bool isDebtor = DebCreGridFilters.IsDebtor;
    // The trimmed name, not a record ID, is what is passed to identify the entry; on success the
    // form is reset as after Add.
    if (ReportChange(Accounting->Update_Debtor_or_Creditor(coName->currentText().trimmed(), PickerDate(dateStart),
                                                           PickerDate(dateEnd), PickerDate(dateRem), edBalance->value(),
                                                           selectedCategoryId(), ChosenAccID(coAccount), isDebtor),
                     isDebtor ? QStringLiteral("Debtor is Updated.") : QStringLiteral("Creditor is Updated.")))
        FormShow();
}
