/*
 * Edits a debtor's or creditor's cheque that is not yet realized; which side is used follows
 * DebCreGridFilters.IsDebtor, read at each show and at each update. The constructor builds the
 * widgets and wires the signals, and each show that the program asks for runs FormShow, which
 * resets the fields and refills the lists. Picking a cheque copies its record into the fields
 * through coChqNoChange, and Update checks the fields and hands them all to
 * Accounting->Update_Cheque. Cheque records live as shared pointers in the item data of coChqNo,
 * and ChequeAt lends raw pointers to them.
 */
#include "UpdateCheque.h"

#include "Accounting.h"
#include "AppData.h"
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

// Shared instance pointer, null until something assigns it.
TfrmUpdateCheque *frmUpdateCheque = nullptr;

namespace {
// Status code of a realized cheque: FormShow stores each text's position in kStatusTexts as its
// code, and "Realized" is at position 2.
constexpr int kRealized = 2;
// Texts in code order, since position is the stored code; reordering them changes which code each
// status saves and loads.
const QStringList kStatusTexts = {QStringLiteral("On Hand"),    QStringLiteral("Deposited"), QStringLiteral("Realized"),
                                  QStringLiteral("No Balance"), QStringLiteral("Pending"),   QStringLiteral("Ignore")};
} // namespace

