/*
 * Builds and runs the dialog that books an income, an expense, an internal transfer or a tax
 * payment through Accounting, and remembers its last choices in the settings file. The constructor
 * stacks fixed-height panels. Each non-spontaneous show runs FormShow, which loads icons,
 * categories and tax accounts and then restores the remembered choices. CoTranType drives
 * applyTransactionType, which relabels the form, shows the matching tax panel, refills both
 * account lists and resizes the dialog through fitHeight. acc1Details must stay parallel to
 * coAcc1's items, because coAcc1Change reads the balance by the combo's index.
 */
#include "NewTransaction.h"

#include "Accounting.h"
#include "AppData.h"
#include "ColumnLengths.h"
#include "DateEdit.h"
#include "DateTime.h"
#include "DbErrorGuard.h"
#include "Formats.h"
#include "Globals.h"
#include "Helpers.h"
#include "Log.h"
#include "Messages.h"
#include "SettingsFile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

// Starts null; nothing in this file assigns it.
TfrmNewTransaction *frmNewTransaction = nullptr;

namespace {

// Settings section under which every remembered value of this dialog is read and written.
const QString Section = QStringLiteral("UfrmNewTransaction");

// The values match the item positions in CoTranType, so the combo's current index is used directly
// as the kind.
enum Kind { KindIncome = 0, KindExpense = 1, KindTransfer = 2, KindTaxPayment = 3 };

// Sets the object name and hands the same widget back, so a widget can be created, named and
// stored in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Creates the edit through NewDateEdit, then limits its selectable range to the first day of year
// 100 through the last day of 9999.
QDateEdit *makeDateEdit(const char *name)
{
    QDateEdit *edit = NewDateEdit(nullptr, QString::fromLatin1(name));
    edit->setMinimumDate(QDate(100, 1, 1));
    edit->setMaximumDate(QDate(9999, 12, 31));
    return edit;
}

// A panel: a titled box with a small gap around it, so the panels stack
// with no layout spacing of their own and their heights add up exactly.
QFrame *makePanel(const QString &title, const char *name, QWidget *parent, QVBoxLayout *stack, QGroupBox *&box)
{
    auto *panel = named(new QFrame(parent), name);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 6, 8, 2);
    // The caller receives the group box through box and gives it a layout of its own; the returned
    // frame is what later gets sized and hidden.
    box = new QGroupBox(title);
    panelLayout->addWidget(box);
    stack->addWidget(panel);
    return panel;
}

} // namespace

