/*
 * Builds the New Cheque dialog, which records a pending cheque from a debtor or to a creditor
 * through Accounting->Add_Pending_Cheque. The side comes from DebCreGridFilters.IsDebtor and is
 * read anew in FormShow on each show made by code, when the name list is refilled and the fields
 * are reset. Choosing a name copies that record's balance into Amount. Add checks name, amount and
 * cheque number in that order and closes the dialog only when ReportChange reports success.
 */
#include "NewCheque.h"

#include "Accounting.h"
#include "ColumnLengths.h"
#include "DbErrorGuard.h"
#include "DebCreCommon.h"
#include "FirstSize.h"
#include "Globals.h"
#include "Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Starts null; this file never assigns it.
TfrmNewCheque *frmNewCheque = nullptr;

TfrmNewCheque::TfrmNewCheque(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewCheque"));
    setWindowTitle(QStringLiteral("New Cheque"));
    setModal(true);

    coDebCreName = new QComboBox(this);
    coDebCreName->setObjectName(QStringLiteral("coDebCreName"));
    // The label text set here is replaced in FormShow to suit the debtor or creditor side.
    lblDebCreName = NewFieldLabel(this, QStringLiteral("Debtor Name:"), coDebCreName);
    lblDebCreName->setObjectName(QStringLiteral("lblDebCreName"));
    clnRecDate = NewDatePicker(this, QStringLiteral("clnRecDate"));
    clnDepDate = NewDatePicker(this, QStringLiteral("clnDepDate"));
    edAmount = NewMoneyEdit(this, QStringLiteral("edAmount"));
    edChqNo = new QLineEdit(this);
    edChqNo->setMaxLength(ColumnLength::ChequeId);
    edChqNo->setObjectName(QStringLiteral("edChqNo"));
    edChqNo->setPlaceholderText(QStringLiteral("Cheque Number"));
    memRemarks = NewRemarksMemo(this);
    btnCancel = NewDialogButton(this, QStringLiteral("&Cancel"), QStringLiteral("btnCancel"), false);
    btnAdd = NewDialogButton(this, QStringLiteral("&Add"), QStringLiteral("btnAdd"), true);

    auto *fields = new QGridLayout;
    int row = 0;
    fields->addWidget(lblDebCreName, row, 0);
    fields->addWidget(coDebCreName, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Issued Date:"), clnRecDate), row, 0);
    fields->addWidget(clnRecDate, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Deposit Date:"), clnDepDate), row, 0);
    fields->addWidget(clnDepDate, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Amount:"), edAmount), row, 0);
    fields->addWidget(edAmount, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Cheque No:"), edChqNo), row, 0);
    fields->addWidget(edChqNo, row++, 1);
    // Top-aligned so the caption sits beside the memo's first line.
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Remarks:"), memRemarks), row, 0, Qt::AlignTop);
    fields->addWidget(memRemarks, row++, 1);
    fields->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(NewButtonRow(btnCancel, btnAdd));
    SetFirstSize(this, QSize(400, 330));

    connect(coDebCreName, &QComboBox::currentIndexChanged, this, &TfrmNewCheque::coDebCreNameChange);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmNewCheque::btnAddClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmNewCheque::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows requested by code reset the form; a show by the window manager keeps what was
    // entered.
    if (!event->spontaneous())
        FormShow();
}

void TfrmNewCheque::FormShow()
{
    GuardDb([this] {
        lblDebCreName->setText(DebCreGridFilters.IsDebtor ? QStringLiteral("Debtor Name:")
                                                          : QStringLiteral("Creditor Name:"));
        {
            // Blocks the combo box's signals while it is refilled and cleared, so those changes do
            // not call coDebCreNameChange. The inner scope ends the block before ChooseFirst runs.
            const QSignalBlocker blocker(coDebCreName);
            FillDebCreNames(coDebCreName, DebCreGridFilters.IsDebtor, true);
            coDebCreName->setCurrentIndex(-1);
        }
        const QDate today = QDate::currentDate();
        clnRecDate->setDate(today);
        // Deposit defaults to a week after the issue date.
        clnDepDate->setDate(today.addDays(7));
        edAmount->setValue(0);
        edChqNo->clear();
        memRemarks->clear();
        // coDebCreNameChange is handed to ChooseFirst directly, so the amount can follow whatever
        // name is chosen there.
        ChooseFirst(coDebCreName, [this](int index) { coDebCreNameChange(index); });
    });
}

void TfrmNewCheque::coDebCreNameChange(int index)
{
    // When DebCreAt gives no record, the amount keeps its current value.
    if (const TDebCre *rec = DebCreAt(coDebCreName, index))
        edAmount->setValue(rec->Balance);
}

void TfrmNewCheque::btnAddClick()
{
    const TDebCre *rec = ChosenDebCre(coDebCreName);
    if (!rec) {
        ShowError(DebCreGridFilters.IsDebtor ? QStringLiteral("Please Select a Debtor.")
                                             : QStringLiteral("Please Select a Creditor."));
        return;
    }
    // AmountEntered decides on its own whether the amount is acceptable; this method only returns
    // when it says no.
    if (!AmountEntered(edAmount))
        return;
    const QString chequeNo = edChqNo->text().trimmed();
    if (chequeNo.isEmpty()) {
        ShowError(QStringLiteral("Please Enter the Cheque Number."));
        return;
    }
    // The deposit date is passed before the issued date. The dialog closes only when ReportChange
    // returns true; otherwise the input stays.
    if (ReportChange(Accounting->Add_Pending_Cheque(PickerDate(clnDepDate), PickerDate(clnRecDate), edAmount->value(),
                                                    chequeNo, RemarksText(memRemarks), rec->ID),
                     QStringLiteral("New Cheque is Added.")))
        accept();
}