TfrmUpdateCheque::TfrmUpdateCheque(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdateCheque"));
    setWindowTitle(QStringLiteral("Update Cheques"));
    setModal(true);

    coChqNo = new QComboBox(this);
    coChqNo->setObjectName(QStringLiteral("coChqNo"));
    edNewChqNo = new QLineEdit(this);
    // The new number is capped at the stored length of a cheque id.
    edNewChqNo->setMaxLength(ColumnLength::ChequeId);
    edNewChqNo->setObjectName(QStringLiteral("edNewChqNo"));
    edNewChqNo->setPlaceholderText(QStringLiteral("New Cheque Number"));
    coDebCreName = new QComboBox(this);
    coDebCreName->setObjectName(QStringLiteral("coDebCreName"));
    // This caption is only the initial text; FormShow sets it to "Debtor Name" or "Creditor Name"
    // on each show.
    lblDebCreName = NewFieldLabel(this, QStringLiteral("Debtor Name"), coDebCreName);
    lblDebCreName->setObjectName(QStringLiteral("lblDebCreName"));
    clnRecDate = NewDatePicker(this, QStringLiteral("clnRecDate"));
    clnDepDate = NewDatePicker(this, QStringLiteral("clnDepDate"));
    clnRealized = NewDatePicker(this, QStringLiteral("clnRealized"));
    coStatus = new QComboBox(this);
    coStatus->setObjectName(QStringLiteral("coStatus"));
    edAmount = NewMoneyEdit(this, QStringLiteral("edAmount"));
    coAccount = new QComboBox(this);
    coAccount->setObjectName(QStringLiteral("coAccount"));
    lblAccDisc = NewAccDiscLabel(this);
    memRemarks = NewRemarksMemo(this);
    btnCancel = NewDialogButton(this, QStringLiteral("&Cancel"), QStringLiteral("btnCancel"), false);
    btnUpdate = NewDialogButton(this, QStringLiteral("&Update"), QStringLiteral("btnUpdate"), true);

    // Four columns of label and field pairs; only the field columns 1 and 3 stretch, and the
    // account note spans columns 2 and 3.
    auto *fields = new QGridLayout;
    int row = 0;
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Cheque No:"), coChqNo), row, 0);
    fields->addWidget(coChqNo, row, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("New Cheque No:"), edNewChqNo), row, 2);
    fields->addWidget(edNewChqNo, row++, 3);
    fields->addWidget(lblDebCreName, row, 0);
    fields->addWidget(coDebCreName, row, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Status:"), coStatus), row, 2);
    fields->addWidget(coStatus, row++, 3);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Issued Date:"), clnRecDate), row, 0);
    fields->addWidget(clnRecDate, row, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Amount:"), edAmount), row, 2);
    fields->addWidget(edAmount, row++, 3);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Deposit Date:"), clnDepDate), row, 0);
    fields->addWidget(clnDepDate, row, 1);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Account:"), coAccount), row, 2);
    fields->addWidget(coAccount, row++, 3);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Realized Date:"), clnRealized), row, 0);
    fields->addWidget(clnRealized, row, 1);
    fields->addWidget(lblAccDisc, row++, 2, 1, 2);
    fields->addWidget(NewFieldLabel(this, QStringLiteral("Remarks:"), memRemarks), row, 0, Qt::AlignTop);
    fields->addWidget(memRemarks, row++, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    fields->setColumnMinimumWidth(2, 90);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(NewButtonRow(btnCancel, btnUpdate));
    SetFirstSize(this, QSize(600, 340));

    // This also fires while the list is being filled or cleared, which is why FormShow blocks the
    // signal during those steps.
    connect(coChqNo, &QComboBox::currentIndexChanged, this, &TfrmUpdateCheque::coChqNoChange);
    connect(coStatus, &QComboBox::currentIndexChanged, this, &TfrmUpdateCheque::coStatusChange);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmUpdateCheque::btnUpdateClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmUpdateCheque::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as restoring a minimized window, skips FormShow, so the values
    // being entered survive; only shows requested by the program reset the form.
    if (!event->spontaneous())
        FormShow();
}

TCheque *TfrmUpdateCheque::ChequeAt(int index) const
{
    // Also catches -1, the current index when nothing is selected or the list is empty.
    if (index < 0 || index >= coChqNo->count())
        return nullptr;
    // The record stays owned by the shared pointer in the item data; the raw pointer is good only
    // until fillCheques clears the list.
    return coChqNo->itemData(index).value<std::shared_ptr<TCheque>>().get();
}

void TfrmUpdateCheque::fillCheques(bool isDebtor)
{
    coChqNo->clear();
    // Loads every cheque of the chosen side whose status is not Realized. The join is there to
    // supply the owner's ACC_ID, which later selects the account in coAccount.
    auto q = AppData->CreateQuery();
    q->setSql(
        QStringLiteral("select C.CHEQUE_ID, C.CHEQUE_ID_INT, C.DEB_CRE_ID, C.RECEIVED_DATE, C.DEPOSIT_DATE, C.REMARKS, "
                       "C.STATUS, C.AMOUNT, D.ACC_ID "
                       "from CHEQUES C inner join DEBTORS_AND_CREDITORS D on D.DEB_CRE_ID = C.DEB_CRE_ID "
                       "where D.IS_DEBTOR = :IsDebtor and C.STATUS <> :Realized"));
    // The IS_DEBTOR column is compared as 1 for debtors and 0 for creditors.
    q->bind(QStringLiteral("IsDebtor"), isDebtor ? 1 : 0);
    q->bind(QStringLiteral("Realized"), kRealized);
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        auto rec = std::make_shared<TCheque>(q->value(QStringLiteral("CHEQUE_ID_INT")).toInt());
        rec->Cheque_ID = q->text(QStringLiteral("CHEQUE_ID"));
        rec->DebCre_ID = q->value(QStringLiteral("DEB_CRE_ID")).toInt();
        rec->ReceivedDate = DateColumn(*q, QStringLiteral("RECEIVED_DATE"));
        rec->DepositDate = DateColumn(*q, QStringLiteral("DEPOSIT_DATE"));
        rec->Status = q->value(QStringLiteral("STATUS")).toInt();
        rec->Amount = q->value(QStringLiteral("AMOUNT")).toDouble();
        rec->Remarks = q->text(QStringLiteral("REMARKS"));
        rec->Acc_ID = q->value(QStringLiteral("ACC_ID")).toInt();
        // The list shows the cheque number, and the item keeps the whole record so that a
        // selection needs no second query.
        coChqNo->addItem(rec->Cheque_ID, QVariant::fromValue(rec));
    }
}

void TfrmUpdateCheque::FormShow()
{
    GuardDb([this] {
        const bool isDebtor = DebCreGridFilters.IsDebtor;
        const QDate today = QDate::currentDate();
        clnRealized->setDate(today);
        clnRecDate->setDate(today);
        // The deposit date defaults to one week after today, for example the 10th gives the 17th.
        clnDepDate->setDate(today.addDays(7));
        edNewChqNo->clear();
        memRemarks->clear();
        edAmount->setValue(0);

        lblDebCreName->setText(isDebtor ? QStringLiteral("Debtor Name") : QStringLiteral("Creditor Name"));
        lblAccDisc->setText(isDebtor ? QStringLiteral("(When realize, Deposit money to this account)")
                                     : QStringLiteral("(When realize, Deduct money from this account)"));

        FillDebCreNames(coDebCreName, isDebtor, false);
        // Selects the first name, or nothing (-1) when there are no names.
        coDebCreName->setCurrentIndex(coDebCreName->count() > 0 ? 0 : -1);

        {
            // Blocked so that coChqNoChange does not run for each added entry or for the reset to
            // -1.
            const QSignalBlocker blocker(coChqNo);
            fillCheques(isDebtor);
            coChqNo->setCurrentIndex(-1);
        }

        {
            // Rebuilt on every show with signals blocked. coStatusChange is then called once by
            // hand, so index 0 ("On Hand", code 0) leaves the realized date disabled.
            const QSignalBlocker blocker(coStatus);
            coStatus->clear();
            for (int code = 0; code < kStatusTexts.size(); ++code)
                coStatus->addItem(kStatusTexts.at(code), code);
            coStatus->setCurrentIndex(0);
        }
        coStatusChange();

        // This must come before a cheque is chosen: coChqNoChange looks up the cheque's Acc_ID
        // with findData, which would find nothing in an unfilled list.
        FillPaymentAccounts(coAccount);

        // The cheque list's signal was blocked while it was filled, so coChqNoChange is passed in
        // explicitly as the action for the chosen index.
        ChooseFirst(coChqNo, [this](int index) { coChqNoChange(index); });
    });
}

void TfrmUpdateCheque::coStatusChange()
{
    // The realized date is editable only for status code 2. Any other status, or no status at all,
    // disables it.
    clnRealized->setEnabled(coStatus->currentIndex() >= 0 && coStatus->currentData().toInt() == kRealized);
}

void TfrmUpdateCheque::coChqNoChange(int index)
{
    const TCheque *rec = ChequeAt(index);
    // There is no record for -1, so the fields keep their values.
    if (!rec)
        return;
    coDebCreName->setCurrentIndex(FindDebCre(coDebCreName, rec->DebCre_ID));
    SetPickerDate(clnRecDate, rec->ReceivedDate);
    SetPickerDate(clnDepDate, rec->DepositDate);
    {
        const QSignalBlocker blocker(coStatus);
        // findData returns -1 for a code that is not in the list, which leaves no status chosen;
        // btnUpdateClick then refuses to save. The signal is blocked here and coStatusChange is
        // called once after it.
        coStatus->setCurrentIndex(coStatus->findData(rec->Status));
    }
    coStatusChange();
    edAmount->setValue(rec->Amount);
    // An account that is not among the payment accounts leaves none chosen.
    coAccount->setCurrentIndex(coAccount->findData(rec->Acc_ID));
    // Pre-filled with the current number, so an update that leaves it alone keeps the same number.
    edNewChqNo->setText(rec->Cheque_ID);
    SetRemarksText(memRemarks, rec->Remarks);
}

// Checks run in order, and the first failure returns with the dialog still open.
void TfrmUpdateCheque::btnUpdateClick()
{
    const bool isDebtor = DebCreGridFilters.IsDebtor;
    const TCheque *cheque = ChequeAt(coChqNo->currentIndex());
    if (!cheque) {
        ShowError(QStringLiteral("Please Select a Cheque to Update."));
        return;
    }
    // Trimmed, so a number made only of spaces counts as empty.
    const QString newNumber = edNewChqNo->text().trimmed();
    if (newNumber.isEmpty()) {
        ShowError(QStringLiteral("Please enter the New Cheque Number."));
        return;
    }
    const TDebCre *owner = ChosenDebCre(coDebCreName);
    if (!owner) {
        ShowError(isDebtor ? QStringLiteral("Please select a Debtor.") : QStringLiteral("Please select a Creditor."));
        return;
    }
    if (coStatus->currentIndex() < 0) {
        ShowError(QStringLiteral("Please Select the Status."));
        return;
    }
    // These two checks are left to helpers; this method just returns when either one fails.
    if (!AmountEntered(edAmount) || !AccountChosen(coAccount))
        return;
    // Sends the old number to identify the cheque along with the new one. The realized date is
    // sent even while its picker is disabled. The dialog closes only when ReportChange returns
    // true.
    if (ReportChange(Accounting->Update_Cheque(PickerDate(clnDepDate), PickerDate(clnRecDate), PickerDate(clnRealized),
                                               edAmount->value(), cheque->Cheque_ID, newNumber, RemarksText(memRemarks),
                                               owner->ID, coStatus->currentData().toInt(), ChosenAccID(coAccount)),
                     QStringLiteral("Cheque is Updated.")))
        accept();
}