TfrmNewTransaction::TfrmNewTransaction(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewTransaction"));
    setWindowTitle(QStringLiteral("New Transaction"));

    // Zero margins and zero spacing on the outer stack make the dialog's height just the sum of
    // the panel heights that fitHeight adds up.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    QGroupBox *box = nullptr;
    pnlGeneral = makePanel(QStringLiteral("General Transaction Details"), "pnlGeneral", this, stack, box);
    lblTransType = named(new QLabel(QStringLiteral("Transaction Type:")), "lblTransType");
    CoTranType = named(new QComboBox, "CoTranType");
    CoTranType->addItems({QStringLiteral("Income"), QStringLiteral("Expense"), QStringLiteral("Internal Transfer"),
                          QStringLiteral("Tax Payment")});
    lblAcc1 = named(new QLabel(QStringLiteral("Bank or cash Account:")), "lblAcc1");
    coAcc1 = named(new QComboBox, "coAcc1");
    lblBalance = named(new QLabel(QStringLiteral("Balance: 0.00")), "lblBalance");
    lblBalance->setStyleSheet(QStringLiteral("color: grey; font-style: italic;"));
    // The balance of the chosen source account shows in grey italic at 85 percent of the normal
    // font size.
    QFont small = lblBalance->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    lblBalance->setFont(small);
    lblAcc2 = named(new QLabel(QStringLiteral("Income Account:")), "lblAcc2");
    coAcc2 = named(new QComboBox, "coAcc2");
    lblInvoiceNo = named(new QLabel(QStringLiteral("Invoice Number:")), "lblInvoiceNo");
    edInvNumber = named(new QLineEdit, "edInvNumber");
    edInvNumber->setMaxLength(ColumnLength::InvoiceNo);
    edInvNumber->setPlaceholderText(QStringLiteral("Invoice Number"));
    edInvNumber->setToolTip(QStringLiteral("Invoice Number"));
    lblAmount = named(new QLabel(QStringLiteral("Amount:")), "lblAmount");
    edAmount = named(new QDoubleSpinBox, "edAmount");
    edAmount->setDecimals(2);
    // Negative amounts are let through: the engine refuses them with its own message.
    edAmount->setRange(-999999999999.99, 999999999999.99);
    edAmount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edAmount->setAlignment(Qt::AlignRight);
    edAmount->setToolTip(QStringLiteral("Amount"));
    lblDate = named(new QLabel(QStringLiteral("Date:")), "lblDate");
    clnDate = makeDateEdit("clnDate");
    lblCategory = named(new QLabel(QStringLiteral("Category:")), "lblCategory");
    treeCategories = named(new QTreeWidget, "treeCategories");
    treeCategories->setHeaderHidden(true);
    treeCategories->setColumnCount(1);
    treeCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeCategories->setSelectionMode(QAbstractItemView::SingleSelection);
    treeCategories->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeCategories->setAllColumnsShowFocus(true);
    treeCategories->setIconSize(QSize(20, 20));
    // A fixed tree height keeps the general panel's size hint, and so its fixed height,
    // independent of how many categories load later.
    treeCategories->setFixedHeight(170);

    auto *general = new QGridLayout(box);
    int row = 0;
    general->addWidget(lblTransType, row, 0);
    general->addWidget(CoTranType, row++, 1);
    general->addWidget(lblAcc1, row, 0);
    general->addWidget(coAcc1, row++, 1);
    // The balance label has a row of its own in the input column, directly under coAcc1.
    general->addWidget(lblBalance, row++, 1);
    btnAccountsManager = named(new QPushButton(QStringLiteral("Add Account...")), "btnAccountsManager");
    btnAccountsManager->setAutoDefault(false);
    btnAccountsManager->setToolTip(QStringLiteral("Opens the Accounts Manager to add the account"));
    // Stays hidden until showMissingAccounts finds an empty account list.
    btnAccountsManager->hide();
    auto *secondAccount = new QHBoxLayout;
    secondAccount->setContentsMargins(0, 0, 0, 0);
    secondAccount->addWidget(coAcc2, 1);
    secondAccount->addWidget(btnAccountsManager);
    general->addWidget(lblAcc2, row, 0);
    general->addLayout(secondAccount, row++, 1);
    general->addWidget(lblInvoiceNo, row, 0);
    general->addWidget(edInvNumber, row++, 1);
    general->addWidget(lblAmount, row, 0);
    general->addWidget(edAmount, row++, 1);
    general->addWidget(lblDate, row, 0);
    general->addWidget(clnDate, row++, 1);
    // Top alignment keeps the caption beside the first row of the tall tree.
    general->addWidget(lblCategory, row, 0, Qt::AlignTop);
    general->addWidget(treeCategories, row++, 1);
    general->setColumnStretch(1, 1);

    pnlTaxDetails = makePanel(QStringLiteral("Tax Details"), "pnlTaxDetails", this, stack, box);
    lblVATAccount = named(new QLabel(QStringLiteral("Tax Account:")), "lblVATAccount");
    coVATAcc = named(new QComboBox, "coVATAcc");
    auto *tax = new QGridLayout(box);
    tax->addWidget(lblVATAccount, 0, 0);
    tax->addWidget(coVATAcc, 0, 1);
    tax->setColumnStretch(1, 1);

    pnlTaxPaymentDuration = makePanel(QStringLiteral("Tax Payment Duration"), "pnlTaxPaymentDuration", this, stack,
                                      box);
    lblVATPayFor = named(new QLabel(QStringLiteral("Tax Payment for:")), "lblVATPayFor");
    dateVATPayForFrom = makeDateEdit("dateVATPayForFrom");
    lblVATPayTo = named(new QLabel(QStringLiteral("to")), "lblVATPayTo");
    dateVATPayForTo = makeDateEdit("dateVATPayForTo");
    auto *duration = new QGridLayout(box);
    auto *period = new QHBoxLayout;
    period->addWidget(dateVATPayForFrom, 1);
    period->addWidget(lblVATPayTo);
    period->addWidget(dateVATPayForTo, 1);
    duration->addWidget(lblVATPayFor, 0, 0);
    duration->addLayout(period, 0, 1);
    duration->setColumnStretch(1, 1);

    // The action row is added straight to the stack, without makePanel, so it has no titled box.
    pnlAction = named(new QFrame(this), "pnlAction");
    btnClose = named(new QPushButton(QStringLiteral("&Close")), "btnClose");
    btnClose->setAutoDefault(false);
    btnAdd = named(new QPushButton(QStringLiteral("&Add")), "btnAdd");
    btnAdd->setDefault(true);
    auto *action = new QHBoxLayout(pnlAction);
    action->setContentsMargins(8, 8, 8, 8);
    action->addStretch();
    action->addWidget(btnClose);
    action->addWidget(btnAdd);
    stack->addWidget(pnlAction);

    // One label column across all panels, so the inputs line up; lblAcc1
    // gets its longest caption first.
    const QList<QLabel *> labels = {lblTransType, lblAcc1,     lblAcc2,       lblInvoiceNo, lblAmount,
                                    lblDate,      lblCategory, lblVATAccount, lblVATPayFor};
    int labelWidth = 0;
    for (QLabel *label : labels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setFixedWidth(labelWidth + 6);

    // Each panel keeps its own height; the two tax panels share one so the
    // dialog is as tall for a tax payment as for an income.
    for (QWidget *panel : {pnlGeneral, pnlAction})
        panel->setFixedHeight(panel->sizeHint().height());
    const int taxHeight = std::max(pnlTaxDetails->sizeHint().height(), pnlTaxPaymentDuration->sizeHint().height());
    pnlTaxDetails->setFixedHeight(taxHeight);
    pnlTaxPaymentDuration->setFixedHeight(taxHeight);
    // The width is at least 480 pixels, and wider if the laid-out contents need it.
    setFixedWidth(std::max(480, sizeHint().width()));

    // currentIndexChanged also fires on changes made in code, so FormShow and refillAccountLists
    // block signals while they set indexes.
    connect(CoTranType, &QComboBox::currentIndexChanged, this, &TfrmNewTransaction::CoTranTypeChange);
    connect(coAcc1, &QComboBox::currentIndexChanged, this, &TfrmNewTransaction::coAcc1Change);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmNewTransaction::btnAddClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmNewTransaction::btnCloseClick);
    connect(btnAccountsManager, &QPushButton::clicked, this, &TfrmNewTransaction::btnAccountsManagerClick);

    // Hidden to match the Income item the combo starts on; fitHeight then sizes the dialog without
    // this panel.
    pnlTaxPaymentDuration->hide();
    fitHeight();
}

