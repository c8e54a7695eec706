/*
 * Records a payment received from a debtor or made to a creditor; the mode is read from
 * DebCreGridFilters.IsDebtor each time the program opens the dialog. Opening refills the name and
 * account lists and picks the first name, and that record's balance and account prefill the
 * fields. Done validates the input, passes the values to Accounting->Cre_Deb_Transaction and
 * closes when the call succeeds. The invoice number persists in the settings file across openings:
 * it is read on show, advanced after a saved payment, and written back whenever the dialog closes.
 */
#include "DebCreTransaction.h"

#include "Accounting.h"
#include "ColumnLengths.h"
#include "DbErrorGuard.h"
#include "DebCreCommon.h"
#include "FirstSize.h"
#include "Globals.h"
#include "Helpers.h"
#include "Messages.h"
#include "SettingsFile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

TfrmDebCreTransaction *frmDebCreTransaction = nullptr;

namespace {
// The settings section and key that hold the last invoice number; the default is used when nothing
// is stored.
const QString kSection = QStringLiteral("UfrmNewTransaction");
const QString kInvoiceKey = QStringLiteral("InvoiceNo");
const QString kInvoiceDefault = QStringLiteral("Invoice_001");
} // namespace

TfrmDebCreTransaction::TfrmDebCreTransaction(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDebCreTransaction"));
    setWindowTitle(QStringLiteral("Debtor / Creditor Transaction"));
    setModal(true);

    coName = new QComboBox(this);
    coName->setObjectName(QStringLiteral("coName"));
    dateTrans = NewDatePicker(this, QStringLiteral("dateTrans"));
    edAmount = NewMoneyEdit(this, QStringLiteral("edAmount"));
    coAccount = new QComboBox(this);
    coAccount->setObjectName(QStringLiteral("coAccount"));
    lblAccDisc = NewAccDiscLabel(this);
    edInvNumber = new QLineEdit(this);
    edInvNumber->setMaxLength(ColumnLength::InvoiceNo);
    edInvNumber->setObjectName(QStringLiteral("edInvNumber"));
    edInvNumber->setPlaceholderText(QStringLiteral("Invoice Number"));

    btnCancel = NewDialogButton(this, QStringLiteral("&Cancel"), QStringLiteral("btnCancel"), false);
    btnDone = NewDialogButton(this, QStringLiteral("&Done"), QStringLiteral("btnDone"), true);

    auto *fields = new QGridLayout;
    int row = 0;
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Name:"), coName), row, 0);
    fields->addWidget(coName, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Date:"), dateTrans), row, 0);
    fields->addWidget(dateTrans, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Amount:"), edAmount), row, 0);
    fields->addWidget(edAmount, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Account:"), coAccount), row, 0);
    fields->addWidget(coAccount, row++, 1);
    fields->addWidget(lblAccDisc, row++, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Invoice No:"), edInvNumber), row, 0);
    fields->addWidget(edInvNumber, row++, 1);
    fields->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(NewButtonRow(btnCancel, btnDone));
    SetFirstSize(this, QSize(380, 250));

    connect(coName, &QComboBox::currentIndexChanged, this, &TfrmDebCreTransaction::coNameChange);
    connect(btnDone, &QPushButton::clicked, this, &TfrmDebCreTransaction::btnDoneClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDebCreTransaction::btnCancelClick);
}

void TfrmDebCreTransaction::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show requested by the program refills the form; a restore by the window manager keeps
    // what was typed.
    if (!event->spontaneous())
        FormShow();
}

void TfrmDebCreTransaction::FormShow()
{
    GuardDb([this] {
        if (DebCreGridFilters.IsDebtor) {
            setWindowTitle(QStringLiteral("Payment from a Debtor"));
            lblAccDisc->setText(QStringLiteral("(Deposit money to)"));
        } else {
            setWindowTitle(QStringLiteral("Pay for Creditors"));
            lblAccDisc->setText(QStringLiteral("(Deduct money from)"));
        }
        {
            // Names are filled with signals blocked and nothing chosen, so coNameChange runs only
            // through ChooseFirst, after the account list exists for it to pick from.
            const QSignalBlocker blocker(coName);
            FillDebCreNames(coName, DebCreGridFilters.IsDebtor, true);
            coName->setCurrentIndex(-1);
        }
        dateTrans->setDate(QDate::currentDate());
        edAmount->setValue(0);
        FillPaymentAccounts(coAccount);
        edInvNumber->setText(SettingsFile->readString(kSection, kInvoiceKey, kInvoiceDefault));
        // When nobody has an open balance the name list is empty: nothing is prefilled, the amount
        // stays 0, and Done asks for a name.
        ChooseFirst(coName, [this](int index) { coNameChange(index); });
    });
}

void TfrmDebCreTransaction::coNameChange(int index)
{
    const TDebCre *rec = DebCreAt(coName, index);
    if (!rec)
        return;
    // The amount defaults to the full balance. If the record's AccID is not one of the listed
    // payment accounts, ChooseById fails and the first account stays chosen.
    edAmount->setValue(rec->Balance);
    ChooseById(coAccount, rec->AccID);
}

void TfrmDebCreTransaction::btnDoneClick()
{
    const TDebCre *rec = ChosenDebCre(coName);
    if (!rec) {
        ShowError(QStringLiteral("Please Select a Name."));
        return;
    }
    if (!AmountEntered(edAmount) || !AccountChosen(coAccount))
        return;
    // The engine receives the chosen ACC_ID, the picker date, the amount and the trimmed invoice
    // number, and ReportChange shows the outcome.
    if (ReportChange(Accounting->Cre_Deb_Transaction(rec->ID, ChosenAccID(coAccount), PickerDate(dateTrans),
                                                     edAmount->value(), edInvNumber->text().trimmed()),
                     QStringLiteral("Transaction Added."))) {
        // The next number is set before accept(), because done() saves this field and the next
        // opening should offer the new number.
        edInvNumber->setText(GetNextNumber(edInvNumber->text()));
        accept();
    }
}

void TfrmDebCreTransaction::btnCancelClick()
{
    reject();
}

void TfrmDebCreTransaction::done(int result)
{
    // Done, Cancel, Escape and the title bar close all end in done(), so the invoice number field
    // is saved however the dialog ends.
    FormClose();
    QDialog::done(result);
}

void TfrmDebCreTransaction::FormClose()
{
    SettingsFile->writeString(kSection, kInvoiceKey, edInvNumber->text());
}