void TfrmNewTransaction::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows started in code, such as exec, reload the form; a show from the window system,
    // such as restoring from minimized, keeps the user's input.
    if (!event->spontaneous())
        FormShow();
}

void TfrmNewTransaction::done(int result)
{
    // accept, reject and Escape all end in done, so the choices are saved however the dialog
    // closes.
    FormClose();
    QDialog::done(result);
}

void TfrmNewTransaction::FormShow()
{
    // Each show starts with empty icons, Add enabled and today's date; the tax period defaults to
    // today through thirty days later.
    CategoryIcons.clear();
    btnAdd->setEnabled(true);
    const QDate today = QDate::currentDate();
    clnDate->setDate(today);
    dateVATPayForFrom->setDate(today);
    dateVATPayForTo->setDate(today.addDays(30));

    // The order matters here: categories and tax accounts load first, then the type, whose
    // applyTransactionType refills the account lists before their remembered positions are
    // applied.
    GuardDb([&] {
        CategoryIcons.load();
        FillCategoryTree(treeCategories, CategoryIcons);
        fillTaxAccounts();

        // The remembered category id is -1 when none was saved; a category is selected, expanded
        // and scrolled to only when an item with that id is found.
        if (QTreeWidgetItem *item = FindCategoryItem(
                treeCategories, SettingsFile->readInteger(Section, QStringLiteral("SelCategogy"), -1))) {
            treeCategories->setCurrentItem(item);
            item->setExpanded(true);
            treeCategories->scrollToItem(item);
        }

        const int kind = SettingsFile->readInteger(Section, QStringLiteral("TransTypeItmIndex"), 0);
        {
            // Blocked so that CoTranTypeChange does not run a second, separately guarded refill;
            // applyTransactionType runs once, right after, inside this guard.
            const QSignalBlocker block(CoTranType);
            selectRemembered(CoTranType, kind);
        }
        applyTransactionType();

        const int acc1 = SettingsFile->readInteger(Section, QStringLiteral("acc1ItmIndex"), -1);
        if (acc1 < coAcc1->count()) {
            const QSignalBlocker block(coAcc1);
            selectRemembered(coAcc1, acc1);
        }
        // Runs whether or not the remembered position was applied, because the change signal was
        // blocked and the balance label must match coAcc1.
        coAcc1Change();
        // coAcc2 and the tax list are set without blocking, because no slot here is connected to
        // their index changes.
        selectRemembered(coAcc2, SettingsFile->readInteger(Section, QStringLiteral("acc2ItmIndex"), -1));
        selectRemembered(coVATAcc, SettingsFile->readInteger(Section, QStringLiteral("VATAccItmIndex"), 0));
    });
    // This line reads only the settings file, so it sits outside the guard; on first use the field
    // defaults to Invoice_001.
    edInvNumber->setText(SettingsFile->readString(Section, QStringLiteral("InvoiceNo"), QStringLiteral("Invoice_001")));
}

// A remembered position counts only while the list is long enough for it;
// a negative one clears the choice.
void TfrmNewTransaction::selectRemembered(QComboBox *list, int position)
{
    // With three items, 5 leaves the choice that refilling made, 1 selects the second item and -1
    // clears the selection.
    if (position < list->count())
        list->setCurrentIndex(position < 0 ? -1 : position);
}

void TfrmNewTransaction::fillTaxAccounts()
{
    coVATAcc->clear();
    // The first entry carries -1, which btnAddClick reads as booking no tax; the entries after it
    // carry their ACC_ID.
    coVATAcc->addItem(QStringLiteral("[NO Tax]"), -1);
    auto q = AppData->CreateQuery();
    q->setSql(QStringLiteral("select ACC_ID, ACC_NAME from ACCOUNTS where FLAGS = :Flags and ACC_TYPE = :AccType"));
    q->bind(QStringLiteral("Flags"), 0);
    q->bind(QStringLiteral("AccType"), 4);
    q->open();
    for (q->first(); !q->eof(); q->next())
        coVATAcc->addItem(q->text(QStringLiteral("ACC_NAME")), q->value(QStringLiteral("ACC_ID")).toInt());
    // Each reload falls back to no tax until FormShow applies the remembered position.
    coVATAcc->setCurrentIndex(0);
}

void TfrmNewTransaction::refillAccountLists(int kind)
{
    // One query object serves both lists; the second setSql replaces the first once coAcc1 is
    // filled.
    auto q = AppData->CreateQuery();
    q->setSql(
        QStringLiteral("select ACC_ID, ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS from ACCOUNTS "
                       "where FLAGS = :Flags and ACC_TYPE in (:Bank, :Cash)"));
    q->bind(QStringLiteral("Flags"), 0);
    q->bind(QStringLiteral("Bank"), 2);
    q->bind(QStringLiteral("Cash"), 3);
    q->open();
    {
        // Blocked while coAcc1 and acc1Details are rebuilt together, so coAcc1Change never reads a
        // half-built list; applyTransactionType calls it afterwards.
        const QSignalBlocker block(coAcc1);
        coAcc1->clear();
        acc1Details.clear();
        for (q->first(); !q->eof(); q->next()) {
            TAccountDetails details(q->value(QStringLiteral("ACC_ID")).toInt());
            details.AccName = q->text(QStringLiteral("ACC_NAME"));
            details.AccType = q->value(QStringLiteral("ACC_TYPE")).toInt();
            details.Balance = q->value(QStringLiteral("ACC_BALANCE")).toDouble();
            details.Flags = q->value(QStringLiteral("FLAGS")).toInt();
            // The record is stored before the combo item is added, so item i of coAcc1 always has
            // record i in acc1Details.
            acc1Details.push_back(details);
            coAcc1->addItem(details.AccName, details.AccID);
        }
        if (coAcc1->count() > 0)
            coAcc1->setCurrentIndex(0);
    }

    // Picks the ACC_TYPE values for the second list. A transfer offers the same two types that
    // coAcc1 binds as Bank and Cash. Every other kind uses one type, bound twice so the in clause
    // still gets two values. Example: KindExpense gives in (1, 1).
    int type1 = 0;
    int type2 = 0;
    switch (kind) {
    case KindIncome:
        type1 = type2 = 0;
        break;
    case KindExpense:
        type1 = type2 = 1;
        break;
    case KindTransfer:
        type1 = 2;
        type2 = 3;
        break;
    default:
        type1 = type2 = 4;
        break;
    }
    // Debtors and Creditors are moved only through their own dialogs.
    q->setSql(
        QStringLiteral("select ACC_ID, ACC_NAME from ACCOUNTS where ACC_ID <> :DebtorsID "
                       "and ACC_ID <> :CreditorsID and FLAGS = :Flags and ACC_TYPE in (:Type1, :Type2)"));
    q->bind(QStringLiteral("DebtorsID"), DebtorsAccID);
    q->bind(QStringLiteral("CreditorsID"), CreditorsAccID);
    q->bind(QStringLiteral("Flags"), 0);
    q->bind(QStringLiteral("Type1"), type1);
    q->bind(QStringLiteral("Type2"), type2);
    q->open();
    coAcc2->clear();
    for (q->first(); !q->eof(); q->next())
        coAcc2->addItem(q->text(QStringLiteral("ACC_NAME")), q->value(QStringLiteral("ACC_ID")).toInt());
    // The first entry becomes current, or none when the list is empty; FormShow or btnAddClick may
    // then restore a remembered position.
    if (coAcc2->count() > 0)
        coAcc2->setCurrentIndex(0);
    showMissingAccounts(kind);
}

// A new book has no income or expense accounts: the empty lists say which
// kind to create, and a button leads to the accounts manager.
void TfrmNewTransaction::showMissingAccounts(int kind)
{
    // Names what coAcc2 lacks for the kind; for example, Expense with an empty second list shows
    // "No expense account yet".
    QString second;
    switch (kind) {
    case KindIncome:
        second = QStringLiteral("income account");
        break;
    case KindExpense:
        second = QStringLiteral("expense account");
        break;
    case KindTransfer:
        second = QStringLiteral("bank or cash account");
        break;
    default:
        second = QStringLiteral("tax account");
        break;
    }
    // A list with accounts but none chosen yet shows nothing, as before.
    auto hint = [](const QComboBox *list, const QString &what) {
        return list->count() == 0 ? QStringLiteral("No %1 yet").arg(what) : QString();
    };
    coAcc1->setPlaceholderText(hint(coAcc1, QStringLiteral("bank or cash account")));
    coAcc2->setPlaceholderText(hint(coAcc2, second));
    // The button shows while either list is empty and hides again once both lists have items.
    btnAccountsManager->setVisible(coAcc1->count() == 0 || coAcc2->count() == 0);
}

void TfrmNewTransaction::btnAccountsManagerClick()
{
    // A receiver connected directly runs before emit returns, so the refill that follows picks up
    // any account it added.
    emit accountsManagerRequested();
    CoTranTypeChange();
}

void TfrmNewTransaction::CoTranTypeChange()
{
    // applyTransactionType may throw DbError, so this slot runs it under GuardDb, as FormShow
    // does.
    GuardDb([&] { applyTransactionType(); });
}

void TfrmNewTransaction::applyTransactionType()
{
    // An index of -1, as with an empty combo, skips the relabelling and the refill but still
    // refreshes the balance and the height.
    const int kind = CoTranType->currentIndex();
    if (kind >= 0) {
        const bool transfer = kind == KindTransfer;
        lblAcc1->setText(transfer ? QStringLiteral("From Account:") : QStringLiteral("Bank or cash Account:"));
        switch (kind) {
        case KindIncome:
            lblAcc2->setText(QStringLiteral("Income Account:"));
            break;
        case KindExpense:
            lblAcc2->setText(QStringLiteral("Expense Account:"));
            break;
        case KindTransfer:
            lblAcc2->setText(QStringLiteral("To Account:"));
            break;
        default:
            lblAcc2->setText(QStringLiteral("VAT Account:"));
            break;
        }
        // Income and expense show the tax account panel, a tax payment shows the period panel, and
        // a transfer shows neither.
        pnlTaxDetails->setVisible(kind == KindIncome || kind == KindExpense);
        pnlTaxPaymentDuration->setVisible(kind == KindTaxPayment);
        refillAccountLists(kind);
    }
    // Needed because refillAccountLists changes coAcc1 with its signals blocked.
    coAcc1Change();
    fitHeight();
}

void TfrmNewTransaction::fitHeight()
{
    // Uses isHidden rather than isVisible, because before the first show every child reports not
    // visible, yet the constructor already calls this. The panel heights were fixed in the
    // constructor, so the sum is exact.
    int height = pnlGeneral->height() + pnlAction->height();
    for (QWidget *panel : {pnlTaxDetails, pnlTaxPaymentDuration})
        if (!panel->isHidden())
            height += panel->height();
    setFixedHeight(height);
}

void TfrmNewTransaction::coAcc1Change()
{
    const int index = coAcc1->currentIndex();
    // acc1Details is indexed by coAcc1's position; -1 or any position past its end clears the
    // label instead of reading out of range.
    if (index < 0 || index >= static_cast<int>(acc1Details.size())) {
        lblBalance->clear();
        return;
    }
    lblBalance->setText(QStringLiteral("Balance: ") + FormatMoney(acc1Details[index].Balance));
}

void TfrmNewTransaction::btnAddClick()
{
    // Add stays disabled while the posting runs; the scope guard enables it again on every exit,
    // including early returns and exceptions.
    btnAdd->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { btnAdd->setEnabled(true); });
    try {
        const int kind = CoTranType->currentIndex();
        // The checks run in this order and stop at the first failure, leaving the dialog open with
        // its input kept.
        if (kind < 0) {
            ShowError(QStringLiteral("Please the Transaction Type."));
            return;
        }
        if (coAcc1->currentIndex() < 0 || coAcc2->currentIndex() < 0) {
            ShowError(QStringLiteral("Please select Accounts to do the Transaction."));
            return;
        }
        const double amount = edAmount->value();
        // Only an exact zero is refused here; a negative amount goes on to Accounting.
        if (amount == 0) {
            ShowError(QStringLiteral("Please enter the Transaction Amount."));
            return;
        }
        if (treeCategories->topLevelItemCount() == 0) {
            ShowError(QStringLiteral(
                "You have no Categories to do a Transaction.\r\nGoto Main form and add some categories."));
            return;
        }
        const QList<QTreeWidgetItem *> selected = treeCategories->selectedItems();
        if (selected.isEmpty()) {
            ShowError(QStringLiteral("Please Select a Category."));
            return;
        }

        const int acc1 = coAcc1->currentData().toInt();
        const int acc2 = coAcc2->currentData().toInt();
        // Only the first selected item counts, and its id comes from CategoryIdRole.
        const int category = selected.first()->data(0, CategoryIdRole).toInt();
        const TDateTime date = DateTimeFromQDate(clnDate->date());
        const QString invoice = edInvNumber->text();
        // With no tax entry chosen at all, nothing is booked as tax.
        const int vatAcc = coVATAcc->currentIndex() < 0 ? -1 : coVATAcc->currentData().toInt();
        // The [NO Tax] entry carries -1, so choosing it also turns payVat off.
        const bool payVat = vatAcc != -1;

        bool posted = false;
        // A transfer ignores the tax account; a tax payment takes the period dates and passes the
        // booking date before the amount.
        switch (kind) {
        case KindIncome:
            posted = Accounting->PostIncome(acc1, acc2, category, kind, vatAcc, amount, date, invoice, payVat);
            break;
        case KindExpense:
            posted = Accounting->PostExpense(acc1, acc2, category, kind, vatAcc, amount, date, invoice, payVat);
            break;
        case KindTransfer:
            posted = Accounting->PostInternalTransfer(acc1, acc2, category, kind, amount, date, invoice);
            break;
        default:
            posted = Accounting->PostVatPayment(acc1, acc2, category, kind,
                                                DateTimeFromQDate(dateVATPayForFrom->date()),
                                                DateTimeFromQDate(dateVATPayForTo->date()), date, amount, invoice);
            break;
        }
        // A refused posting leaves every field as it is and shows the engine's own message.
        if (!posted) {
            ShowError(Accounting->LastAccountingError.ErrorMessage);
            return;
        }

        ShowInfo(QStringLiteral("New Transaction Added."));
        // Positions are saved before the refill, which resets both lists to their first item and
        // reloads the balances. They are restored only while the lists still reach them. coAcc1 is
        // restored with signals blocked, and coAcc1Change then shows the new balance.
        const int position1 = coAcc1->currentIndex();
        const int position2 = coAcc2->currentIndex();
        applyTransactionType();
        if (position1 < coAcc1->count()) {
            const QSignalBlocker block(coAcc1);
            coAcc1->setCurrentIndex(position1);
        }
        if (position2 < coAcc2->count())
            coAcc2->setCurrentIndex(position2);
        coAcc1Change();
        // The invoice field moves on to GetNextNumber of the number just used, ready for the next
        // entry.
        edInvNumber->setText(GetNextNumber(edInvNumber->text()));
    } catch (const std::exception &e) {
        // The cause (the database's own text) stays with the message.
        qCWarning(lcUi).noquote() << "Adding a transaction stopped:" << e.what();
        // The user sees the same text that was logged, under a generic first line.
        ShowError(QStringLiteral("Unknown Error during adding the Transaction.\r\n") + QString::fromUtf8(e.what()));
    }
}

void TfrmNewTransaction::btnCloseClick()
{
    // reject ends in done, which saves the choices through FormClose.
    reject();
}

void TfrmNewTransaction::FormClose()
{
    // Without a settings file, nothing is saved.
    if (!SettingsFile)
        return;
    // The combos are stored as positions, not ids, so FormShow restores them only while the
    // refilled lists are long enough.
    SettingsFile->writeInteger(Section, QStringLiteral("TransTypeItmIndex"), CoTranType->currentIndex());
    SettingsFile->writeInteger(Section, QStringLiteral("acc1ItmIndex"), coAcc1->currentIndex());
    SettingsFile->writeInteger(Section, QStringLiteral("acc2ItmIndex"), coAcc2->currentIndex());
    SettingsFile->writeInteger(Section, QStringLiteral("VATAccItmIndex"), coVATAcc->currentIndex());
    const QList<QTreeWidgetItem *> selected = treeCategories->selectedItems();
    // The category is written only when one is selected, so closing with none chosen keeps the id
    // remembered before.
    if (treeCategories->topLevelItemCount() > 0 && !selected.isEmpty())
        SettingsFile->writeInteger(Section, QStringLiteral("SelCategogy"),
                                   selected.first()->data(0, CategoryIdRole).toInt());
    // Saved so that the next show continues the invoice numbering from here.
    SettingsFile->writeString(Section, QStringLiteral("InvoiceNo"), edInvNumber->text());
}
